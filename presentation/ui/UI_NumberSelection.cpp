/*
 * Drives the number pad from the swing-in to the final hide. Tiles found at creation report
 * presses to one handler, which filters them and raises OnButtonClicked; whoever listens then asks
 * for correct or incorrect feedback, and the hide sequences end by raising OnAllButtonsHidden. Two
 * flags gate the flow: isAnimatingButtonsIn while the entry runs, and isProcessingAnswer while
 * feedback or a hide runs. Timed steps are chained through tween callbacks that hold a Ref to the
 * pad and check it again, since the pad may be gone when they fire. Initialize starts a new
 * question and clears what the last one left behind.
 */
#include "presentation/ui/UI_NumberSelection.h"

#include <algorithm>
#include <utility>

#include "core/config/LocalizedText.h"
#include "core/content/AssetService.h"
#include "platform/anim/Tweens.h"
#include "platform/base/Log.h"
#include "platform/base/TextForms.h"
#include "platform/base/Time.h"
#include "platform/routines/Routine.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UiTweens.h"
#include "presentation/ui/AnswerAudio.h"
#include "presentation/ui/AnswerTexts.h"
#include "presentation/ui/ThemeRecordField.h"
#include "presentation/tutorial/TutorialController.h"

using namespace platform;
using Quorvel::Config::LearningObjectiveType;
using Quorvel::Engine::UI::AnswerAudio;
namespace ui = Quorvel::Engine::UI;

void UI_NumberSelection::DebugLog(std::string_view line) const {
  if (debug) Log::Info(line);
}

void UI_NumberSelection::SetInputBlocker(bool on) {
  if (SceneObject* blocker = inputBlocker.Get()) blocker->SetActive(on);
}

void UI_NumberSelection::OnCreate() {
  // Taken before the entry sets the scale to uiObjectStartScale. RunEntry, Reset and
  // ResetTransform all return the pad to this value.
  originalScale = GetTransform().LocalScale();
  numberButtons->clear();
  for (UI_NumberButton* tile : Object().GetComponentsInChildren<UI_NumberButton>(false))
    numberButtons->emplace_back(tile);
  if (numberButtons->empty()) {
    Log::Error("UI_NumberSelection on " + Object().Name() + ": No UI_NumberButton components found in children!");
    // Leaves setUp false, so OnEnable later does nothing and no swing-in starts on a pad without
    // tiles.
    return;
  }
  if (TextMesh* header = headerText.Get()) originalHeaderText = header->Text();

  if (!headerText)
    Log::Warning("UI_NumberSelection on " + Object().Name() +
                 ": Header Text component is not assigned. Text feedback will not work.");

  if (gameTextData) {
    CheckGameTextData();
  } else {
    // Not set on the pad: the content's record stands in, and is checked once it has answered.
    Ref<UI_NumberSelection> self(this);
    // The answer may arrive later, so the callback looks the pad up again. A record set through
    // SetGameTextData in the meantime wins over the loaded one, and the check runs in both cases,
    // also when loading gave null.
    StartRoutine(AssetService::LoadAsset<Quorvel::GameTextData>(
        kGameTextDataKey, [self](std::shared_ptr<const Quorvel::GameTextData> loaded) {
          UI_NumberSelection* pad = self.Get();
          if (!pad) return;
          if (loaded && !pad->gameTextData) {
            pad->gameTextData = std::move(loaded);
            pad->DebugLog("UI_NumberSelection: Loaded GameTextData via AssetService");
          }
          pad->CheckGameTextData();
        }));
  }

  for (auto& ref : *numberButtons) {
    Ref<UI_NumberButton> tile = ref;
    *tileSubscriptions += ref->OnButtonClicked->Subscribe(
        [this, tile] {
          if (UI_NumberButton* t = tile.Get()) HandleButtonPressed(*t);
        },
        Life());
  }
  if (auto* themes = themeController.Get())
    ApplyThemeDepth(themes->ActiveThemeAsset());
  else
    Log::Warning("UI_NumberSelection: ThemeController reference is not assigned.");
  SetInputBlocker(false);
  // Until this is set OnEnable returns at once, because the entry needs the tile list and
  // originalScale gathered above.
  setUp = true;
  DebugLog("UI_NumberSelection initialized with " + std::to_string(numberButtons->size()) + " number buttons");
}

