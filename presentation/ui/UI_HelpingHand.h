#pragma once

#include "platform/anim/Tween.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/scene/Transform.h"

// The pointing hand the equation panel places on its active blank: its picture fades and punches
// in when it starts, then swings about Z, tilted about X, back and forth without end.
class UI_HelpingHand : public platform::Component {
  QV_COMPONENT(UI_HelpingHand)
 public:
  static void Register();

  platform::Ref<platform::SceneObject> tapVFX;  // shown by animation events of the hand's template
  platform::Ref<platform::SceneObject> helpingHandImage;  // the picture that is faded, punched and swung
  float constantXRotation = 40;  // degrees, fixed tilt
  float zRotationAngle = 15;     // degrees, one side of the swing
  float animationDuration = 1;   // one leg of the swing
  float scaleAnimationDuration = 0.3f;
  float punchIntensity = 0.3f;
  int vibrato = 10;
  float elasticity = 1;
  float fadeAnimationDuration = 0.25f;

  void OnStart() override;
  void OnDestroy() override;

  void StartHelpingHandAnimation();
  void StopHelpingHandAnimation();
  void EnableTapVFX();
  void DisableTapVFX();

  bool IsSwinging() const { return rotationTween->IsActive(); }

 private:
  platform::Transient<platform::Tween> rotationTween;
  platform::Transient<platform::Tween> scaleTween;
  platform::Transient<platform::Tween> fadeTween;
};
