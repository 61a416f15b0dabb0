/*
 * Takes one number from the pad and passes it to the mode's callback when it is handed in. Presses
 * go through OnNumber, which keeps the latest one and shows it in the equation; OnSubmit, or the
 * press itself when the panel has no submit button, then ends in HandIn. Once submitted is set,
 * later presses and submits are ignored.
 */
#include "core/modes/PanelNumberAnswer.h"

#include "presentation/ui/IEquationPanel.h"
#include "platform/base/Log.h"

using platform::Log;

namespace Quorvel::Engine::Modes {

PanelNumberAnswer::PanelNumberAnswer(UI::PlayerInputController& input, std::string equation, std::string mode,
                                     platform::LifeToken guard, std::function<void(int)> onHandIn)
    : input_(&input), equation_(std::move(equation)), mode_(std::move(mode)), onHandIn_(std::move(onHandIn)) {
  UI::IEquationPanel* panel = input.GetEquationPanelComponent();
  platform::Event<>* submit = panel ? panel->SubmitButtonClicked() : nullptr;
  platform::Event<>* clear = panel ? panel->CancelButtonClicked() : nullptr;
  padSubmits_ = submit == nullptr;
  // Guarded by the asking mode's life as well as this object's: a press after either is gone
  // reaches nobody.
  handlers_ += input.OnSingleNumberSubmitted->Subscribe([this](int n) { OnNumber(n); }, guard);
  if (submit) handlers_ += submit->Subscribe([this] { OnSubmit(); }, guard);
  if (clear) handlers_ += clear->Subscribe([this] { OnClear(); }, guard);
}

void PanelNumberAnswer::OnNumber(int number) {
  if (state_->submitted) return;
  state_->selected = number;
  Log::Info("{}: Number selected: {}", mode_, number);
  if (UI::PlayerInputController* input = input_.Get())
    if (UI::IEquationPanel* panel = input->GetEquationPanelComponent())
      panel->ReplaceActiveQuestionMarkWithNumber(number, false, equation_);
  if (padSubmits_) HandIn();
}

// Both callers make sure selected holds a number. The flag is set before the callback runs, so a
// press or submit arriving during it is ignored.
void PanelNumberAnswer::HandIn() {
  state_->submitted = true;
  if (onHandIn_) onHandIn_(*state_->selected);
}

void PanelNumberAnswer::OnSubmit() {
  if (state_->submitted) return;
  // Covers a submit before the first press as well as one right after a clear.
  if (!state_->selected) {
    Log::Warning(mode_ + ": Submit button clicked but no answer has been selected yet");
    return;
  }
  Log::Info("{}: Submit button clicked with answer: {}", mode_, *state_->selected);
  HandIn();
}

void PanelNumberAnswer::OnClear() {
  state_->selected.reset();
  if (UI::PlayerInputController* input = input_.Get()) input->ClearEquationPanel(equation_);
  Log::Info(mode_ + ": Clear button clicked - equation reset to original state");
}

}  // namespace Quorvel::Engine::Modes