// Only logs. The pad carries on without a valid record, as the feedback texts come from
// currentRound or the localized fallbacks.
void UI_NumberSelection::CheckGameTextData() const {
  if (!gameTextData)
    Log::Error("UI_NumberSelection on " + Object().Name() +
               ": GameTextData is not assigned! Please assign a GameTextData asset in the inspector.");
  else if (!gameTextData->ValidateTextData())
    Log::Warning("UI_NumberSelection on " + Object().Name() + ": GameTextData 'GameTextData' failed validation. Some "
                 "text fields may be empty.");
}

// The first entry whose theme matches decides, and only z changes: a pad at (1, 2, 0) with an
// entry of zPosition 4 ends at (1, 2, 4). Entries without a theme are passed over, and with no
// match the position stays as it was.
void UI_NumberSelection::ApplyThemeDepth(
    const std::shared_ptr<const Quorvel::Engine::Themes::WorldThemeAsset>& activeTheme) {
  if (!activeTheme) {
    Log::Warning("UI_NumberSelection: No active theme found.");
    return;
  }
  for (const auto& entry : themeZPositions) {
    if (entry.themeAsset && Quorvel::Engine::Themes::SameTheme(entry.themeAsset, activeTheme)) {
      Vec3 p = GetTransform().LocalPosition();
      p.z = entry.zPosition;
      GetTransform().SetLocalPosition(p);
      return;
    }
  }
  Log::Warning("UI_NumberSelection: No Z position data found for theme " + activeTheme->Name());
}

void UI_NumberSelection::OnEnable() {
  if (!setUp) return;
  // RequestEntry skips a pad that has already animated, so the flag is cleared to let each new
  // showing swing in again.
  buttonsHaveAnimated = false;
  SetEntryInitialState();
  RequestEntry();
}

void UI_NumberSelection::OnDisable() {
  // The blocker is a separate object, so it is switched off here rather than left active after the
  // pad is disabled.
  SetInputBlocker(false);
  StopHeaderRevert();
}

// The positions match numberButtons, so an element can be null where a tile no longer exists;
// callers have to check each one.
std::vector<UI_NumberButton*> UI_NumberSelection::GetNumberButtons() const {
  std::vector<UI_NumberButton*> out;
  for (auto& ref : *numberButtons) out.push_back(ref.Get());
  return out;
}

// Works before or after Initialize: Reset reads the prompt from the stored round, and a later call
// writes the header itself. A null round clears the stored one and leaves the header alone, as
// does an empty prompt.
void UI_NumberSelection::SetRoundData(std::shared_ptr<const Quorvel::Config::RoundData> round) {
  currentRound = std::move(round);
  if (!currentRound) return;
  std::string prompt = currentRound->selectNumberPrompt();
  if (TextMesh* header = headerText.Get(); header && !prompt.empty()) {
    header->SetText(prompt);
    Log::Info("UI_NumberSelection: Header text updated to '" + prompt + "' from SetRoundData");
  }
}

// Reset only schedules the entry, and RunEntry reads currentLevelData after introStartDelay, which
// is why the level data can be stored after Reset. The attempt limit is clamped to 1 to 3, so 0
// becomes 1 and 5 becomes 3.
void UI_NumberSelection::Initialize(int maxAttemptsValue, std::shared_ptr<const Quorvel::Config::LevelData> levelData,
                                    bool doScaleInAnimations, bool dontHideAfterCorrect) {
  Reset(doScaleInAnimations, dontHideAfterCorrect);
  currentLevelData = std::move(levelData);
  maxAttempts = std::clamp(maxAttemptsValue, 1, 3);
  numAttempts = 0;
  DebugLog("UI_NumberSelection: Initialized with max attempts " + std::to_string(maxAttemptsValue));
}

