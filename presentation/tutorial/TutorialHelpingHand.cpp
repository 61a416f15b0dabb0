/*
 * Animates a hand that demonstrates a gesture: an endlessly repeated drag between two points, or a
 * fade-in with a punch that leads into continuous rocking for a tap. Each show method kills the
 * running animation, puts the hand at its start with zero alpha, activates the object and stores
 * the new sequence, so one gesture plays at a time. Hide fades out before deactivating, while
 * StopAndHide deactivates at once. Settings must arrive through SetConfig first; without them a
 * show call changes the state but animates nothing. Callbacks hold a Ref to the hand and test it,
 * since the hand may be gone when they run.
 */
#include "presentation/tutorial/TutorialHelpingHand.h"

#include "platform/anim/Tweens.h"
#include "platform/base/Log.h"
#include "platform/base/TextForms.h"
#include "platform/render/Renderer.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"

using namespace platform;

namespace Quorvel::Tutorial {

namespace {

Routine SwitchOffAfter(Ref<SceneObject> vfx, double seconds) {
  co_await WaitForSeconds(seconds);
  // The Ref is resolved after the wait, not before, because the effect object may have been
  // destroyed in the meantime.
  if (SceneObject* o = vfx.Get()) o->SetActive(false);
}

}  // namespace

void TutorialHelpingHand::Register() {
  ComponentRegistry::Instance()
      .Register<TutorialHelpingHand>("TutorialHelpingHand")
      .Field("handVisual", &TutorialHelpingHand::handVisual)
      .Field("tapVFX", &TutorialHelpingHand::tapVFX)
      .Field("handTransform", &TutorialHelpingHand::handTransform)
      .Field("handRenderer", &TutorialHelpingHand::handRenderer)
      .Method("TriggerTapVFX", &TutorialHelpingHand::TriggerTapVFX);
}

// Stays silent until settings have been given, so messages logged before SetConfig are dropped.
void TutorialHelpingHand::Debug(const std::string& message) const {
  if (config && config->debugMode) Log::Info("[TutorialHelpingHand] " + message);
}

void TutorialHelpingHand::OnCreate() {
  if (!handTransform) handTransform = Ref<SceneObject>(&Object());
  if (!handRenderer) {
    handRenderer = Ref<Renderer>(Object().GetComponentInChildren<Renderer>(true));
    if (handRenderer) Debug("Auto-found hand renderer: " + handRenderer->Object().Name());
  }
  ShareHandMaterial();
  // Starts fully transparent, so the first fade-in has something to fade from.
  SetMaterialAlpha(0);
}

// Fades write to one material, that of handRenderer. Other renderers below this object whose
// shared material has the same name are pointed at it too, otherwise they would keep their alpha
// while the main part fades. An unnamed material is skipped, as an empty name would match
// unrelated parts.
void TutorialHelpingHand::ShareHandMaterial() {
  Renderer* main = handRenderer.Get();
  std::shared_ptr<Material> shared = main ? main->SharedMaterial() : nullptr;
  if (!shared || shared->Name().empty()) return;
  std::shared_ptr<Material> own = main->GetMaterial();
  for (Renderer* part : Object().GetComponentsInChildren<Renderer>(true))
    if (part != main && part->SharedMaterial() && part->SharedMaterial()->Name() == shared->Name())
      part->SetMaterial(own);
}

void TutorialHelpingHand::OnStart() {
  if (SceneObject* vfx = tapVFX.Get()) vfx->SetActive(false);
}

void TutorialHelpingHand::OnDestroy() { StopCurrentAnimation(); }

void TutorialHelpingHand::SetConfig(std::shared_ptr<const TutorialConfig> settings) { config = std::move(settings); }

// Falls back to the hand's own object when handTransform is unset or gone, so callers can use the
// reference without a check.
SceneObject& TutorialHelpingHand::Mover() const {
  SceneObject* mover = handTransform.Get();
  return mover ? *mover : Object();
}

// Null without a renderer or a material; the show methods and Hide use this to decide whether a
// fade is possible.
Material* TutorialHelpingHand::HandMaterial() const {
  Renderer* renderer = handRenderer.Get();
  return renderer ? renderer->GetMaterial().get() : nullptr;
}

float TutorialHelpingHand::MaterialAlpha() const {
  Material* material = HandMaterial();
  return material ? material->GetColor().a : 0.0f;
}

void TutorialHelpingHand::SetMaterialAlpha(float alpha) {
  if (!handRenderer) {
    Debug("SetMaterialAlpha() - handRenderer is null! Please assign Hand Renderer in inspector.");
    return;
  }
  Material* material = HandMaterial();
  if (!material) {
    Debug("SetMaterialAlpha() - handRenderer.material is null!");
    return;
  }
  // Reads the colour back and replaces alpha alone, which keeps the tint.
  Color c = material->GetColor();
  c.a = alpha;
  material->SetColor(c);
}

// The fade belongs to the hand's object and writes through the renderer's handle, so it stops
// with the hand and does nothing once the renderer is gone.
Tween TutorialHelpingHand::FadeTo(float alpha, float duration) {
  Ref<TutorialHelpingHand> self(this);
  // The start value comes from the getter, not from the caller: hiding the hand halfway through a
  // fade-in, at alpha 0.4, fades from 0.4 to 0.
  return Tweens::ToFloat(
      Ref<SceneObject>(&Object()), [self] { return self ? self->MaterialAlpha() : 0.0f; },
      [self](float a) {
        if (self) self->SetMaterialAlpha(a);
      },
      alpha, duration);
}

void TutorialHelpingHand::ShowDragGuidance(Vec3 source, Vec3 target) { StartDragLoop(source, target, false); }

void TutorialHelpingHand::ShowReverseDragGuidance(Vec3 source, Vec3 target) { StartDragLoop(source, target, true); }

// Serves both directions. The flag affects only the state and the log texts; the caller sets the
// direction by the order of the points.
void TutorialHelpingHand::StartDragLoop(Vec3 source, Vec3 target, bool reverse) {
  const std::string kind = reverse ? "reverse drag" : "drag";
  // Only the start is lifted; the target is used exactly as given.
  sourcePosition = source + Vec3(0, kSourceLift, 0);
  targetPosition = target;
  Debug((reverse ? "Showing reverse drag guidance from " : "Showing looping drag guidance from ") + ToText(source) +
        " to " + ToText(target));
  // Must come before the transform is reset, or the old move tween could overwrite the new start
  // position.
  StopCurrentAnimation();
  currentState = reverse ? HandAnimationState::ReverseDragGuidance : HandAnimationState::DragGuidance;
  SceneObject& mover = Mover();
  if (config) mover.GetTransform().SetRotation(Euler(config->dragRotation));
  Debug("Starting looping " + kind + " animation with tween sequence");
  if (!HandMaterial() || !config) {
    Debug("Cannot start " + kind + " animation - handRenderer or material is null");
    return;
  }
  mover.GetTransform().SetPosition(sourcePosition);
  mover.GetTransform().SetLocalScale(Vec3(1));
  // Alpha is cleared before activation because a killed animation may have left the hand partly
  // visible.
  SetMaterialAlpha(0);
  SetVisibility(true);

  Ref<TutorialHelpingHand> self(this);
  Ref<SceneObject> moverRef(&mover);
  Sequence loop = Tweens::MakeSequence(Ref<SceneObject>(&Object()));
  // One lap is fade in, move, fade out, pause. With 0.5 s fades, a 1 s move and a 1 s pause it
  // lasts 3 s, the last second of it invisible.
  loop.Append(FadeTo(1, config->dragFadeInDuration))
      .Append(Tweens::Move(mover, targetPosition, config->dragMoveDuration).SetEase(config->dragMoveEase))
      .Append(FadeTo(0, config->dragFadeOutDuration))
      .AppendInterval(config->dragPauseDuration)
      .AppendCallback([self, moverRef] {
        // The jump back to the start happens while alpha is 0, so the child doesn't see it.
        SceneObject* m = moverRef.Get();
        if (!self || !m) return;
        m->GetTransform().SetPosition(self->sourcePosition);
        m->GetTransform().SetLocalScale(Vec3(1));
      });
  loop.SetLoops(-1, LoopType::Restart);
  loop.OnStepComplete([self, reverse] {
    if (self) self->Debug(reverse ? "Reverse drag animation step completed" : "Animation step completed");
  });
  *currentAnimation = loop;
}

void TutorialHelpingHand::ShowTapGuidance(Vec3 tapPosition) {
  sourcePosition = tapPosition + Vec3(0, kSourceLift, 0);
  Debug("Showing tap guidance at " + ToText(tapPosition));
  StopCurrentAnimation();
  currentState = HandAnimationState::TapGuidance;
  Debug("Starting simple tap animation with punch scale and rotation oscillation");
  if (!HandMaterial() || !config) {
    Debug("Cannot start tap animation - handRenderer or material is null");
    return;
  }
  SceneObject& mover = Mover();
  mover.GetTransform().SetPosition(sourcePosition);
  mover.GetTransform().SetLocalScale(Vec3(1));
  // The visual is optional; without it the tap guidance is just the fade-in, with no punch or
  // rocking.
  SceneObject* visual = handVisual.Get();
  if (visual) {
    visual->GetTransform().SetLocalPosition(config->tapPositionOffset);
    visual->GetTransform().SetRotation(Euler(config->tapRotation));
    visual->GetTransform().SetLocalScale(Vec3(1));
  }
  SetMaterialAlpha(0);
  SetVisibility(true);

  Ref<TutorialHelpingHand> self(this);
  Sequence tap = Tweens::MakeSequence(Ref<SceneObject>(&Object()));
  tap.Append(FadeTo(1, config->dragFadeInDuration));
  if (visual)
    tap.Join(Tweens::PunchScale(*visual, Vec3(config->punchIntensity), config->punchDuration, config->punchVibrato,
                                config->punchElasticity));
  // Rocking is a separate tween because it repeats forever, while this sequence has to finish. It
  // starts once both the fade and the punch are over: after 0.5 s for a 0.3 s fade and a 0.5 s
  // punch.
  tap.AppendCallback([self] {
    if (self) self->StartRocking();
  });
  tap.OnComplete([self] {
    if (self) self->Debug("Tap animation sequence started");
  });
  *currentAnimation = tap;
}

void TutorialHelpingHand::StartRocking() {
  SceneObject* visual = handVisual.Get();
  if (!visual || !config) return;
  // Swings from the tap rotation to that plus the angle about z, and back: a z of 10 with an angle
  // of 15 rocks between 10 and 25 degrees.
  Vec3 to = config->tapRotation + Vec3(0, 0, config->rotationAngle);
  *currentRotationTween = Tweens::Rotate(*visual, to, config->rotationDuration)
                              .SetEase(Ease::InOutSine)
                              .SetLoops(-1, LoopType::Yoyo);
}

void TutorialHelpingHand::Hide() {
  Debug("Hiding helping hand");
  StopCurrentAnimation();
  // The state turns Idle at once, although the fade-out is still running.
  currentState = HandAnimationState::Idle;
  if (!HandMaterial() || !config) {
    SetVisibility(false);
    return;
  }
  Ref<TutorialHelpingHand> self(this);
  Sequence fade = Tweens::MakeSequence(Ref<SceneObject>(&Object()));
  // Deactivation waits for the end of the fade. A show call made meanwhile kills this sequence, so
  // the callback can't switch off the new gesture.
  fade.Append(FadeTo(0, config->dragFadeOutDuration)).AppendCallback([self] {
    if (self) self->SetVisibility(false);
  });
  *currentAnimation = fade;
}

// Both handles need killing, since the rocking runs outside the sequence. The hand stays in the
// pose it had reached; the show methods reset it.
void TutorialHelpingHand::StopCurrentAnimation() {
  currentAnimation->Kill();
  currentRotationTween->Kill();
  *currentAnimation = Sequence{};
  *currentRotationTween = Tween{};
}

void TutorialHelpingHand::SetVisibility(bool visible) { Object().SetActive(visible); }

void TutorialHelpingHand::StopAndHide() {
  StopCurrentAnimation();
  currentState = HandAnimationState::Idle;
  SetVisibility(false);
}

// Does nothing without an effect object; otherwise shows it and leaves a routine on this component
// to switch it off.
void TutorialHelpingHand::TriggerTapVFX() {
  SceneObject* vfx = tapVFX.Get();
  if (!vfx) return;
  vfx->SetActive(true);
  StartRoutine(SwitchOffAfter(Ref<SceneObject>(vfx), kTapVfxSeconds));
}

}  // namespace Quorvel::Tutorial
