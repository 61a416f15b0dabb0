#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/config/LevelData.h"
#include "core/config/RoundData.h"
#include "presentation/ui/IEquationPanel.h"
#include "platform/base/Event.h"
#include "platform/base/Math.h"
#include "platform/routines/Routine.h"
#include "platform/scene/Component.h"
#include "presentation/ui/AnswerAudio.h"
#include "presentation/ui/UI_NumberSelection.h"
#include "presentation/ui/UI_SubmitButton.h"

class UI_TutorialOverlay;

namespace Quorvel::Engine::UI {

// The scene's owner of the child's answer controls: the number pad in its panel, the equation
// panel and the confirm button. The game modes show the input their question needs, hear the
// answers through OnSingleNumberSubmitted and OnConfirmSubmitted, judge them and report back;
// the controller then counts the attempt, raises the answer events, plays the feedback and
// finally hides the controls.
class PlayerInputController : public platform::Component {
  QV_COMPONENT(PlayerInputController)
 public:
  static void Register();

  using LevelPtr = std::shared_ptr<const Config::LevelData>;
  using RoundPtr = std::shared_ptr<const Config::RoundData>;

  platform::Ref<platform::SceneObject> singleNumberPanel;
  platform::Ref<platform::SceneObject> equationPanel;
  platform::Ref<platform::SceneObject> confirmPanel;
  platform::Ref<UI_NumberSelection> numberSelection;
  platform::Ref<UI_SubmitButton> confirmButton;  // found in the confirm panel when left empty
  float hideDelay = 1.5f;
  platform::Ref<platform::SceneObject> mainInputContainer;
  platform::Vec3 mainInputContainerPosition{0, 0, 0};
  platform::Vec3 mainInputContainerScale{1, 1, 1};
  platform::Vec3 mainInputContainerPositionType3{0, 0, 0};
  platform::Vec3 mainInputContainerScaleType3{1, 1, 1};
  float voDelay = 0.1f;
  float sfxDelay = 0.3f;
  platform::Ref<UI_TutorialOverlay> tutorialOverlay;  // its help button idles or calls attention

  // Every number pressed on the pad while the controller listens to it.
  platform::Transient<platform::Event<int>> OnSingleNumberSubmitted;
  // Every press of the confirm button while it is hooked.
  platform::Transient<platform::Event<>> OnConfirmSubmitted;

  void OnStart() override;
  void OnDestroy() override;

  // --- round set-up and queries
  void ConfigureForRound(LevelPtr level, RoundPtr round);
  bool IsNumberSelectionActive() const;
  bool IsEquationPanelActive() const;

  UI_NumberSelection* NumberSelection() const { return numberSelection.Get(); }
  UI_NumberSelection* GetNumberSelection() const { return numberSelection.Get(); }
  UI_SubmitButton* ConfirmButton() const { return confirmButton.Get(); }
  int NumAttempts() const { return numAttempts; }
  int MaxAttempts() const { return maxAttempts; }
  bool IsSubscribedToNumberSelection() const { return isSubscribedToNumberSelection; }
  IEquationPanel* GetEquationPanelComponent() const;
  platform::SceneObject* GetEquationPanel() const { return equationPanel.Get(); }
  const LevelPtr& GetCurrentLevelData() const { return _currentLevel; }
  const RoundPtr& GetCurrentRoundData() const { return _currentRound; }
  const std::string& EquationTemplate() const { return equationTemplate; }

  // --- showing input
  void ShowSingleNumberUI(int answer, int maxAttempts, bool dontHideAfterCorrectButtonPress, bool resetAttempts);
  void SetSingleNumberPanelActive();
  void ShowEquationUI(const std::string& equationString, int maxAttempts, bool playVo, bool resetAttempts);
  void ShowEquationUI(int maxAttempts, bool resetAttempts, bool playVo);
  void SetEquationPanelActive();
  void ShowConfirmUI(bool resetAttempts);
  void ClearEquationPanel(const std::string& equationTemplate);
  void ResetEquationPanel();
  platform::Routine ShowIncorrectThenCorrectAnswer(platform::Ref<platform::Component> panel, int incorrectAnswer,
                                                   int correctAnswer);
  AnswerAudio::Clip GetCountingVoClip(int number) const;