void UI_NumberSelection::Reset(bool doScaleInAnimations, bool dontHideAfterCorrect) {
  isProcessingAnswer = false;
  StopHeaderRevert();
  // While an entry is under way the flag stays set, so the RequestEntry below does not schedule a
  // second one on top of it.
  if (!isAnimatingButtonsIn) buttonsHaveAnimated = false;
  numAttempts = 0;
  DebugLog("UI_NumberSelection: Attempt counter reset to 0");
  greyedOutButtons.clear();
  Object().SetActive(true);
  if (TextMesh* header = headerText.Get()) {
    header->SetText(currentRound ? currentRound->selectNumberPrompt() : originalHeaderText);
    header->SetAlpha(1);
  }
  // Undoes greyoutNumberButton on the tiles themselves; clearing greyedOutButtons alone would
  // leave them disabled.
  for (auto& tile : *numberButtons)
    if (tile) tile->ReEnableButton();
  if (doScaleInAnimations) {
    SetEntryInitialState();
    // Nothing is brought to its final state here: the header set to full alpha above is hidden
    // again and fades in with the tiles.
    RequestEntry();
  } else if (!isAnimatingButtonsIn) {
    // The final state the entry would have reached in scale. It is skipped while an entry runs,
    // which then finishes by itself and opens the pad for presses.
    GetTransform().SetLocalScale(originalScale);
    for (auto& tile : *numberButtons)
      if (tile) tile->GetTransform().SetLocalScale(Vec3(1));
    buttonsHaveAnimated = true;
    Log::Info("UI_NumberSelection: Skipped scale-in animations - set to final state immediately");
  }
  dontHideAfterCorrectButtonPress = dontHideAfterCorrect;
  Log::Info("UI_NumberSelection: UI reset with scale-in animation");
}

// Must be followed by RequestEntry, as both callers do: isAnimatingButtonsIn blocks presses from
// here on and is cleared only when RunTileScaleIn completes. The zero tile scale is also what
// RunTileScaleIn looks at to decide whether a tile plays its sound.
void UI_NumberSelection::SetEntryInitialState() {
  for (auto& tile : *numberButtons)
    if (tile) tile->GetTransform().SetLocalScale(Vec3(0));
  if (TextMesh* header = headerText.Get()) header->SetAlpha(0);
  GetTransform().SetLocalScale(uiObjectStartScale);
  GetTransform().SetRotation(Euler(uiObjectStartRotation.x, uiObjectStartRotation.y, uiObjectStartRotation.z));
  isAnimatingButtonsIn = true;
}

void UI_NumberSelection::RequestEntry() {
  if (buttonsHaveAnimated) {
    Log::Info("UI_NumberSelection: AnimateButtonsScaleIn skipped - already animated this round");
    return;
  }
  // Marked when the entry is scheduled, not when it runs, so a second request during
  // introStartDelay is turned away too.
  buttonsHaveAnimated = true;
  Ref<UI_NumberSelection> self(this);
  Tweens::DelayedCall(Ref<SceneObject>(&Object()), introStartDelay, [self] {
    if (UI_NumberSelection* pad = self.Get()) pad->RunEntry();
  });
}

// Second stage of the entry: scale and rotation run together, and the tiles follow only once both
// are done. ComposeDecompose and Groups levels end at the other target rotation, by default 65
// around x instead of 35. Without level data a default objective value is used.
void UI_NumberSelection::RunEntry() {
  auto objective = currentLevelData ? currentLevelData->learningObjectiveType : LearningObjectiveType{};
  bool tilted = objective == LearningObjectiveType::ComposeDecompose || objective == LearningObjectiveType::Groups;
  Vec3 angles = tilted ? uiObjectTargetRotationType3 : uiObjectTargetRotation;
  Ref<UI_NumberSelection> self(this);
  Sequence swing = Tweens::MakeSequence(Ref<SceneObject>(&Object()));
  swing.Append(Tweens::Scale(Object(), originalScale, uiObjectAnimationDuration).SetEase(uiObjectScaleEase));
  swing.Join(Tweens::Rotate(Object(), angles, uiObjectAnimationDuration).SetEase(uiObjectRotationEase));
  swing.OnComplete([self] {
    if (UI_NumberSelection* pad = self.Get()) pad->RunTileScaleIn();
  });
}

