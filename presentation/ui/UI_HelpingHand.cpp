/*
 * Runs three separate tweens on one picture. OnStart begins the fade and the scale punch, while
 * the swing waits for a call to StartHelpingHandAnimation. The handles are kept so that
 * StopHelpingHandAnimation, also run on destruction, can end all three.
 */
#include "presentation/ui/UI_HelpingHand.h"

#include "platform/anim/Tweens.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/FadeGroup.h"
#include "platform/ui/UiTweens.h"

using namespace platform;

void UI_HelpingHand::Register() {
  ComponentRegistry::Instance()
      .Register<UI_HelpingHand>("UI_HelpingHand")
      .Field("tapVFX", &UI_HelpingHand::tapVFX)
      .Field("helpingHandImage", &UI_HelpingHand::helpingHandImage)
      .Field("constantXRotation", &UI_HelpingHand::constantXRotation)
      .Field("zRotationAngle", &UI_HelpingHand::zRotationAngle)
      .Field("animationDuration", &UI_HelpingHand::animationDuration)
      .Field("scaleAnimationDuration", &UI_HelpingHand::scaleAnimationDuration)
      .Field("punchIntensity", &UI_HelpingHand::punchIntensity)
      .Field("vibrato", &UI_HelpingHand::vibrato)
      .Field("elasticity", &UI_HelpingHand::elasticity)
      .Field("fadeAnimationDuration", &UI_HelpingHand::fadeAnimationDuration)
      .Method("EnableTapVFX", &UI_HelpingHand::EnableTapVFX)
      .Method("DisableTapVFX", &UI_HelpingHand::DisableTapVFX);
}

void UI_HelpingHand::OnStart() {
  // Comes before the picture check, so the tap effect is hidden even on a hand without a picture.
  DisableTapVFX();
  SceneObject* image = helpingHandImage.Get();
  if (!image) return;
  image->GetTransform().SetLocalScale(Vec3(1, 1, 1));
  FadeGroup& fade = image->GetOrAddComponent<FadeGroup>();
  // Starting from zero alpha makes the fade run from invisible to opaque.
  fade.SetAlpha(0);
  *fadeTween = Tweens::FadeAlpha(fade, 1, fadeAnimationDuration);
  *scaleTween = Tweens::PunchScale(*image, Vec3(punchIntensity), scaleAnimationDuration, vibrato, elasticity);
}

void UI_HelpingHand::OnDestroy() { StopHelpingHandAnimation(); }

void UI_HelpingHand::StartHelpingHandAnimation() {
  SceneObject* image = helpingHandImage.Get();
  if (!image) return;
  // Ends an earlier swing first, so a repeated call never leaves two endless tweens turning the
  // same picture.
  rotationTween->Kill();
  // The pose set here is one end of the swing: with the defaults, Z goes from 0 to 15 degrees in
  // one second and back in the next, while X stays at 40.
  image->GetTransform().SetLocalRotation(Euler(constantXRotation, 0, 0));
  *rotationTween = Tweens::LocalRotate(*image, Vec3(constantXRotation, 0, zRotationAngle), animationDuration);
  rotationTween->SetEase(Ease::InOutSine).SetLoops(-1, LoopType::Yoyo);
}

void UI_HelpingHand::StopHelpingHandAnimation() {
  rotationTween->Kill();
  scaleTween->Kill();
  fadeTween->Kill();
  *rotationTween = Tween{};
  *scaleTween = Tween{};
  *fadeTween = Tween{};
  // Only the rotation is put back, after its tween is dead; alpha and scale are not written here.
  if (SceneObject* image = helpingHandImage.Get()) image->GetTransform().SetLocalRotation(Euler(constantXRotation, 0, 0));
}

void UI_HelpingHand::EnableTapVFX() {
  if (SceneObject* vfx = tapVFX.Get()) vfx->SetActive(true);
}

void UI_HelpingHand::DisableTapVFX() {
  if (SceneObject* vfx = tapVFX.Get()) vfx->SetActive(false);
}