  // --- answers from the controls
  void InvokeSingleNumber(int number);
  void SubmitConfirm();

  // --- the judged answer
  void TriggerCorrectAnswer(int answer);
  void TriggerIncorrectAnswer(int correctAnswer, int incorrectInput);
  // The same feedback for several values at once (the equation input).
  void HandleCorrectNumberSelected(std::span<const int> values);
  void HandleIncorrectNumberSelected(std::span<const int> correctAnswers, std::span<const int> givenValues,
                                     std::function<void()> limitAction);
  platform::Routine HandleMaxAttemptsReached(platform::Ref<platform::Component> panel, std::string equationTemplate,
                                             std::vector<int> correctAnswers, std::vector<int> userInputs,
                                             std::function<void(const std::vector<int>&)> onComplete,
                                             bool hideUIOnComplete);
  platform::Routine ProvideCorrectAnswersInEquation(platform::Ref<platform::Component> panel,
                                                    std::string equationTemplate, std::vector<int> correctAnswers);

  // --- several numbers for one equation
  // Collects one number per answer on the pad, each filling the panel's active blank; the
  // panel's submit button hands them in (without the panel the last number does) and its cancel
  // button clears them. Judged together (two answers in either order), with the feedback above,
  // up to maxAttempts attempts and the reveal at the limit. onComplete gets the last attempt's
  // numbers, after a right answer or after the reveal; never when there are no answers. The
  // routine that collects and judges them is returned, for a caller whose end must stop it.
  platform::RoutineHandle StartEquationNumberInput(std::vector<int> correctAnswers, std::string equationTemplate,
                                std::function<void(const std::vector<int>&)> onComplete, int maxAttempts,
                                bool showNumberSelection, bool showEquationPanel, bool hideUIOnComplete);
  // Right when every input equals the answer in its place; two answers may also be swapped.
  static bool EquationInputsMatch(std::span<const int> correctAnswers, std::span<const int> inputs);

  // --- hiding
  void HideAll();
  void HideAllWithDelay();
  platform::Routine WaitForPanelToHide();

  // The texts the pad shows for a judged answer.
  std::string CorrectFeedbackText() const;
  std::string IncorrectFeedbackText(std::span<const int> correctAnswers) const;

 private:
  void ApplyMainInputContainerTransform();
  void RefreshEquationPanelComponent();
  void SubscribeToNumberSelection();
  void UnsubscribeFromNumberSelection();
  void EnsureConfirmButtonHooked();
  void UnhookConfirmButton();
  void PlayCorrectVoice();
  void PlayIncorrectVoice(std::span<const int> correctAnswers);
  platform::Routine ResetandHighlightEquationPanel(std::string equationTemplate);
  platform::Routine HideAllWithDelayRoutine();
  IEquationPanel* PanelOf(const platform::Ref<platform::Component>& panel) const;

  struct EquationInput {
    std::vector<int> correctAnswers;
    std::string equationTemplate;
    std::function<void(const std::vector<int>&)> onComplete;
    int maxAttempts = 3;
    bool showNumberSelection = true;
    bool showEquationPanel = true;
    bool hideUIOnComplete = true;
  };
  struct EquationAttempt;
  platform::Routine HandleEquationNumberInputInternal(EquationInput input, int currentAttempt);
  void OnEquationNumberClicked(EquationAttempt& attempt, int number);
  void OnEquationSubmitClicked(EquationAttempt& attempt);
  void OnEquationClearClicked(EquationAttempt& attempt);

  bool isSubscribedToNumberSelection = false;
  LevelPtr _currentLevel;
  RoundPtr _currentRound;
  platform::Transient<platform::Ref<platform::Component>> _equationPanelComponent;
  int numAttempts = 0;
  int maxAttempts = 3;
  std::string equationTemplate;

  platform::Transient<platform::Subscription> numberSubscription;
  platform::Transient<platform::Subscription> confirmSubscription;
  // A wrong answer's panel reset wipes the blanks 2.5 s later; a number picked before that is
  // held and handed on once the blanks are back, so the wipe never takes a later answer.
  platform::Transient<platform::RoutineHandle> panelResetRoutine;
  platform::Transient<std::optional<int>> heldNumber;
};

}  // namespace Quorvel::Engine::UI