void UI_NumberSelection::RunTileScaleIn() {
  SetInputBlocker(true);
  Ref<UI_NumberSelection> self(this);
  Sequence scaleIn = Tweens::MakeSequence(Ref<SceneObject>(&Object()));
  if (TextMesh* header = headerText.Get()) scaleIn.Insert(0, Tweens::TextAlpha(*header, 1, introScaleDuration * 0.8f));
  for (std::size_t i = 0; i < numberButtons->size(); ++i) {
    UI_NumberButton* tile = (*numberButtons)[i].Get();
    if (!tile) continue;  // an empty slot keeps its place in the stagger
    // Read before the tween changes the scale. A tile that was already visible grows without a
    // sound.
    bool wasHidden = tile->GetTransform().LocalScale() == Vec3(0);
    Tween grow = Tweens::Scale(tile->Object(), Vec3(1), introScaleDuration).SetEase(Ease::OutBack);
    if (wasHidden) grow.OnComplete([] { AnswerAudio::PlaySfx(AnswerAudio::ContentClip("SfxUINumberTile")); });
    scaleIn.Insert(static_cast<float>(i) * introDelayBetweenButtons, grow);
  }
  scaleIn.OnComplete([self] {
    if (UI_NumberSelection* pad = self.Get()) {
      pad->isAnimatingButtonsIn = false;
      Log::Info("UI_NumberSelection: Complete scale-in animation with UI object and buttons completed");
    }
  });
}

// Gate for real and simulated presses alike. An accepted press stamps the cooldown, punches the
// tile, speaks the number and only then raises the event, so listeners see a pad that has already
// reacted.
void UI_NumberSelection::HandleButtonPressed(UI_NumberButton& tile) {
  if (isProcessingAnswer || isAnimatingButtonsIn) return;
  double now = Time::GameTime();
  double elapsed = now - lastButtonPressTime;
  // Ignored presses do not move lastButtonPressTime, so tapping repeatedly does not extend the
  // wait. After a press at 10.0 s, one at 11.5 s is dropped and one at 12.0 s passes. The initial
  // -999 lets the first press through.
  if (elapsed < buttonPressCooldown) {
    DebugLog("UI_NumberSelection: Button press ignored - cooldown active (" + FormatFixed(elapsed, 1) + "s / 2s)");
    return;
  }
  int n = tile.buttonNumber;
  DebugLog("UI_NumberSelection: Button " + std::to_string(n) + " was pressed");
  lastButtonPressTime = now;
  if (auto* tutorial = Quorvel::Tutorial::TutorialController::Instance()) tutorial->OnUserInteraction();
  tile.PerformPunchScale(ButtonFeedbackState::Default);

  AnswerAudio::Clip clip;
  // The number itself is the index into the level's clips: 3 takes the fourth one. A number
  // outside the list, or a pad without level data, falls back to the shared counting clip.
  if (currentLevelData && n >= 0 && static_cast<std::size_t>(n) < currentLevelData->countingVoClips.size())
    clip = currentLevelData->countingVoClips[static_cast<std::size_t>(n)];
  else
    clip = AnswerAudio::ContentCountingClip(n);
  AnswerAudio::PlayVo(clip, 1.0f);

  OnButtonClicked->Raise(n);
}

