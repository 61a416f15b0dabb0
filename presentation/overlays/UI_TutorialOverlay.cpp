/*
 * Runs two linked displays, a text popup and a help button, and keeps one animation handle for
 * each. BeginRound stores the level and round and hides both; when a popup's sequence completes,
 * its callback can bring the button in. A click goes the other way: it hides the button, picks
 * text and voice from the current game state and runs a popup that ends by showing the button
 * again. Starting an animation on either display first kills the one in its handle, so two never
 * drive the same scale or alpha. Round data must be set before objective or help popups have
 * anything to show.
 */
#include "presentation/overlays/UI_TutorialOverlay.h"

#include <utility>

#include "core/config/LevelEnums.h"
#include "core/content/AddressableContent.h"
#include "core/content/AssetService.h"
#include "core/input/PlayerInputController.h"
#include "core/modes/CountingPhaseState.h"
#include "platform/anim/Animator.h"
#include "platform/anim/Tweens.h"
#include "platform/ui/UiTweens.h"
#include "platform/base/Log.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "platform/ui/Button.h"
#include "platform/ui/FadeGroup.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text2D.h"
#include "presentation/audio/AudioManager.h"
#include "presentation/tutorial/TutorialController.h"

using platform::Log;
using Quorvel::Config::AudioClipPtr;

void UI_TutorialOverlay::OnCreate() {
  // Both start hidden, so neither appears until a round brings it in.
  SetPopupVisible(false, false);
  SetHelpVisible(false, true);
  if (auto* button = helpButton.Get())
    *helpClick = button->AddListener([this] { OnHelpClicked(); }, Life());
}

// Not on waking: a scene dropped by an activity stop before its first frame starts no load.
void UI_TutorialOverlay::OnStart() {
  if (!gameTextData) LoadGameTextData();
}

void UI_TutorialOverlay::OnDestroy() {
  helpClick->Release();
  // The callbacks of the sequence and the fade capture this, so both must be stopped before the
  // object goes away.
  popupSequence->Kill();
  helpFadeTween->Kill();
}

void UI_TutorialOverlay::LoadGameTextData() {
  platform::Ref<UI_TutorialOverlay> self(this);
  StartRoutine(AssetService::LoadAsset<Quorvel::GameTextData>(
      kGameTextDataKey, [self](std::shared_ptr<const Quorvel::GameTextData> loaded) {
        // A failed load changes nothing, and data assigned while the load was running is not
        // overwritten.
        if (auto* overlay = self.Get(); overlay && loaded && !overlay->gameTextData)
          overlay->gameTextData = std::move(loaded);
      }));
}

void UI_TutorialOverlay::BeginRound(LevelPtr level, RoundPtr round) {
  *currentLevel = std::move(level);
  *currentRound = std::move(round);
  // The popup is stopped first because its completion is what fades the button in; hiding the
  // button last leaves it hidden.
  SetPopupVisible(false, false);
  SetHelpVisible(false, true);
}

void UI_TutorialOverlay::ShowObjectivePopupAfterDelay(float delaySeconds) {
  const RoundPtr& round = *currentRound;
  if (!round) return;
  ShowPopup(round->objectiveDescription, delaySeconds, true, false, nullptr);
}

void UI_TutorialOverlay::SetPopupVisible(bool visible, bool /*instant: always at once*/) {
  popupSequence->Kill();
  // Hides by scale and alpha and leaves the window object's active state alone; ShowPopup switches
  // that on and EndPopup switches it off.
  if (auto* window = textWindow.Get()) window->Object().GetTransform().SetLocalScale(platform::Vec3(visible ? 1.0f : 0.0f));
  if (auto* group = textWindowGroup.Get()) group->SetAlpha(visible ? 1.0f : 0.0f);
}

void UI_TutorialOverlay::ShowPopup(const std::string& message, float delay, bool fadeInHelpAfter, bool playVo,
                                   AudioClipPtr voClip) {
  auto* window = textWindow.Get();
  auto* group = textWindowGroup.Get();
  auto* label = textLabel.Get();
  // Checked before anything is touched, so a call that cannot be carried out leaves a running
  // popup undisturbed.
  if (!window || !group || !label) {
    Log::Warning("UI_TutorialOverlay: Missing UI references; cannot show popup.");
    return;
  }
  popupSequence->Kill();
  label->SetText(message);
  platform::SceneObject& windowObject = window->Object();
  // Scale and alpha go to 0 before the window is activated; otherwise the new text could flash at
  // full size during the delay.
  windowObject.GetTransform().SetLocalScale(platform::Vec3(0.0f));
  group->SetAlpha(0);
  windowObject.SetActive(true);

  platform::Sequence sequence = platform::Tweens::MakeSequence(&Object());
  if (delay > 0) sequence.AppendInterval(delay);
  // Placed after the delay so that the voice starts together with the pop-in. The clip is captured
  // by value because the parameter is gone by the time the callback runs.
  if (playVo && voClip)
    sequence.AppendCallback([voClip] {
      if (auto* audio = AudioManager::Instance()) audio->PlayVo(voClip, 1.0f);
    });
  // Append starts a new step and Join runs alongside it, so a step lasts as long as its longer
  // tween. With the default timings and no delay that is 0.35 in, 2 of linger and 0.25 out, 2.6
  // seconds in all.
  sequence.Append(platform::Tweens::Scale(windowObject, 1.0f, popupScaleInDuration).SetEase(popupScaleInEase));
  sequence.Join(platform::Tweens::FadeAlpha(*group, 1, popupFadeInDuration));
  if (popupLingerSeconds > 0) sequence.AppendInterval(popupLingerSeconds);
  sequence.Append(platform::Tweens::Scale(windowObject, 0.0f, popupScaleOutDuration).SetEase(popupScaleOutEase));
  sequence.Join(platform::Tweens::FadeAlpha(*group, 0, popupFadeOutDuration));
  // The help button waits for this callback, so it comes in only after the pop-out has finished.
  sequence.OnComplete([this, fadeInHelpAfter] { EndPopup(fadeInHelpAfter); });
  *popupSequence = sequence;
}

