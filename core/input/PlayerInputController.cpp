/*
 * Shows and hides the number pad, equation panel and confirm button, and plays the feedback for
 * judged answers. ConfigureForRound supplies the level and round that the Show methods and the
 * feedback read. Single numbers and confirms leave as events for others to judge, while
 * StartEquationNumberInput collects several numbers and judges them itself, one coroutine per
 * attempt. Both ways end in HandleCorrectNumberSelected or HandleIncorrectNumberSelected, where
 * the shared numAttempts and maxAttempts pick voice, text and panel state. Panels are held as
 * references and looked up again after every wait, because they may be destroyed meanwhile.
 */
#include "core/input/PlayerInputController.h"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "core/config/LocalizedText.h"
#include "core/engine/RoundEvents.h"
#include "core/input/InteractionTracker.h"
#include "platform/anim/Tweens.h"
#include "platform/base/Log.h"
#include "platform/base/TextForms.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "presentation/overlays/UI_TutorialOverlay.h"
#include "presentation/ui/AnswerTexts.h"

using namespace platform;

namespace Quorvel::Engine::UI {

using Config::LearningObjectiveType;

namespace {
// A null level counts as not type 3, so the default layout applies until a round has been
// configured.
bool IsType3Objective(const PlayerInputController::LevelPtr& level) {
  return level && (level->learningObjectiveType == LearningObjectiveType::Groups ||
                   level->learningObjectiveType == LearningObjectiveType::ComposeDecompose);
}
}  // namespace

void PlayerInputController::OnStart() { ApplyMainInputContainerTransform(); }

// The routines use members after their waits, mostly without checking that the controller still
// exists, so none may outlast it.
void PlayerInputController::OnDestroy() { StopAllRoutines(); }

// ---------------------------------------------------------------- set-up and queries

void PlayerInputController::ConfigureForRound(LevelPtr level, RoundPtr round) {
  // Both fields are stored first because the steps below read the level: the panel is handed it
  // and the container's layout is chosen from it.
  _currentLevel = std::move(level);
  _currentRound = std::move(round);
  RefreshEquationPanelComponent();
  if (IEquationPanel* panel = GetEquationPanelComponent()) panel->SetLevel(_currentLevel);
  ApplyMainInputContainerTransform();
}

void PlayerInputController::ApplyMainInputContainerTransform() {
  SceneObject* container = mainInputContainer.Get();
  if (!container) return;
  bool type3 = IsType3Objective(_currentLevel);
  container->GetTransform().SetLocalPosition(type3 ? mainInputContainerPositionType3 : mainInputContainerPosition);
  container->GetTransform().SetLocalScale(type3 ? mainInputContainerScaleType3 : mainInputContainerScale);
}

void PlayerInputController::RefreshEquationPanelComponent() {
  // Emptied before the lookup, so a panel object that is missing or has no equation component
  // leaves no stale reference behind.
  _equationPanelComponent->Reset();
  SceneObject* panel = equationPanel.Get();
  if (!panel) return;
  // The interface pointer is cast across to Component so that a Ref can hold it; PanelOf casts it
  // back at each use.
  if (auto* p = panel->GetComponent<IEquationPanel>()) *_equationPanelComponent = Ref<Component>(dynamic_cast<Component*>(p));
}

// Casting a null pointer gives null, so one check by the caller covers both an empty reference and
// a component that is not an equation panel.
IEquationPanel* PlayerInputController::PanelOf(const Ref<Component>& panel) const {
  return dynamic_cast<IEquationPanel*>(panel.Get());
}

IEquationPanel* PlayerInputController::GetEquationPanelComponent() const { return PanelOf(*_equationPanelComponent); }

bool PlayerInputController::IsNumberSelectionActive() const {
  // The pad's own flag, not the hierarchy: its panel may be off while the pad itself is on.
  UI_NumberSelection* pad = numberSelection.Get();
  return pad && pad->Object().ActiveSelf();
}

bool PlayerInputController::IsEquationPanelActive() const {
  SceneObject* panel = equationPanel.Get();
  return panel && panel->ActiveSelf();
}

// ---------------------------------------------------------------- showing input

void PlayerInputController::ShowSingleNumberUI(int /*answer: the mode judges*/, int maxAttemptsValue,
                                               bool dontHideAfterCorrectButtonPress, bool resetAttempts) {
  Log::Info("PlayerInputController: Showing single number UI with initialization (resetAttempts: " +
            platform::ToText(resetAttempts) + ")");
  SetSingleNumberPanelActive();
  maxAttempts = maxAttemptsValue;
  UI_NumberSelection* pad = numberSelection.Get();
  if (pad && _currentRound) pad->SetRoundData(_currentRound);
  if (!pad) return;
  // Read before the pad is switched on, because Initialize is told whether this call is what
  // brought the pad up.
  bool wasActive = pad->Object().ActiveSelf();
  pad->Object().SetActive(true);
  // Without a reset the call only shows the pad again and updates round data and limit. The
  // attempt count stays, and the shown event, the prompt voice and Initialize are skipped; the
  // equation attempts rely on this when they show the pad.
  if (!resetAttempts) return;
  numAttempts = 0;
  RoundEvents::TriggerNumberInputShown();
  if (_currentRound && _currentRound->tapCorrectVo) {
    Log::Info("PlayerInputController: Playing tap correct answer VO");
    AnswerAudio::PlayVo(_currentRound->tapCorrectVo, 1.0f);
  } else {
    Log::Info("PlayerInputController: No tap correct answer VO assigned in level data");
  }
  // The pad may have died in a listener of the event above.
  if (UI_NumberSelection* p = numberSelection.Get())
    p->Initialize(maxAttempts, _currentLevel, !wasActive, dontHideAfterCorrectButtonPress);
}

void PlayerInputController::SetSingleNumberPanelActive() {
  Log::Info("PlayerInputController: Showing single number UI");
  if (SceneObject* panel = singleNumberPanel.Get()) panel->SetActive(true);
  SubscribeToNumberSelection();
}

void PlayerInputController::SubscribeToNumberSelection() {
  UI_NumberSelection* pad = numberSelection.Get();
  // One registration lasts until UnsubscribeFromNumberSelection clears the flag, however often the
  // pad is shown in between. With no pad the flag stays false, so the next showing tries again.
  if (!pad || isSubscribedToNumberSelection) return;
  *numberSubscription = pad->OnButtonClicked->Subscribe([this](int n) { InvokeSingleNumber(n); }, Life());
  isSubscribedToNumberSelection = true;
}

void PlayerInputController::UnsubscribeFromNumberSelection() {
  numberSubscription->Release();
  isSubscribedToNumberSelection = false;
}

void PlayerInputController::ShowEquationUI(const std::string& equationString, int maxAttemptsValue, bool playVo,
                                           bool resetAttempts) {
  if (!equationPanel) return;
  // The other overload must run first: it activates the panel and refreshes the cached component
  // that receives the text on the next line.
  ShowEquationUI(maxAttemptsValue, resetAttempts, playVo);
  if (IEquationPanel* panel = GetEquationPanelComponent()) panel->SetEquationText(equationString);
  // Kept so that a wrong answer can bring the blanks back later; the overload without a string
  // leaves the last template in place.
  equationTemplate = equationString;
}

// Takes the reset flag before the voice flag, the reverse of the string overload. The voice plays
// only when both are true.
void PlayerInputController::ShowEquationUI(int maxAttemptsValue, bool resetAttempts, bool playVo) {
  if (!equationPanel) return;
  SetEquationPanelActive();
  if (resetAttempts) {
    numAttempts = 0;
    if (playVo && _currentRound && _currentRound->solveEquationVo) {
      Log::Info("PlayerInputController: Playing solve equation VO");
      AnswerAudio::PlayVo(_currentRound->solveEquationVo, 1.0f);
    }
  }
  maxAttempts = maxAttemptsValue;
}

void PlayerInputController::SetEquationPanelActive() {
  SceneObject* panelObject = equationPanel.Get();
  if (!panelObject) return;
  // Taken before SetActive, since OnReactivated is meant for a panel that goes from off to on, not
  // for one that was already showing.
  bool wasActive = panelObject->ActiveSelf();
  panelObject->SetActive(true);
  RefreshEquationPanelComponent();
  if (IEquationPanel* panel = GetEquationPanelComponent(); panel && !wasActive) panel->OnReactivated();
}

void PlayerInputController::ShowConfirmUI(bool resetAttempts) {
  if (SceneObject* panel = confirmPanel.Get()) panel->SetActive(true);
  InteractionTracker::TrackConfirmClicked();
  EnsureConfirmButtonHooked();
  if (resetAttempts) numAttempts = 0;
}

void PlayerInputController::EnsureConfirmButtonHooked() {
  // An unassigned button is searched for under the confirm panel and the find is kept, so later
  // calls search only if the reference is empty again.
  if (!confirmButton)
    if (SceneObject* panel = confirmPanel.Get())
      confirmButton = Ref<UI_SubmitButton>(panel->GetComponentInChildren<UI_SubmitButton>(true));
  UI_SubmitButton* button = confirmButton.Get();
  if (!button) return;
  // Replacing the token removes the earlier registration first, so there is exactly one.
  *confirmSubscription = button->OnButtonClicked->Subscribe([this] { SubmitConfirm(); }, Life());
}

void PlayerInputController::UnhookConfirmButton() { confirmSubscription->Release(); }

void PlayerInputController::ClearEquationPanel(const std::string& templateText) {
  IEquationPanel* panel = GetEquationPanelComponent();
  // An empty template changes nothing. Otherwise the text goes in first, because it brings back
  // the blanks of which the first is then made active and highlighted.
  if (!panel || templateText.empty()) return;
  panel->SetEquationText(templateText);
  panel->SetActiveQuestionMark(0);
  panel->HighlightQuestionMark();
  panel->SetPanelToDefaultMaterial();
}

// Resets looks and effects only and sets no text, unlike ClearEquationPanel.
void PlayerInputController::ResetEquationPanel() {
  IEquationPanel* panel = GetEquationPanelComponent();
  if (!panel) return;
  panel->SetPanelToDefaultMaterial();
  panel->StopQuestionMarkHighlight();
  panel->DestroyHelpingHand();
  panel->SetBlendShapeValue(0);
}

Routine PlayerInputController::ShowIncorrectThenCorrectAnswer(Ref<Component> panel, int /*incorrectAnswer*/,
                                                              int correctAnswer) {
  if (IEquationPanel* p = PanelOf(panel)) p->StopQuestionMarkHighlight();
  co_await WaitForSeconds(2.5);
  // Looked up afresh because the panel may have gone during the 2.5 s wait; a pointer taken before
  // it could dangle.
  if (IEquationPanel* p = PanelOf(panel)) {
    p->ReplaceActiveQuestionMarkWithNumber(correctAnswer, false, std::nullopt);
    p->SetPanelToAnswerProvidedMaterial();
  }
}

AnswerAudio::Clip PlayerInputController::GetCountingVoClip(int number) const {
  // The number itself is the index, so a list of 11 clips covers 0 to 10. A negative or larger
  // number, or no level, gives a null clip.
  if (!_currentLevel || number < 0 || static_cast<std::size_t>(number) >= _currentLevel->countingVoClips.size())
    return nullptr;
  return _currentLevel->countingVoClips[static_cast<std::size_t>(number)];
}

// ---------------------------------------------------------------- answers from the controls

void PlayerInputController::InvokeSingleNumber(int number) {
  // While the panel is putting its blanks back a click is held instead of raised, and
  // ResetandHighlightEquationPanel raises it at its end. There is a single slot: clicking 4 and
  // then 7 during the reset submits only 7.
  if (panelResetRoutine->IsRunning()) {
    *heldNumber = number;
    return;
  }
  OnSingleNumberSubmitted->Raise(number);
}

void PlayerInputController::SubmitConfirm() {
  InteractionTracker::TrackConfirmClicked();
  AnswerAudio::PlaySfx(AnswerAudio::ContentClip("ConfirmButtonSfx"), 1.0f);
  OnConfirmSubmitted->Raise();
}

// ---------------------------------------------------------------- feedback

void PlayerInputController::TriggerCorrectAnswer(int answer) {
  int values[] = {answer};
  HandleCorrectNumberSelected(values);
}

void PlayerInputController::TriggerIncorrectAnswer(int correctAnswer, int incorrectInput) {
  if (IEquationPanel* panel = GetEquationPanelComponent()) panel->StopQuestionMarkHighlight();
  std::vector<int> correct{correctAnswer};
  std::vector<int> given{incorrectInput};
  Ref<Component> panel = *_equationPanelComponent;
  std::string templateText = equationTemplate;
  // The last argument runs inside this call, and only if the miss just counted reaches the limit
  // and a panel exists. It copies what it needs, and it starts the reveal with no completion
  // callback and with the controls left up.
  HandleIncorrectNumberSelected(correct, given, [this, panel, templateText, correct, given] {
    StartRoutine(HandleMaxAttemptsReached(panel, templateText, correct, given, nullptr, false));
  });
}

void PlayerInputController::HandleCorrectNumberSelected(std::span<const int> values) {
  ++numAttempts;
  InteractionTracker::TrackAnswerSelected(values, true);
  RoundEvents::TriggerCorrectAnswer(nullptr);
  PlayCorrectVoice();
  Log::Info("PlayerInputController HandleCorrectNumberSelected: All " + std::to_string(values.size()) +
            " answers correct");
  // The pad reacts only if it is really visible, and it gets the last value alone, even when
  // several were submitted.
  if (UI_NumberSelection* pad = numberSelection.Get(); pad && pad->Object().ActiveInHierarchy() && !values.empty())
    pad->ShowCorrectFeedback(values.back(), CorrectFeedbackText());
  if (IEquationPanel* panel = GetEquationPanelComponent()) {
    // A single value is written into the active blank here. Several values get only the effect,
    // since OnEquationNumberClicked has already written each one at its click when the panel takes
    // part. An empty list does neither.
    if (values.size() > 1)
      panel->PlayCorrectNumbersVFX(values);
    else if (values.size() == 1)
      panel->ReplaceActiveQuestionMarkWithNumber(values[0], true, std::nullopt);
    panel->StopQuestionMarkHighlight();
    panel->SetPanelToAnswerCorrectMaterial();
  }
}

void PlayerInputController::HandleIncorrectNumberSelected(std::span<const int> correctAnswers,
                                                          std::span<const int> givenValues,
                                                          std::function<void()> limitAction) {
  // Counted first because the voice, the feedback text and the limit test below all read the new
  // count. With a limit of 3, misses 1 and 2 put the blanks back and miss 3 runs limitAction.
  ++numAttempts;
  InteractionTracker::TrackAnswerSelected(givenValues, false);
  RoundEvents::TriggerIncorrectAnswer(nullptr);
  Log::Info("PlayerInputController HandleIncorrectNumberSelected: Playing incorrect voice audio based on attempt "
            "number " +
            std::to_string(numAttempts) + "/" + std::to_string(maxAttempts));
  PlayIncorrectVoice(correctAnswers);

  if (UI_NumberSelection* pad = numberSelection.Get(); pad && pad->Object().ActiveInHierarchy()) {
    pad->ShowIncorrectFeedback(IncorrectFeedbackText(correctAnswers));
    // Greys out only numbers that are no answer at all: with answers 3 and 4 and input 3 and 5,
    // just 5. A right number in the wrong place stays available, because the test ignores
    // position.
    for (int value : givenValues)
      if (std::find(correctAnswers.begin(), correctAnswers.end(), value) == correctAnswers.end())
        pad->greyoutNumberButton(value);
  }

  if (IEquationPanel* panel = GetEquationPanelComponent()) {
    panel->SetPanelToIncorrectMaterial();
    Log::Info("PlayerInputController:number of attempts: " + std::to_string(numAttempts));
    if (numAttempts < maxAttempts) {
      // A further miss restarts the reset, so the earlier one cannot restore the blanks in the
      // middle of the new feedback. A held number survives the restart and is raised by the new
      // routine.
      if (panelResetRoutine->IsRunning()) StopRoutine(*panelResetRoutine);
      *panelResetRoutine = StartRoutine(ResetandHighlightEquationPanel(equationTemplate));
    } else if (limitAction) {
      limitAction();
    }
  }
}

void PlayerInputController::PlayCorrectVoice() {
  if (auto* help = tutorialOverlay.Get()) help->OnHelpButtonIdle();
  // Without a round or its voice clip the method ends here, so the answer sound is not played
  // either.
  if (!_currentRound || !_currentRound->correctVo) {
    Log::Warning("PlayerInputController: No correct voice audio assigned in level data");
    return;
  }
  AnswerAudio::PlayVoSequence({AnswerAudio::ContentClip("SfxUIAnswerCorrect"), _currentRound->correctVo},
                              {sfxDelay, voDelay}, 1.0f);
  Log::Info("PlayerInputController: Playing correct voice audio after 1-second delay");
}

void PlayerInputController::PlayIncorrectVoice(std::span<const int> correctAnswers) {
  std::string count = std::to_string(numAttempts) + "/" + std::to_string(maxAttempts);
  AnswerAudio::Clip sound = AnswerAudio::ContentClip("SfxUIAnswerIncorrect");
  // The count selects one of four outcomes. With a limit of 3, miss 1 plays the try-again voice,
  // miss 2 the not-right voice, miss 3 the answer, and a fourth nothing. With a limit of 1 the
  // first miss goes straight to the answer.
  if (numAttempts < maxAttempts) {
    if (auto* help = tutorialOverlay.Get()) help->OnHelpButtonCallAttention();
    bool first = numAttempts == 1;
    AnswerAudio::Clip voice;
    if (_currentRound) voice = first ? _currentRound->incorrectAnswerVoTryAgain : _currentRound->incorrectAnswerVoNotRight;
    AnswerAudio::PlayVoSequence({sound, voice}, {sfxDelay, voDelay}, 1.0f);
    Log::Info(std::string("PlayerInputController: Playing incorrect voice audio '") +
              (first ? "Try Again" : "Not Right") + "' for attempt " + count);
    return;
  }
  if (numAttempts > maxAttempts) return;  // past the limit: silence
  if (auto* help = tutorialOverlay.Get()) help->OnHelpButtonIdle();

  // Clips and delays pair up by position, so a missing voice stays in the list as null and both
  // lists keep the same length.
  std::vector<AnswerAudio::Clip> clips{sound, _currentRound ? _currentRound->incorrectAnswerVoAnswer : nullptr};
  std::vector<float> delays{sfxDelay, voDelay};
  auto objective = _currentLevel ? _currentLevel->learningObjectiveType : LearningObjectiveType{};
  // The answers are read out for every objective except BasicAddSubtract, and for ComposeDecompose
  // only if the round forces an even distribution. Answers 3 and 4 in a Groups level then add the
  // counting clips at index 3 and 4, each with a delay of 0.1 s.
  bool countAloud = objective != LearningObjectiveType::BasicAddSubtract &&
                    !(objective == LearningObjectiveType::ComposeDecompose &&
                      !(_currentRound && _currentRound->forcedEvenDistribution));
  if (countAloud)
    for (int n : correctAnswers) {
      clips.push_back(GetCountingVoClip(n));
      delays.push_back(0.1f);
    }
  AnswerAudio::PlayVoSequence(clips, delays, 1.0f);
  std::string which;
  if (correctAnswers.size() == 1) {
    which = "number " + std::to_string(correctAnswers[0]);
  } else {
    std::vector<std::string> parts;
    for (int n : correctAnswers) parts.push_back(std::to_string(n));
    which = "numbers [" + Join(parts, ", ") + "]";
  }
  Log::Info("PlayerInputController: Starting sequential VO playback - 'The answer is...' followed by " + which);
}

std::string PlayerInputController::CorrectFeedbackText() const {
  if (_currentRound) return _currentRound->correctAnswerText();
  return LocalizedText::Get("text_correct", "Correct!");
}

std::string PlayerInputController::IncorrectFeedbackText(std::span<const int> correctAnswers) const {
  // Revealing takes precedence over the first-try wording, so with a limit of 1 the first miss
  // already shows the answer. An empty answer list never reveals, as there is nothing to fill in.
  bool reveal = numAttempts >= maxAttempts && !correctAnswers.empty();
  bool first = numAttempts == 1;
  if (_currentRound) {
    if (reveal) return FillAnswerText(_currentRound->incorrectAnswerTextAnswer(), AnswersText(correctAnswers));
    return first ? _currentRound->incorrectAnswerTextTryAgain() : _currentRound->incorrectAnswerTextNotRight();
  }
  if (reveal) return FillAnswerText(LocalizedText::Get("text_answer_is", "The answer is {0}"), AnswersText(correctAnswers));
  return first ? LocalizedText::Get("text_try_again", "Wrong Answer! Try Again!")
               : LocalizedText::Get("text_not_right", "That's not quite right. Try again!");
}

Routine PlayerInputController::ResetandHighlightEquationPanel(std::string templateText) {
  Ref<Component> panelRef = *_equationPanelComponent;
  if (!PanelOf(panelRef)) co_return;
  PanelOf(panelRef)->StopQuestionMarkHighlight();
  // The wrong answer stays visible for 2.5 s before the blanks return, and the highlight follows
  // 0.5 s later. For these 3 s the routine counts as running, so InvokeSingleNumber holds clicks.
  co_await WaitForSeconds(2.5);
  if (IEquationPanel* panel = PanelOf(panelRef)) panel->SetEquationText(templateText);
  co_await WaitForSeconds(0.5);
  if (IEquationPanel* panel = PanelOf(panelRef)) {
    panel->SetActiveQuestionMark(0);
    panel->HighlightQuestionMark();
    panel->SetPanelToDefaultMaterial();
  }
  *panelResetRoutine = RoutineHandle{};
  // Raised last, after the handle is cleared: a listener may judge the number wrong at once and
  // start a new reset, whose handle a later clear would wipe out. The slot is emptied before the
  // event, so the number cannot be raised twice.
  if (auto held = std::exchange(*heldNumber, std::nullopt)) OnSingleNumberSubmitted->Raise(*held);
}

Routine PlayerInputController::HandleMaxAttemptsReached(Ref<Component> panel, std::string templateText,
                                                        std::vector<int> correctAnswers, std::vector<int> userInputs,
                                                        std::function<void(const std::vector<int>&)> onComplete,
                                                        bool hideUIOnComplete) {
  Log::Info("PlayerInputController: Max attempts reached. Showing correct answers.");
  if (IEquationPanel* p = PanelOf(panel)) p->StopQuestionMarkHighlight();
  // With a live panel the whole reveal takes 2.5 s here, 0.5 s per answer plus 2 s in
  // ProvideCorrectAnswersInEquation, and 1.5 s after it: 7 s for two answers. If the panel is gone
  // the middle part is skipped, leaving 4 s.
  co_await WaitForSeconds(2.5);
  co_await ProvideCorrectAnswersInEquation(panel, templateText, correctAnswers);
  co_await WaitForSeconds(1.5);
  if (hideUIOnComplete) HideAll();
  // The callback receives the child's own last inputs, not the answers just shown, so the receiver
  // can tell a revealed solution from a solved one.
  if (onComplete) onComplete(userInputs);
}

Routine PlayerInputController::ProvideCorrectAnswersInEquation(Ref<Component> panel, std::string templateText,
                                                               std::vector<int> correctAnswers) {
  if (!PanelOf(panel)) co_return;
  PanelOf(panel)->SetEquationText(templateText);
  for (int answer : correctAnswers) {
    if (IEquationPanel* p = PanelOf(panel)) {
      // Index 0 on every pass: a filled blank no longer counts as one, so the blank for the next
      // answer has become the first.
      p->SetActiveQuestionMark(0);
      p->ReplaceActiveQuestionMarkWithNumber(answer, true, std::nullopt);
    }
    co_await WaitForSeconds(0.5);
  }
  if (IEquationPanel* p = PanelOf(panel)) {
    p->RefreshQuestionMarkEffects();
    p->SetPanelToAnswerProvidedMaterial();
  }
  co_await WaitForSeconds(2.0);
}

// ---------------------------------------------------------------- several numbers for one equation

// One attempt's state; the attempts share nothing else.
struct PlayerInputController::EquationAttempt {
  std::vector<int> correctAnswers;
  std::vector<int> userInputs;  // one slot per answer
  // The next slot to fill; it equals the size of userInputs once every slot has a number.
  std::size_t currentInputIndex = 0;
  // Set by the click handlers and polled once per frame by the attempt's routine, which judges the
  // inputs when it turns true.
  bool allInputsCollected = false;
  bool showEquationPanel = false;
  platform::Ref<platform::Component> equationPanel;
  std::string equationTemplate;
};

RoutineHandle PlayerInputController::StartEquationNumberInput(std::vector<int> correctAnswers, std::string templateText,
                                                     std::function<void(const std::vector<int>&)> onComplete,
                                                     int maxAttemptsValue, bool showNumberSelection,
                                                     bool showEquationPanel, bool hideUIOnComplete) {
  numAttempts = 0;
  // The later code reads the first answer and writes to the last slot without checking, so an
  // empty list must stop here. The caller gets an empty handle and onComplete is not called.
  if (correctAnswers.empty()) {
    Log::Error("PlayerInputController: StartEquationNumberInput called with invalid correctAnswers array");
    return {};
  }
  if (showNumberSelection && numberSelection)
    ShowSingleNumberUI(correctAnswers[0], maxAttemptsValue, correctAnswers.size() > 1, true);
  // The equation voice is asked for only when the pad is not, because the pad plays its own
  // prompt. Both calls must come before the answers and template are moved into the input below.
  if (showEquationPanel) ShowEquationUI(templateText, maxAttemptsValue, !showNumberSelection, true);
  EquationInput input{std::move(correctAnswers), std::move(templateText), std::move(onComplete), maxAttemptsValue,
                      showNumberSelection, showEquationPanel, hideUIOnComplete};
  return StartRoutine(HandleEquationNumberInputInternal(std::move(input), 1));
}

bool PlayerInputController::EquationInputsMatch(std::span<const int> correct, std::span<const int> inputs) {
  // Also keeps std::equal from reading past the shorter list.
  if (correct.size() != inputs.size()) return false;
  // Two numbers may come in either order, so 4 and 3 match 3 and 4. With three or more the order
  // has to agree.
  if (correct.size() == 2 && correct[0] == inputs[1] && correct[1] == inputs[0]) return true;
  return std::equal(correct.begin(), correct.end(), inputs.begin());
}

Routine PlayerInputController::HandleEquationNumberInputInternal(EquationInput input, int currentAttempt) {
  // Shared between this routine and the handlers it registers, so a handler never refers to a
  // state that has already been freed.
  auto attempt = std::make_shared<EquationAttempt>();
  attempt->correctAnswers = input.correctAnswers;
  attempt->userInputs.assign(input.correctAnswers.size(), 0);
  attempt->showEquationPanel = input.showEquationPanel;
  attempt->equationPanel = *_equationPanelComponent;
  attempt->equationTemplate = input.equationTemplate;
  const Ref<Component> panelRef = attempt->equationPanel;

  if (input.showEquationPanel && PanelOf(panelRef)) {
    // Only the first attempt highlights a blank here; on later ones the reset started by the
    // previous miss does it.
    if (currentAttempt == 1) {
      co_await WaitForSeconds(0.5);
      if (IEquationPanel* panel = PanelOf(panelRef)) {
        panel->SetActiveQuestionMark(0);
        panel->HighlightQuestionMark();
      }
    } else {
      // The previous wrong answer puts the blanks back 2.5 s after it.
      while (PanelOf(panelRef) && PanelOf(panelRef)->GetQuestionMarkCount() == 0) co_await WaitForNextFrame();
    }
  }

  // Registered only after the wait above, so this attempt takes no clicks until the panel has its
  // blanks back.
  SubscriptionSet handlers;  // this attempt's three; released once the answer is in
  if (UI_NumberSelection* pad = numberSelection.Get())
    handlers += pad->OnButtonClicked->Subscribe([this, attempt](int n) { OnEquationNumberClicked(*attempt, n); }, Life());
  if (IEquationPanel* panel = PanelOf(panelRef)) {
    if (Event<>* submit = panel->SubmitButtonClicked())
      handlers += submit->Subscribe([this, attempt] { OnEquationSubmitClicked(*attempt); }, Life());
    if (Event<>* clear = panel->CancelButtonClicked())
      handlers += clear->Subscribe([this, attempt] { OnEquationClearClicked(*attempt); }, Life());
  }
  // The final false keeps numAttempts running across attempts and stops the prompt from being
  // repeated.
  if (input.showNumberSelection && numberSelection)
    ShowSingleNumberUI(input.correctAnswers[0], input.maxAttempts, true, false);
  if (input.showEquationPanel && equationPanel) ShowEquationUI(input.maxAttempts, false, false);

  while (!attempt->allInputsCollected) co_await WaitForNextFrame();
  // Released before judging, so clicks made during the feedback cannot reach this attempt; the
  // next one registers handlers with a fresh state.
  handlers.Clear();

  const std::vector<int> inputs = attempt->userInputs;
  if (EquationInputsMatch(input.correctAnswers, inputs)) {
    HandleCorrectNumberSelected(inputs);
    while (AnswerAudio::IsVoPlayingOrQueued()) co_await WaitForSeconds(0.1);
    // This only starts the hiding routine and returns, so onComplete runs while the controls are
    // still on screen.
    if (input.hideUIOnComplete) HideAllWithDelay();
    if (input.onComplete) input.onComplete(inputs);
    co_return;
  }
  // No limit action is passed, because this routine starts the reveal itself below; passing one as
  // well would run it twice.
  HandleIncorrectNumberSelected(input.correctAnswers, inputs, nullptr);
  if (currentAttempt < input.maxAttempts) {
    co_await WaitForSeconds(1.0);
    // Awaited rather than started separately, so the handle from StartEquationNumberInput covers
    // all attempts. The new attempt begins 1 s after the miss and, with a panel, waits about 1.5 s
    // more for the blanks. With a limit of 3, attempts 1 and 2 continue here and the third goes on
    // to the reveal.
    co_await HandleEquationNumberInputInternal(std::move(input), currentAttempt + 1);
    co_return;
  }
  co_await HandleMaxAttemptsReached(panelRef, input.equationTemplate, input.correctAnswers, inputs, input.onComplete,
                                    input.hideUIOnComplete);
}

void PlayerInputController::OnEquationNumberClicked(EquationAttempt& attempt, int number) {
  IEquationPanel* panel = attempt.showEquationPanel ? PanelOf(attempt.equationPanel) : nullptr;
  const std::size_t count = attempt.userInputs.size();
  if (attempt.currentInputIndex >= count) {
    // Once all slots are full a further click corrects the last one: 3 and 4 followed by 5 becomes
    // 3 and 5. No blank is left to fill then, so the panel is given the template as well.
    attempt.userInputs[count - 1] = number;
    Log::Info(fmt::format("onNumberClicked (replace last): userInputs[{}] = {}", count - 1, number));
    if (panel) panel->ReplaceActiveQuestionMarkWithNumber(number, false, attempt.equationTemplate);
    return;
  }
  attempt.userInputs[attempt.currentInputIndex] = number;
  Log::Info(fmt::format("onNumberClicked: userInputs[{}] = {}", attempt.currentInputIndex, number));
  if (panel) panel->ReplaceActiveQuestionMarkWithNumber(number, false, std::nullopt);
  ++attempt.currentInputIndex;
  const bool filled = attempt.currentInputIndex >= count;
  if (!attempt.showEquationPanel) {
    if (filled) attempt.allInputsCollected = true;  // the last number submits
    return;
  }
  if (filled) {
    if (panel) panel->StopQuestionMarkHighlight();  // the child submits with the submit button
    return;
  }
  if (!panel) return;
  Ref<Component> target = attempt.equationPanel;
  // The delayed call may fire after the controller or the panel has gone, so it captures
  // references instead of the attempt and tests both before use. Index 0 is the next open blank,
  // the filled one having dropped out.
  Tweens::DelayedCall(Ref<SceneObject>(&Object()), 0.5f, [this, life = Life(), target] {
    if (!platform::IsAlive(life)) return;
    if (IEquationPanel* p = PanelOf(target)) {
      p->SetActiveQuestionMark(0);
      p->HighlightQuestionMark();
    }
  });
}

void PlayerInputController::OnEquationSubmitClicked(EquationAttempt& attempt) {
  std::vector<std::string> parts;
  for (int n : attempt.userInputs) parts.push_back(std::to_string(n));
  Log::Info(fmt::format("onSubmitClicked: currentInputIndex={}, userInputs={}", attempt.currentInputIndex,
                        Join(parts, ", ")));
  // A submit that comes too early is ignored; the numbers entered so far stay and no attempt is
  // counted.
  if (attempt.currentInputIndex < attempt.userInputs.size()) {
    Log::Warning("PlayerInputController: Submit clicked but not all inputs collected yet");
    return;
  }
  attempt.allInputsCollected = true;
}

void PlayerInputController::OnEquationClearClicked(EquationAttempt& attempt) {
  Log::Info("PlayerInputController: Clear button clicked");
  std::fill(attempt.userInputs.begin(), attempt.userInputs.end(), 0);
  // This index decides what counts as entered; the zeros are mere filler. The child starts over
  // within the same attempt, since numAttempts is untouched.
  attempt.currentInputIndex = 0;
  if (attempt.showEquationPanel && PanelOf(attempt.equationPanel)) ClearEquationPanel(attempt.equationTemplate);
}

// ---------------------------------------------------------------- hiding

void PlayerInputController::HideAll() {
  if (SceneObject* panel = singleNumberPanel.Get()) panel->SetActive(false);
  if (SceneObject* panel = confirmPanel.Get()) panel->SetActive(false);
  if (SceneObject* panelObject = equationPanel.Get()) {
    if (IEquationPanel* panel = panelObject->GetComponent<IEquationPanel>()) {
      panel->AnimateUIObjectDisappearance();
      Ref<SceneObject> target(panelObject);
      // The object stays on for 0.4 s so the animation can be seen. It is held by reference, as it
      // may be destroyed before the call fires.
      Tweens::DelayedCall(target, 0.4f, [target] {
        if (SceneObject* o = target.Get()) o->SetActive(false);
      });
    } else {
      panelObject->SetActive(false);
    }
  }
  RoundEvents::TriggerNumberInputHidden();
  // Also clears the subscription flag, without which the next showing of the pad would not
  // register again.
  UnsubscribeFromNumberSelection();
  UnhookConfirmButton();
}

void PlayerInputController::HideAllWithDelay() { StartRoutine(HideAllWithDelayRoutine()); }

Routine PlayerInputController::HideAllWithDelayRoutine() {
  // Hides in steps: after hideDelay and the end of all voices the pad goes, then the confirm panel
  // 0.6 s later, then the equation panel after 0.5 s of animation. The subscriptions are released
  // only at the very end.
  co_await WaitForSeconds(hideDelay);
  while (AnswerAudio::IsVoPlayingOrQueued()) co_await WaitForSeconds(0.1);
  if (SceneObject* panel = singleNumberPanel.Get()) panel->SetActive(false);
  if (confirmPanel) {
    if (UI_SubmitButton* button = confirmButton.Get()) button->TriggerDisappearAnimation();
    co_await WaitForSeconds(0.6);
    if (SceneObject* panel = confirmPanel.Get()) panel->SetActive(false);
  }
  if (SceneObject* panelObject = equationPanel.Get()) {
    if (IEquationPanel* panel = panelObject->GetComponent<IEquationPanel>()) {
      panel->AnimateUIObjectDisappearance();
      Ref<SceneObject> target(panelObject);
      co_await WaitForSeconds(0.5);
      if (SceneObject* o = target.Get()) o->SetActive(false);
    } else {
      panelObject->SetActive(false);
    }
  }
  UnsubscribeFromNumberSelection();
  UnhookConfirmButton();
}

Routine PlayerInputController::WaitForPanelToHide() {
  // A mode's routine awaits this, so the controller may be gone between two polls.
  platform::Ref<PlayerInputController> self(this);
  // Fifty polls of 0.1 s make the 5 s cap; counting polls keeps it exact.
  for (int polls = 0;; ++polls) {
    if (!self) co_return;
    bool padUp = self->singleNumberPanel && self->singleNumberPanel->ActiveSelf();
    bool panelUp = self->equationPanel && self->equationPanel->ActiveSelf();
    // At the cap the routine returns although a panel may still be up, and the caller is not told
    // which case ended it. The confirm panel is not waited for.
    if ((!padUp && !panelUp) || polls >= 50) co_return;
    co_await WaitForSeconds(0.1);
  }
}

// Registers the scene references, layout values and delays by name; running state such as
// numAttempts is left out.
void PlayerInputController::Register() {
  platform::ComponentRegistry::Instance()
      .Register<PlayerInputController>("PlayerInputController")
      .Field("singleNumberPanel", &PlayerInputController::singleNumberPanel)
      .Field("equationPanel", &PlayerInputController::equationPanel)
      .Field("confirmPanel", &PlayerInputController::confirmPanel)
      .Field("numberSelection", &PlayerInputController::numberSelection)
      .Field("confirmButton", &PlayerInputController::confirmButton)
      .Field("hideDelay", &PlayerInputController::hideDelay)
      .Field("mainInputContainer", &PlayerInputController::mainInputContainer)
      .Field("mainInputContainerPosition", &PlayerInputController::mainInputContainerPosition)
      .Field("mainInputContainerScale", &PlayerInputController::mainInputContainerScale)
      .Field("mainInputContainerPositionType3", &PlayerInputController::mainInputContainerPositionType3)
      .Field("mainInputContainerScaleType3", &PlayerInputController::mainInputContainerScaleType3)
      .Field("voDelay", &PlayerInputController::voDelay)
      .Field("sfxDelay", &PlayerInputController::sfxDelay)
      .Field("tutorialOverlay", &PlayerInputController::tutorialOverlay);
}

}  // namespace Quorvel::Engine::UI