// Punches the tile, then hides in steps: the other tiles shrink at once, the correct one after
// correctButtonHideDelay, the whole pad last. With the default durations OnAllButtonsHidden comes
// about 1.0 + 0.5 + 0.4 = 1.9 s after the call.
void UI_NumberSelection::ShowCorrectFeedback(int selectedNumber, const std::string& feedbackText) {
  DebugLog("UI_NumberSelection: Showing correct feedback for " + std::to_string(selectedNumber) +
           " with explicit text: '" + feedbackText + "'");
  isProcessingAnswer = true;
  // A revert still waiting from an earlier wrong answer would otherwise replace the correct text
  // with the prompt.
  StopHeaderRevert();
  ShowHeaderText(feedbackText);
  for (auto& tile : *numberButtons)
    if (tile && tile->buttonNumber == selectedNumber) {
      tile->PerformPunchScale(ButtonFeedbackState::Correct);
      break;
    }

  // Nothing is hidden in this mode, yet the event is still raised, at once and within this call,
  // so listeners waiting for it can go on.
  if (dontHideAfterCorrectButtonPress) {
    isProcessingAnswer = false;
    OnAllButtonsHidden->Raise();
    DebugLog("UI_NumberSelection: Correct answer handled without hiding UI (dontHideAfterCorrectButtonPress is true)");
    return;
  }

  Ref<UI_NumberSelection> self(this);
  Ref<SceneObject> owner(&Object());
  Ref<UI_NumberButton> correct;
  for (auto& tile : *numberButtons)
    if (tile && tile->Object().ActiveInHierarchy() && tile->buttonNumber == selectedNumber) correct = tile;

  if (!correct) {
    Log::Warning("UI_NumberSelection: No correct button found! Proceeding to hide UI display.");
    // HideUIDisplay returns early while this flag is set, and the event would then never be
    // raised.
    isProcessingAnswer = false;
    Tweens::DelayedCall(owner, correctButtonHideDelay, [self] {
      if (UI_NumberSelection* pad = self.Get())
        pad->HideUIDisplay([self] {
          if (UI_NumberSelection* p = self.Get()) p->OnAllButtonsHidden->Raise();
        });
    });
    return;
  }

  // The others shrink where they stand, so the grid keeps its layout.
  Sequence others = Tweens::MakeSequence(owner);
  // Joined tweens run side by side. By default they take 0.5 s, within the 1 s before the correct
  // tile follows, so that tile stands alone for a moment.
  for (auto& tile : *numberButtons)
    if (tile && tile != correct && tile->Object().ActiveInHierarchy())
      others.Join(Tweens::Scale(tile->Object(), Vec3(0), hideScaleDuration).SetEase(hideScaleEase));
  others.OnComplete([self] {
    if (UI_NumberSelection* pad = self.Get())
      pad->DebugLog("UI_NumberSelection: All incorrect buttons scaled to 0 (preserving grid layout)");
  });

  Tweens::DelayedCall(owner, correctButtonHideDelay, [self, correct] {
    UI_NumberSelection* pad = self.Get();
    UI_NumberButton* tile = correct.Get();
    // A tile gone or hidden by now leaves the pad as it is until the next Initialize.
    if (!pad || !tile || !tile->Object().ActiveInHierarchy()) return;
    Sequence last = Tweens::MakeSequence(Ref<SceneObject>(&pad->Object()));
    last.Append(Tweens::Scale(tile->Object(), Vec3(0), pad->hideScaleDuration).SetEase(pad->hideScaleEase));
    if (TextMesh* header = pad->headerText.Get()) last.Join(Tweens::TextAlpha(*header, 0, pad->hideScaleDuration));
    last.OnComplete([self] {
      UI_NumberSelection* p = self.Get();
      if (!p) return;
      p->DebugLog("UI_NumberSelection: All buttons hidden and header text faded out");
      // Cleared right before the call because HideUIDisplay refuses to start while an answer is
      // being processed; it sets the flag again for its own shrink.
      p->isProcessingAnswer = false;
      p->HideUIDisplay([self] {
        if (UI_NumberSelection* q = self.Get()) q->OnAllButtonsHidden->Raise();
      });
    });
  });
}

// Shrinks the pad, deactivates it and then calls onComplete. A call made while isProcessingAnswer
// is set still switches the blocker off but drops onComplete, so callers clear the flag first.
void UI_NumberSelection::HideUIDisplay(std::function<void()> onComplete) {
  SetInputBlocker(false);
  if (isProcessingAnswer) return;
  isProcessingAnswer = true;
  DebugLog("UI_NumberSelection: Starting hide UI display animation");
  Ref<UI_NumberSelection> self(this);
  Sequence shrink = Tweens::MakeSequence(Ref<SceneObject>(&Object()));
  shrink.Append(Tweens::Scale(Object(), Vec3(0), hideUIShrinkDuration).SetEase(hideUIShrinkEase));
  if (TextMesh* header = headerText.Get()) shrink.Join(Tweens::TextAlpha(*header, 0, hideUIShrinkDuration));
  shrink.OnComplete([self, onComplete = std::move(onComplete)] {
    UI_NumberSelection* pad = self.Get();
    if (!pad) return;
    pad->Object().SetActive(false);
    pad->isProcessingAnswer = false;
    // Called after the pad is inactive and the flag is cleared, so a callback that starts the next
    // question with Initialize is not undone by this hide.
    if (onComplete) onComplete();
    pad->DebugLog("UI_NumberSelection: UI display hidden with scale animation");
  });
}