void UI_TutorialOverlay::EndPopup(bool fadeInHelpAfter) {
  if (auto* window = textWindow.Get()) window->Object().SetActive(false);
  if (fadeInHelpAfter) SetHelpVisible(true, false);
}

void UI_TutorialOverlay::SetHelpVisible(bool visible, bool instant) {
  auto* group = helpButtonGroup.Get();
  if (!group) return;
  helpFadeTween->Kill();
  // Input switches at once and not at the end of the fade: a button fading out takes no second
  // click, and one fading in can already be pressed.
  group->interactable = visible;
  group->blocksRaycasts = visible;
  float target = visible ? 1.0f : 0.0f;
  if (instant) {
    // A fade of no length: the end value and its trigger now.
    group->SetAlpha(target);
    // Only showing fires the trigger; hiding has none of its own.
    if (visible) FireHelpTrigger("helpButtonAppear");
    return;
  }
  platform::Tween fade = platform::Tweens::FadeAlpha(*group, target, visible ? helpFadeInDuration : helpFadeOutDuration);
  // The appear trigger waits until the button has reached full alpha.
  if (visible) fade.OnComplete([this] { FireHelpTrigger("helpButtonAppear"); });
  *helpFadeTween = fade;
}

void UI_TutorialOverlay::FireHelpTrigger(const char* trigger) {
  if (auto* animator = helpButtonAnimator.Get()) animator->SetTrigger(trigger);
}

void UI_TutorialOverlay::OnHelpButtonIdle() { FireHelpTrigger("helpButtonIdle"); }

void UI_TutorialOverlay::OnHelpButtonCallAttention() { FireHelpTrigger("callToAttention"); }

void UI_TutorialOverlay::OnHelpClicked() {
  // Reported before the round check, so the tutorial hears of the click even when there is no help
  // to show.
  if (auto* tutorial = Quorvel::Tutorial::TutorialController::Instance()) tutorial->OnUserInteraction();
  SetHelpVisible(false, false);
  OnHelpButtonIdle();
  // ChooseHelpContent dereferences the round, so this test has to come before the call.
  if (!*currentRound) return;
  HelpContent help = ChooseHelpContent();
  // Read before the call below moves the voice out; the order in which arguments are evaluated
  // would not guarantee that there.
  bool hasVoice = help.voice != nullptr;
  ShowPopup(help.text, 0, true, hasVoice, std::move(help.voice));
}

// The first match wins: the counting phase, then number selection, then the equation panel, then
// the plain objective. If the number selection and the equation panel were both active, the number
// prompt would be shown. The caller must have checked that a round is set.
UI_TutorialOverlay::HelpContent UI_TutorialOverlay::ChooseHelpContent() const {
  using Quorvel::Config::LearningObjectiveType;
  const auto& round = **currentRound;
  const LevelPtr& level = *currentLevel;
  // A round may have come without a level, in which case the counting help is passed over.
  if (level && level->learningObjectiveType == LearningObjectiveType::Counting &&
      CountingPhaseState::IsActive()) {
    // The level's own clip comes first and the shared audio content is the fallback. If neither
    // has one the voice stays null, and the popup shows its text silently.
    AudioClipPtr voice = level->countingPhaseTutorialVo;
    if (!voice)
      if (auto content = Quorvel::Content::AddressableContent::Audio) voice = content->CountingPhaseTutorialVo();
    return {round.countingPhaseTutorialText(), voice};
  }
  auto* world = GetWorld();
  // Without a world or an input controller both tests below fail, and the help falls through to
  // the objective.
  auto* input = world ? world->FindFirst<Quorvel::Engine::UI::PlayerInputController>() : nullptr;
  if (input && input->IsNumberSelectionActive()) return {round.selectNumberPrompt(), round.tapCorrectVo};
  if (input && input->IsEquationPanelActive()) return {round.selectNumberEquationPrompt(), round.solveEquationVo};
  return {round.objectiveDescription, round.introVoClip};
}

// Registers the scene references, durations and eases. The current round and the running
// animations are left out, being state that builds up during play.
void UI_TutorialOverlay::Register() {
  using T = UI_TutorialOverlay;
  platform::ComponentRegistry::Instance()
      .Register<T>("UI_TutorialOverlay")
      .Field("textWindow", &T::textWindow)
      .Field("textWindowGroup", &T::textWindowGroup)
      .Field("textLabel", &T::textLabel)
      .Field("helpButton", &T::helpButton)
      .Field("helpButtonGroup", &T::helpButtonGroup)
      .Field("helpButtonAnimator", &T::helpButtonAnimator)
      .Field("popupScaleInDuration", &T::popupScaleInDuration)
      .Field("popupFadeInDuration", &T::popupFadeInDuration)
      .Field("popupScaleInEase", &T::popupScaleInEase)
      .Field("popupLingerSeconds", &T::popupLingerSeconds)
      .Field("popupScaleOutDuration", &T::popupScaleOutDuration)
      .Field("popupFadeOutDuration", &T::popupFadeOutDuration)
      .Field("popupScaleOutEase", &T::popupScaleOutEase)
      .Field("helpFadeInDuration", &T::helpFadeInDuration)
      .Field("helpFadeOutDuration", &T::helpFadeOutDuration);
}
