#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/input/PlayerInputController.h"
#include "platform/base/Event.h"
#include "platform/routines/Routine.h"
#include "platform/scene/Ref.h"

namespace Quorvel::Engine::Modes {

// Several numbers for the blanks of one equation, from the pad and the equation panel, judged
// together (two may come in either order): three attempts, then the answers are shown. The
// callback gets the last attempt's numbers after a right answer (once no voice sounds) or after
// the reveal. What the compose/decompose mode asks at PS and K; it runs on the controller.
platform::Routine RunEquationAnswerInput(platform::Ref<UI::PlayerInputController> controller,
                                         std::vector<int> correctAnswers, std::string equationTemplate,
                                         bool showEquationPanel,
                                         std::function<void(const std::vector<int>&)> onComplete);

// One attempt's numbers: each press fills the next blank (past the last it replaces the last),
// the panel's submit hands them in once all are there (the last press does without a submit
// button), clear empties them. The handlers go with this object.
class EquationAttemptInput {
 public:
  EquationAttemptInput(UI::PlayerInputController& controller, platform::Ref<platform::Component> panel,
                       std::size_t blanks, std::string equationTemplate);
  EquationAttemptInput(const EquationAttemptInput&) = delete;
  EquationAttemptInput& operator=(const EquationAttemptInput&) = delete;

  bool Collected() const { return collected_; }
  const std::vector<int>& Inputs() const { return inputs_; }
  void Release() { handlers_.Clear(); }

 private:
  UI::IEquationPanel* Panel() const;
  void OnNumber(int number);
  void OnSubmit();
  void OnClear();

  platform::Ref<UI::PlayerInputController> controller_;
  platform::Ref<platform::Component> panel_;
  std::string template_;
  std::vector<int> inputs_;
  std::size_t index_ = 0;
  bool collected_ = false;
  bool lastNumberSubmits_ = false;
  platform::SubscriptionSet handlers_;
};

}  // namespace Quorvel::Engine::Modes