// Counts the attempt, shows the text and flashes the tiles, then frees the pad for the next press
// after a short wait. Below the attempt limit the header later returns to the prompt.
void UI_NumberSelection::ShowIncorrectFeedback(const std::string& feedbackText) {
  DebugLog("UI_NumberSelection: Showing incorrect feedback with explicit text: '" + feedbackText + "'");
  isProcessingAnswer = true;
  ++numAttempts;
  DebugLog("UI_NumberSelection: Attempt number incremented to " + std::to_string(numAttempts));
  ShowHeaderText(feedbackText);
  // Greyed-out tiles are left out so they keep their disabled look instead of taking the incorrect
  // colour.
  for (auto& tile : *numberButtons)
    if (tile && tile->Object().ActiveInHierarchy() && !greyedOutButtons.contains(tile->buttonNumber))
      tile->PerformPunchScale(ButtonFeedbackState::Incorrect);

  Ref<UI_NumberSelection> self(this);
  TextMesh* header = headerText.Get();
  // Decides what releases isProcessingAnswer: a header still faded out releases it when its
  // fade-in ends, otherwise a timer does, by default 0.3 + 0.1 = 0.4 s. The timer branch also
  // covers a pad without a header, which would otherwise stay locked.
  if (header && header->Alpha() < 0.1f) {
    Tweens::TextAlpha(*header, 1, 0.2f).SetEase(Ease::OutQuad).OnComplete([self] {
      if (UI_NumberSelection* pad = self.Get()) {
        pad->isProcessingAnswer = false;
        pad->DebugLog("UI_NumberSelection: Header text fade-in completed, reset isProcessingAnswer to false");
      }
    });
  } else {
    Tweens::DelayedCall(Ref<SceneObject>(&Object()), incorrectColorDuration + 0.1f, [self] {
      if (UI_NumberSelection* pad = self.Get()) {
        pad->isProcessingAnswer = false;
        pad->DebugLog("UI_NumberSelection: Incorrect feedback animation completed");
      }
    });
  }

  // Only one revert may wait at a time; an older one would cut the new feedback short.
  StopHeaderRevert();
  std::string count = std::to_string(numAttempts) + "/" + std::to_string(maxAttempts);
  // With a limit of 3, the first and second wrong answers (1/3 and 2/3) revert to the prompt,
  // while the third (3/3) keeps its text.
  if (numAttempts < maxAttempts) {
    DebugLog("UI_NumberSelection: Attempt " + count + " - header text reverts to the prompt later");
    *headerRevertRoutine = StartRoutine(RevertHeaderText());
  } else {
    DebugLog("UI_NumberSelection: Attempt " + count + " - last attempt, the feedback text stays");
  }
}

void UI_NumberSelection::ShowIncorrectFeedback(int correctAnswer) {
  ShowIncorrectFeedback(GetIncorrectText(correctAnswer));
  HideAllButtons();
}

// The prompt is read after the wait, so a round set in the meantime supplies it. An empty prompt
// falls back to the header text found at creation, and if that is empty too the feedback stays.
Routine UI_NumberSelection::RevertHeaderText() {
  co_await WaitForSeconds(incorrectTextRevertDelay);
  std::string prompt;
  if (currentRound) prompt = currentRound->selectNumberPrompt();
  if (prompt.empty()) prompt = originalHeaderText;
  if (headerText && !prompt.empty()) {
    ShowHeaderText(prompt);
    DebugLog("UI_NumberSelection: Reverted header text back to initial prompt: '" + prompt + "'");
  }
  *headerRevertRoutine = RoutineHandle{};
}

// Can be called with no revert waiting; the handle is emptied either way.
void UI_NumberSelection::StopHeaderRevert() {
  if (headerRevertRoutine->IsRunning()) StopRoutine(*headerRevertRoutine);
  *headerRevertRoutine = RoutineHandle{};
}

