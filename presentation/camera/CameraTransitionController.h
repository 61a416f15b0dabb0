#pragma once

#include <functional>

#include "platform/anim/AnimationCurve.h"
#include "platform/base/Math.h"
#include "platform/routines/Routine.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "presentation/camera/CameraAdjust.h"

namespace platform {
class Camera;
class SceneObject;
}  // namespace platform

// The main camera's two moves, on the same object as its CameraAdjust.
//
// Intro (level start): cut to a close view of a target, hold `holdDuration`, then ease back over
// `returnDuration` to the framing it left; CameraAdjust gets its former enabled flag back.
// Outro (end of game): ease over `outroDuration` to a close view of another target and stay
// there; CameraAdjust stays disabled, so the framing no longer follows the screen.
// The two never overlap: an outro is refused while an intro runs. All timing is game time; the
// moves end with the component (destroyed, or its object made inactive).
class CameraTransitionController : public platform::Component {
  QV_COMPONENT(CameraTransitionController)
 public:
  CameraTransitionController();
  static void Register();

  // Intro.
  platform::Ref<platform::SceneObject> introTargetObject;
  float focusDistance = 5;
  float focusHeight = 2;
  float xRotation = 15;  // degrees of pitch at the close view
  bool useCameraAdjustPosition = true;
  bool useCameraAdjustFOV = true;
  float customZoomFOV = 30;
  float holdDuration = 2;
  float returnDuration = 2;
  platform::AnimationCurve returnCurve;

  // Outro.
  platform::Ref<platform::SceneObject> outroTargetObject;
  float outroDuration = 3;
  float outroFocusDistance = 5;
  float outroFocusHeight = 2;
  float outroXRotation = 15;
  platform::AnimationCurve outroMovementCurve;
  float outroCustomZoomFOV = 30;
  platform::AnimationCurve outroZoomCurve;

  bool autoStartOnEnable = true;
  float autoStartDelay = 0.5f;

  // Hooks, each called when set.
  std::function<void()> OnIntroStarted;
  std::function<void()> OnIntroCompleted;
  std::function<void()> OnHoldStarted;
  std::function<void()> OnHoldCompleted;
  std::function<void()> OnReturnStarted;
  std::function<void()> OnReturnCompleted;
  std::function<void()> OnOutroStarted;
  std::function<void()> OnOutroCompleted;

  // Starts the intro toward `target`, or toward `introTargetObject` without one.
  void StartIntroSequence(platform::SceneObject* target);
  void StartIntroSequence() { StartIntroSequence(nullptr); }
  // Starts the outro toward `target`, or toward `outroTargetObject` without one (the end-of-game
  // overlay's animation event calls it so).
  void RunCameraOutroSequence(platform::SceneObject* target);
  void RunCameraOutroSequence() { RunCameraOutroSequence(nullptr); }
  // Ends a running intro at once, back at the framing it left.
  void ForceReturnToOriginal();
  bool IsTransitionActive() const { return *isIntroActive || *isOutroActive; }
  bool IsIntroActive() const { return *isIntroActive; }
  bool IsOutroActive() const { return *isOutroActive; }

  // Where the close view of a target at `target` sits when seen from `reference`.
  static platform::Vec3 FocusPosition(platform::Vec3 target, platform::Vec3 reference, float distance, float height);

  void OnEnable() override;
  void OnStart() override;
  void OnDisable() override;

 private:
  platform::Routine IntroSequence(platform::Ref<platform::SceneObject> target);
  platform::Routine AnimateToOriginal();
  platform::Routine OutroSequence(platform::Ref<platform::SceneObject> target);
  platform::Routine AnimateToOutroTarget(platform::Vec3 focus, platform::Quat endRotation, float endFieldOfView);
  platform::Routine AutoStartIntro();
  void RestoreCameraSettings();
  void FindComponents();

  platform::Transient<platform::Ref<platform::Camera>> cameraComponent;
  platform::Transient<platform::Ref<CameraAdjust>> cameraAdjust;
  platform::Transient<bool> isIntroActive;
  platform::Transient<bool> isOutroActive;
  platform::Transient<CameraSettings> originalCameraSettings;
  platform::Transient<bool> originalCameraAdjustEnabled;
  platform::Transient<platform::Quat> originalRotation;
};
