/*
 * Collects several numbers for one equation's blanks and judges them together, as a routine that
 * spans up to three attempts. RunEquationAnswerInput shows the pad and panel, waits until a blank
 * is open, then builds a fresh EquationAttemptInput whose handlers gather presses while the
 * routine polls Collected once a frame. The handlers are released before the numbers are judged.
 * Controller and panel are held as Refs and tested again after waits, since either can go away
 * while the routine is suspended.
 */
#include "core/modes/EquationAnswerInput.h"

#include <algorithm>

#include "presentation/ui/AnswerAudio.h"
#include "core/input/IEquationPanel.h"
#include "core/modes/Type3ComposeDecompose.h"
#include "platform/base/Log.h"

using platform::Log;

namespace Quorvel::Engine::Modes {

namespace {

constexpr int kMaxAttempts = 3;
constexpr double kFirstHighlightDelay = 0.5;
constexpr double kRetryPause = 1.0;
constexpr double kVoicePoll = 0.1;

UI::IEquationPanel* PanelOf(const platform::Ref<platform::Component>& panel) {
  return dynamic_cast<UI::IEquationPanel*>(panel.Get());
}

// The first attempt marks the first blank after a moment; a later one waits for the wrong
// answer's reset to bring the blanks back.
platform::Routine WaitForOpenBlank(platform::Ref<platform::Component> panel, int attempt) {
  // Without a live panel there is no blank to wait for, so the attempt starts at once on the pad
  // alone.
  if (!PanelOf(panel)) co_return;
  if (attempt == 1) {
    co_await platform::WaitForSeconds(kFirstHighlightDelay);
    if (UI::IEquationPanel* p = PanelOf(panel)) {
      p->SetActiveQuestionMark(0);
      p->HighlightQuestionMark();
    }
    co_return;
  }
  while (PanelOf(panel) && PanelOf(panel)->GetQuestionMarkCount() == 0) co_await platform::WaitForNextFrame();
}

bool IsRight(const std::vector<int>& inputs, const std::vector<int>& answers) {
  // Two answers may match in either order; for any other count the order matters, so 2, 3, 4 given
  // as 3, 2, 4 is wrong.
  return answers.size() == 2 ? Type3ComposeDecompose::ValidateEquationAnswers(&inputs, &answers) : inputs == answers;
}

}  // namespace

EquationAttemptInput::EquationAttemptInput(UI::PlayerInputController& controller,
                                           platform::Ref<platform::Component> panel, std::size_t blanks,
                                           std::string equationTemplate)
    : controller_(&controller), panel_(std::move(panel)), template_(std::move(equationTemplate)), inputs_(blanks, 0) {
  UI::IEquationPanel* p = Panel();
  platform::Event<>* submit = p ? p->SubmitButtonClicked() : nullptr;
  // With no submit event to wait for, the press that fills the last blank has to end the attempt
  // itself.
  lastNumberSubmits_ = submit == nullptr;
  handlers_ += controller.OnSingleNumberSubmitted->Subscribe([this](int n) { OnNumber(n); });
  if (submit) handlers_ += submit->Subscribe([this] { OnSubmit(); });
  if (platform::Event<>* clear = p ? p->CancelButtonClicked() : nullptr)
    handlers_ += clear->Subscribe([this] { OnClear(); });
}

UI::IEquationPanel* EquationAttemptInput::Panel() const { return PanelOf(panel_); }

void EquationAttemptInput::OnNumber(int number) {
  if (collected_ || inputs_.empty()) return;
  // All blanks are full but not handed in: with two blanks, presses 3, 4, 5 leave 3 and 5. The
  // template goes along only with such a replacement, not with a first fill.
  if (index_ >= inputs_.size()) {
    inputs_.back() = number;
    if (UI::IEquationPanel* p = Panel()) p->ReplaceActiveQuestionMarkWithNumber(number, false, template_);
  } else {
    inputs_[index_++] = number;
    if (UI::IEquationPanel* p = Panel()) p->ReplaceActiveQuestionMarkWithNumber(number, false, std::nullopt);
  }
  const bool full = index_ >= inputs_.size();
  if (UI::IEquationPanel* p = Panel(); p && full) p->StopQuestionMarkHighlight();
  if (full && lastNumberSubmits_) collected_ = true;
}

void EquationAttemptInput::OnSubmit() {
  // index_ counts the filled blanks, so a partial answer is not handed in.
  if (index_ < inputs_.size()) {
    Log::Warning("PlayerInputController: Submit clicked but not all inputs collected yet");
    return;
  }
  collected_ = true;
}

void EquationAttemptInput::OnClear() {
  std::fill(inputs_.begin(), inputs_.end(), 0);
  index_ = 0;
  if (UI::PlayerInputController* controller = controller_.Get()) controller->ClearEquationPanel(template_);
}

platform::Routine RunEquationAnswerInput(platform::Ref<UI::PlayerInputController> controller,
                                         std::vector<int> correctAnswers, std::string equationTemplate,
                                         bool showEquationPanel,
                                         std::function<void(const std::vector<int>&)> onComplete) {
  // front() below needs at least one answer; this exit does not call onComplete.
  if (correctAnswers.empty() || !controller) co_return;
  controller->ShowSingleNumberUI(correctAnswers.front(), kMaxAttempts, correctAnswers.size() > 1, true);
  if (showEquationPanel) controller->ShowEquationUI(equationTemplate, kMaxAttempts, false, true);

  for (int attempt = 1; attempt <= kMaxAttempts && controller; ++attempt) {
    platform::Ref<platform::Component> panel(
        dynamic_cast<platform::Component*>(showEquationPanel ? controller->GetEquationPanelComponent() : nullptr));
    co_await WaitForOpenBlank(panel, attempt);
    if (!controller) co_return;
    // Built only after the wait, so presses made while the blanks were still resetting are not
    // taken for this attempt.
    EquationAttemptInput input(*controller, panel, correctAnswers.size(), equationTemplate);
    if (attempt > 1) {
      controller->ShowSingleNumberUI(correctAnswers.front(), kMaxAttempts, true, false);
      if (PanelOf(panel)) controller->ShowEquationUI(kMaxAttempts, false, false);
    }
    while (!input.Collected() && controller) co_await platform::WaitForNextFrame();
    // Stops presses during the feedback from changing the numbers.
    input.Release();
    if (!controller) co_return;

    const std::vector<int> given = input.Inputs();
    if (IsRight(given, correctAnswers)) {
      controller->HandleCorrectNumberSelected(given);
      while (UI::AnswerAudio::IsVoPlayingOrQueued()) co_await platform::WaitForSeconds(kVoicePoll);
      if (onComplete) onComplete(given);
      co_return;
    }
    controller->HandleIncorrectNumberSelected(correctAnswers, given, nullptr);
    // Attempts 1 and 2 pause a second and loop; attempt 3 passes onComplete on to the reveal
    // instead of calling it here.
    if (attempt < kMaxAttempts)
      co_await platform::WaitForSeconds(kRetryPause);
    else
      co_await controller->HandleMaxAttemptsReached(panel, equationTemplate, correctAnswers, given, onComplete, false);
  }
}

}  // namespace Quorvel::Engine::Modes