// Uses the number as an index into the hierarchy-ordered tiles, so tile n has to stand at position
// n: number 4 disables the fifth tile. The number is recorded before the range check, so
// ShowIncorrectFeedback skips a tile carrying it even when no tile was disabled here. Reset
// reverses both.
void UI_NumberSelection::greyoutNumberButton(int buttonNumber) {
  if (numberButtons->empty()) return;
  greyedOutButtons.insert(buttonNumber);
  int count = static_cast<int>(numberButtons->size());
  if (buttonNumber < 0 || buttonNumber >= count) {
    if (debug)
      Log::Warning("UI_NumberSelection: Button number " + std::to_string(buttonNumber) +
                   " is out of range (array length: " + std::to_string(count) + ")");
    return;
  }
  UI_NumberButton* tile = (*numberButtons)[static_cast<std::size_t>(buttonNumber)].Get();
  if (!tile) {
    if (debug) Log::Warning("UI_NumberSelection: Button at index " + std::to_string(buttonNumber) + " is null");
    return;
  }
  tile->SetColliderEnabled(false);
  tile->TriggerDisabledAnimation();
}

void UI_NumberSelection::ShowHeaderText(const std::string& message) {
  TextMesh* header = headerText.Get();
  if (!header) {
    Log::Warning("UI_NumberSelection: Header text component is not assigned!");
    return;
  }
  header->SetText(message);
  header->Object().SetActive(true);
  // A header that is nearly invisible fades in; one at 0.1 or above jumps to full alpha, which
  // avoids a visible dip when only the text changes.
  if (header->Alpha() < 0.1f) {
    Tweens::TextAlpha(*header, 1, 0.3f).SetEase(Ease::OutQuad);
    DebugLog("UI_NumberSelection: Header text updated to '" + message + "' and faded in");
  } else {
    header->SetAlpha(1);
    DebugLog("UI_NumberSelection: Header text updated to '" + message + "' (already visible)");
  }
}

// Takes the first tile with this number through the same gate as a real press, so it is ignored
// during the entry, feedback or cooldown.
void UI_NumberSelection::SimulateButtonPress(int number) {
  for (auto& tile : *numberButtons)
    if (tile && tile->buttonNumber == number) {
      HandleButtonPressed(*tile);
      return;
    }
  Log::Warning("UI_NumberSelection: No button found with number " + std::to_string(number));
}

// Accepts null and runs no validation; CheckGameTextData is called only from the set-up in
// OnCreate.
void UI_NumberSelection::SetGameTextData(std::shared_ptr<const Quorvel::GameTextData> data) {
  gameTextData = std::move(data);
  Log::Info(std::string("UI_NumberSelection: GameTextData set to '") + (gameTextData ? "GameTextData" : "null") + "'");
}

// Goes to the local origin, so a depth set by ApplyThemeDepth is gone afterwards. The rotation is
// not touched.
void UI_NumberSelection::ResetTransform() {
  GetTransform().SetLocalPosition(Vec3(0));
  GetTransform().SetLocalScale(originalScale);
  Log::Info("UI_NumberSelection: Transform reset to original state");
}

std::string UI_NumberSelection::GetCorrectText() const {
  if (currentRound) return currentRound->correctAnswerText();
  Log::Error("UI_NumberSelection: RoundData not assigned! Please set round data.");
  return Quorvel::LocalizedText::Get("text_correct", "CORRECT!");
}

// Chooses by numAttempts as it stands at the call. With a limit of 3, a count of 1 gives the
// try-again text, 2 the not-right text, and 3 the answer text with the number filled in. A
// negative correctAnswer means the answer is never revealed, whatever the count.
std::string UI_NumberSelection::GetIncorrectText(int correctAnswer) const {
  Log::Info("UI_NumberSelection: GetIncorrectText called - numAttempts: " + std::to_string(numAttempts) +
            ", currentRound: " + (currentRound ? "set" : "null"));
  bool answerTime = correctAnswer >= 0 && numAttempts >= maxAttempts;
  std::string answer = std::to_string(correctAnswer);
  if (currentRound) {
    Log::Info("UI_NumberSelection: Using RoundData - attempt " + std::to_string(numAttempts) + "/" +
              std::to_string(maxAttempts) + ", isLastAttempt: " + ToText(numAttempts >= maxAttempts));
    if (!answerTime)
      return numAttempts == 1 ? currentRound->incorrectAnswerTextTryAgain() : currentRound->incorrectAnswerTextNotRight();
    return ui::FillAnswerText(currentRound->incorrectAnswerTextAnswer(), answer);
  }
  Log::Warning("UI_NumberSelection: No GameTextData available, using fallback text for attempt " +
               std::to_string(numAttempts) + "/" + std::to_string(maxAttempts));
  if (!answerTime)
    return numAttempts == 1 ? Quorvel::LocalizedText::Get("text_try_again", "Wrong Answer! Try Again!")
                            : Quorvel::LocalizedText::Get("text_not_right", "That's not quite right. Try again!");
  return ui::FillAnswerText(Quorvel::LocalizedText::Get("text_answer_is", "The answer is {0}"), answer);
}

