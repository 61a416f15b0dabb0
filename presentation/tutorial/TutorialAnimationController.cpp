/*
 * Drives the tutorial's visuals with tweens: an arrow that bobs, a background panel that opens
 * from flat and a preview copy that pulses. Initialize must come first, because without settings
 * the show and pulse calls leave the scene unchanged. Arrow changes normally run as routines on
 * the runner component, while the panel and the preview are changed directly. The bob and the
 * pulse loop without end, so the hide and stop paths have to kill them explicitly.
 */
#include "presentation/tutorial/TutorialAnimationController.h"

#include <fmt/format.h>

#include "platform/anim/Tweens.h"
#include "platform/base/Log.h"
#include "platform/base/TextForms.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"

using namespace platform;

namespace Quorvel::Tutorial {

void TutorialAnimationController::Register() {
  ComponentRegistry::Instance()
      .Register<TutorialAnimationController>("TutorialAnimationController")
      .Field("arrowObject", &TutorialAnimationController::arrowObject)
      .Field("tutorialBackgroundPanel", &TutorialAnimationController::tutorialBackgroundPanel)
      .Field("debugMode", &TutorialAnimationController::debugMode);
}

void TutorialAnimationController::Debug(const std::string& message) const {
  // The caller has built the message before this check, so its formatting cost is paid even when
  // debugMode is off.
  if (debugMode) Log::Info("[TutorialAnimationController] " + message);
}

void TutorialAnimationController::OnDestroy() { StopAllAnimations(); }

// May be called repeatedly: it replaces the settings and references but leaves the stored arrow
// position and the current preview as they are. Null settings switch debug output off.
void TutorialAnimationController::Initialize(std::shared_ptr<const TutorialConfig> settings, Component* runner,
                                             SceneObject* arrow, SceneObject* backgroundPanel) {
  config = std::move(settings);
  coroutineRunner = Ref<Component>(runner);
  arrowObject = Ref<SceneObject>(arrow);
  tutorialBackgroundPanel = Ref<SceneObject>(backgroundPanel);
  debugMode = config && config->debugMode;
}

void TutorialAnimationController::ShowArrow() {
  if (!arrowObject) {
    Debug("ShowArrow() - arrowObject is null");
    return;
  }
  // The routine gets a Ref rather than a plain this, so it can test whether the component still
  // exists. Without a live runner the arrow stays as it is.
  if (Component* runner = coroutineRunner.Get())
    runner->StartRoutine(AnimateArrow(Ref<TutorialAnimationController>(this)));
}

// Runs to its end inside the start: it has no waits.
Routine TutorialAnimationController::AnimateArrow(Ref<TutorialAnimationController> self) {
  if (!self) co_return;
  self->Debug("AnimateArrow() started");
  SceneObject* arrow = self->arrowObject.Get();
  if (!arrow || !self->config) {
    self->Debug("AnimateArrow() - arrowObject or config is null");
    co_return;
  }
  // Killed before the position is read or reset; a bob still running would go on writing Y over
  // the value set below.
  Tweens::KillAll(*arrow);
  Transform& t = arrow->GetTransform();
  // Stored on the first showing only. The arrow can be stopped in the middle of a bob, and reading
  // its position again then would make the rest point drift.
  if (!self->hasStoredOriginalPosition) {
    self->originalArrowLocalPosition = t.LocalPosition();
    self->hasStoredOriginalPosition = true;
    self->Debug("AnimateArrow() - First time showing arrow, stored original local position: " +
                ToText(self->originalArrowLocalPosition));
  } else {
    t.SetLocalPosition(self->originalArrowLocalPosition);
    self->Debug("AnimateArrow() - Reset arrow to original local position: " + ToText(self->originalArrowLocalPosition));
  }
  arrow->SetActive(true);
  self->Debug("AnimateArrow() - Arrow enabled");
  const TutorialConfig& c = *self->config;
  float originalY = self->originalArrowLocalPosition.y;
  // With a rest Y of 2 and a height of 0.5 the target is 1.5. The yoyo loop then moves between 2
  // and 1.5, so the arrow dips below its rest point and does not rise above it.
  float targetY = originalY - c.arrowOscillationHeight;
  self->Debug(fmt::format("AnimateArrow() - Starting oscillation: originalY={}, targetY={}, height={}, duration={}, ease={}",
                          FormatShortest(originalY), FormatShortest(targetY), FormatShortest(c.arrowOscillationHeight),
                          FormatShortest(c.arrowOscillationDuration), EaseName(c.arrowEaseType)));
  Tweens::LocalMoveY(*arrow, targetY, c.arrowOscillationDuration)
      .SetEase(c.arrowEaseType)
      .SetLoops(-1, LoopType::Yoyo);
  self->Debug("AnimateArrow() - Oscillation started");
}

void TutorialAnimationController::HideArrow() {
  SceneObject* arrow = arrowObject.Get();
  if (!arrow) return;
  Component* runner = coroutineRunner.Get();
  // An inactive runner is not asked to start a routine; the arrow is hidden directly instead. That
  // path skips the position reset, which the next AnimateArrow makes up for.
  if (runner && runner->Object().ActiveInHierarchy())
    runner->StartRoutine(HideArrowRoutine(Ref<TutorialAnimationController>(this)));
  else
    HideArrowAt(*arrow, false);
}

Routine TutorialAnimationController::HideArrowRoutine(Ref<TutorialAnimationController> self) {
  if (!self) co_return;
  if (SceneObject* arrow = self->arrowObject.Get()) {
    self->Debug("HideArrow() - Stopping animations and disabling arrow");
    self->HideArrowAt(*arrow, true);
  }
}

void TutorialAnimationController::HideArrowAt(SceneObject& arrow, bool resetPosition) {
  Tweens::KillAll(arrow);
  // Without a stored position the arrow has not been shown yet, so there is nothing to restore.
  if (resetPosition && hasStoredOriginalPosition) {
    arrow.GetTransform().SetLocalPosition(originalArrowLocalPosition);
    Debug("HideArrow() - Reset arrow to original local position: " + ToText(originalArrowLocalPosition));
  }
  arrow.SetActive(false);
}

void TutorialAnimationController::ShowBackgroundPanel() {
  SceneObject* panel = tutorialBackgroundPanel.Get();
  if (!panel || !config) return;
  Debug("ShowBackgroundPanel() - Scaling in background panel");
  panel->SetActive(true);
  // Flat in Y but full size in X and Z, so the tween to 1 opens the panel along one axis only.
  panel->GetTransform().SetLocalScale(Vec3(1, 0, 1));
  Tweens::Scale(*panel, Vec3(1), config->backgroundScaleInDuration).SetEase(config->backgroundScaleInEase);
}

void TutorialAnimationController::HideBackgroundPanel() {
  SceneObject* panel = tutorialBackgroundPanel.Get();
  if (!panel) return;
  Debug("HideBackgroundPanel() - Hiding background panel");
  // A scale-in still under way would otherwise overwrite the zero scale set next.
  Tweens::KillAll(*panel);
  panel->GetTransform().SetLocalScale(Vec3(0));
  panel->SetActive(false);
}

void TutorialAnimationController::StartPreviewPulseAnimation(SceneObject* preview) {
  if (!preview || !config) return;
  currentPreviewObject = Ref<SceneObject>(preview);
  Vec3 scale = preview->GetTransform().LocalScale();
  // Each leg takes half of pulseDuration. With scale 1, intensity 0.15 and duration 1.2 the
  // preview grows to 1.15 in 0.6 s and returns in another 0.6 s.
  Tweens::Scale(*preview, scale * (1.0f + config->pulseIntensity), config->pulseDuration / 2)
      .SetEase(Ease::InOutSine)
      .SetLoops(-1, LoopType::Yoyo);
}

void TutorialAnimationController::StopPreviewPulseAnimation(SceneObject* preview) {
  if (!preview) return;
  Tweens::KillAll(*preview);
  // Stopping some other object must not drop the reference to the preview that is still pulsing.
  if (currentPreviewObject.Get() == preview) currentPreviewObject.Reset();
}

// Stops motion only: the objects keep the position, scale and active state they had at that
// moment.
void TutorialAnimationController::StopAllAnimations() {
  for (SceneObject* o : {arrowObject.Get(), tutorialBackgroundPanel.Get(), currentPreviewObject.Get()})
    if (o) Tweens::KillAll(*o);
  currentPreviewObject.Reset();
}

void TutorialAnimationController::KillObjectAnimations(SceneObject* target) {
  if (target) Tweens::KillAll(*target);
}

}  // namespace Quorvel::Tutorial