// Shrinks the active tiles and fades the header but, unlike HideUIDisplay, leaves the pad object
// active and isProcessingAnswer untouched. The tiles stay at scale zero until Reset or a new entry
// grows them again.
void UI_NumberSelection::HideAllButtons() {
  Ref<UI_NumberSelection> self(this);
  Sequence hide = Tweens::MakeSequence(Ref<SceneObject>(&Object()));
  for (auto& tile : *numberButtons)
    if (tile && tile->Object().ActiveInHierarchy())
      hide.Join(Tweens::Scale(tile->Object(), Vec3(0), hideScaleDuration).SetEase(hideScaleEase));
  if (TextMesh* header = headerText.Get()) hide.Join(Tweens::TextAlpha(*header, 0, hideScaleDuration));
  hide.OnComplete([self] {
    if (UI_NumberSelection* pad = self.Get()) {
      pad->OnAllButtonsHidden->Raise();
      pad->DebugLog("UI_NumberSelection: All buttons hidden and header text faded out");
    }
  });
}

// Lets themeZPositions be read from JSON, with the shared theme record reader filling the entry
// and storing its number in zPosition. The specialization has to stand before Register, which uses
// that field.
template <>
struct platform::FieldCodec<UI_NumberSelection::ThemeZPositionData> {
  static bool Read(const nlohmann::json& v, UI_NumberSelection::ThemeZPositionData& out, FieldReader& r,
                   std::string& error) {
    return ThemeRecordField::Read(v, out, "zPosition", &UI_NumberSelection::ThemeZPositionData::zPosition, r, error);
  }
};

// The strings are the keys under which stored data reaches the members, so renaming one breaks its
// link to existing data. gameTextData and currentRound are not registered; they arrive through
// their setters or, for the text record, the load in OnCreate.
void UI_NumberSelection::Register() {
  platform::ComponentRegistry::Instance()
      .Register<UI_NumberSelection>("UI_NumberSelection")
      .Field("headerText", &UI_NumberSelection::headerText)
      .Field("hideScaleDuration", &UI_NumberSelection::hideScaleDuration)
      .Field("incorrectColorDuration", &UI_NumberSelection::incorrectColorDuration)
      .Field("correctButtonHideDelay", &UI_NumberSelection::correctButtonHideDelay)
      .Field("hideScaleEase", &UI_NumberSelection::hideScaleEase)
      .Field("hideUIShrinkDuration", &UI_NumberSelection::hideUIShrinkDuration)
      .Field("hideUIShrinkEase", &UI_NumberSelection::hideUIShrinkEase)
      .Field("introStartDelay", &UI_NumberSelection::introStartDelay)
      .Field("introScaleDuration", &UI_NumberSelection::introScaleDuration)
      .Field("introDelayBetweenButtons", &UI_NumberSelection::introDelayBetweenButtons)
      .Field("uiObjectStartScale", &UI_NumberSelection::uiObjectStartScale)
      .Field("uiObjectStartRotation", &UI_NumberSelection::uiObjectStartRotation)
      .Field("uiObjectTargetRotation", &UI_NumberSelection::uiObjectTargetRotation)
      .Field("uiObjectTargetRotationType3", &UI_NumberSelection::uiObjectTargetRotationType3)
      .Field("uiObjectAnimationDuration", &UI_NumberSelection::uiObjectAnimationDuration)
      .Field("uiObjectScaleEase", &UI_NumberSelection::uiObjectScaleEase)
      .Field("uiObjectRotationEase", &UI_NumberSelection::uiObjectRotationEase)
      .Field("themeController", &UI_NumberSelection::themeController)
      .Field("themeZPositions", &UI_NumberSelection::themeZPositions)
      .Field("inputBlocker", &UI_NumberSelection::inputBlocker)
      .Field("incorrectTextRevertDelay", &UI_NumberSelection::incorrectTextRevertDelay)
      .Field("debug", &UI_NumberSelection::debug);
}
