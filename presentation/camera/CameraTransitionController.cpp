/*
 * Moves the camera of its own object between the normal framing and close views of a target,
 * writing position, rotation and field of view from routines. The intro cuts to its close view,
 * waits and eases back; the outro eases to its view and leaves the camera there. Each public start
 * settles the target and the components, then hands over to a routine that disables CameraAdjust
 * before it writes to the camera. The intro first records the framing, the enabled flag and the
 * rotation, and RestoreCameraSettings puts them back when the return finishes or is forced.
 */
#include "presentation/camera/CameraTransitionController.h"

#include <algorithm>
#include <cmath>

#include "platform/anim/AnimationCurveField.h"
#include "platform/base/Log.h"
#include "platform/base/Time.h"
#include "platform/render/Camera.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"

using platform::Log;
using platform::Quat;
using platform::Vec3;

namespace {

// Calling an empty std::function throws, so hooks nobody has set are skipped here.
void Fire(const std::function<void()>& hook) {
  if (hook) hook();
}

// The look rotation from `from` toward `to` with its pitch replaced; yaw and roll are kept.
Quat CloseViewRotation(Vec3 from, Vec3 to, float pitch) {
  // With the default distance 5 and height 2 the camera sits about 4.5 away horizontally, so
  // looking straight at the target would mean a pitch near 24 degrees; the given pitch (15 by
  // default) replaces that, and the target need not be in the middle of the view.
  Vec3 angles = platform::EulerAngles(platform::LookRotation(to - from, Vec3(0, 1, 0)));
  angles.x = pitch;
  return platform::Euler(angles);
}

// Curve values pass through here before blending, so a curve that overshoots is held at the start
// or end pose.
float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

}  // namespace

// The curves run from (0, 0) to (1, 1) because they are read at elapsed / duration and their value
// is used as the blend weight.
CameraTransitionController::CameraTransitionController()
    : returnCurve(platform::AnimationCurve::EaseInOut(0, 0, 1, 1)),
      outroMovementCurve(platform::AnimationCurve::EaseInOut(0, 0, 1, 1)),
      outroZoomCurve(platform::AnimationCurve::EaseInOut(0, 0, 1, 1)) {}

// The casts select the overloads without a parameter, since a bare member pointer would be
// ambiguous. Called by name, both starts therefore use the target fields. The hooks and the
// recorded state are not registered.
void CameraTransitionController::Register() {
  platform::ComponentRegistry::Instance()
      .Register<CameraTransitionController>("CameraTransitionController")
      .Field("introTargetObject", &CameraTransitionController::introTargetObject)
      .Field("focusDistance", &CameraTransitionController::focusDistance)
      .Field("focusHeight", &CameraTransitionController::focusHeight)
      .Field("xRotation", &CameraTransitionController::xRotation)
      .Field("useCameraAdjustPosition", &CameraTransitionController::useCameraAdjustPosition)
      .Field("useCameraAdjustFOV", &CameraTransitionController::useCameraAdjustFOV)
      .Field("customZoomFOV", &CameraTransitionController::customZoomFOV)
      .Field("holdDuration", &CameraTransitionController::holdDuration)
      .Field("returnDuration", &CameraTransitionController::returnDuration)
      .Field("returnCurve", &CameraTransitionController::returnCurve)
      .Field("outroTargetObject", &CameraTransitionController::outroTargetObject)
      .Field("outroDuration", &CameraTransitionController::outroDuration)
      .Field("outroFocusDistance", &CameraTransitionController::outroFocusDistance)
      .Field("outroFocusHeight", &CameraTransitionController::outroFocusHeight)
      .Field("outroXRotation", &CameraTransitionController::outroXRotation)
      .Field("outroMovementCurve", &CameraTransitionController::outroMovementCurve)
      .Field("outroCustomZoomFOV", &CameraTransitionController::outroCustomZoomFOV)
      .Field("outroZoomCurve", &CameraTransitionController::outroZoomCurve)
      .Field("autoStartOnEnable", &CameraTransitionController::autoStartOnEnable)
      .Field("autoStartDelay", &CameraTransitionController::autoStartDelay)
      .Method("StartIntroSequence", static_cast<void (CameraTransitionController::*)()>(&CameraTransitionController::StartIntroSequence))
      .Method("RunCameraOutroSequence",
              static_cast<void (CameraTransitionController::*)()>(&CameraTransitionController::RunCameraOutroSequence))
      .Method("ForceReturnToOriginal", &CameraTransitionController::ForceReturnToOriginal);
}

// Looks up only what is still unset or gone. Both starts call it again, so they do not depend on
// OnStart having run and they pick up a component added later.
void CameraTransitionController::FindComponents() {
  if (!cameraComponent->Get()) *cameraComponent = Object().GetComponent<platform::Camera>();
  if (!cameraAdjust->Get()) *cameraAdjust = Object().GetComponent<CameraAdjust>();
}

void CameraTransitionController::OnStart() {
  FindComponents();
  if (!cameraComponent->Get()) Log::Error("CameraTransitionController: requires a Camera component on the same object.");
  // Only a warning: without CameraAdjust the intro records the camera's own pose as the framing to
  // return to, and both moves take their custom fields of view.
  if (!cameraAdjust->Get())
    Log::Warning(
        "CameraTransitionController: No CameraAdjust component found. Camera settings will use current transform "
        "values.");
}

void CameraTransitionController::OnEnable() {
  if (autoStartOnEnable && !*isIntroActive) StartRoutine(AutoStartIntro());
}

void CameraTransitionController::OnDisable() {
  // An interrupted intro is put back at its old framing, with OnReturnCompleted fired. An
  // interrupted outro stops where it is: nothing is restored and OnOutroCompleted does not fire.
  if (*isIntroActive) {
    ForceReturnToOriginal();
  } else if (*isOutroActive) {
    StopAllRoutines();
    *isOutroActive = false;
  }
}

platform::Routine CameraTransitionController::AutoStartIntro() {
  // The intro flag is still false during this delay, so a direct start may get in first; the call
  // below is then refused with a warning.
  co_await platform::WaitForSeconds(autoStartDelay);
  if (introTargetObject.Get())
    StartIntroSequence(introTargetObject.Get());
  else
    Log::Warning("CameraTransitionController: No intro target object assigned for auto-start intro.");
}

// Takes the horizontal direction from the target toward the reference and flattens it with a fixed
// rise of 0.3, which makes the horizontal offset somewhat shorter than `distance`. The height
// comes from `height` alone. With the target at the origin, the reference at (0, 20.5, -16.8),
// distance 5 and height 2, the direction is (0, 0.77, -0.63), the flattened z is -0.90 and the
// result is about (0, 2, -4.52). A reference straight above the target gives a point straight
// above it.
Vec3 CameraTransitionController::FocusPosition(Vec3 target, Vec3 reference, float distance, float height) {
  const Vec3 d = platform::NormalizeSafe(reference - target);
  const Vec3 lifted = platform::NormalizeSafe(Vec3(d.x, 0.3f, d.z));
  return {target.x + lifted.x * distance, target.y + height, target.z + lifted.z * distance};
}

void CameraTransitionController::StartIntroSequence(platform::SceneObject* target) {
  if (*isIntroActive) {
    Log::Warning("CameraTransitionController: Intro sequence is already active.");
    return;
  }
  if (!target) target = introTargetObject.Get();
  if (!target) {
    Log::Error("CameraTransitionController: No target object specified for intro sequence.");
    return;
  }
  FindComponents();
  if (!cameraComponent->Get()) return;
  // The routine gets a Ref instead of the raw pointer, so it can tell when the target has been
  // destroyed.
  StartRoutine(IntroSequence(platform::Ref<platform::SceneObject>(target)));
}

platform::Routine CameraTransitionController::IntroSequence(platform::Ref<platform::SceneObject> target) {
  *isIntroActive = true;
  Fire(OnIntroStarted);
  platform::Camera& camera = *cameraComponent->Get();
  platform::Transform& pose = camera.GetTransform();
  CameraAdjust* framing = cameraAdjust->Get();

  *originalRotation = pose.Rotation();
  // The record is copied before CameraAdjust is disabled, because GetCurrentAspectRatioSettings
  // returns the live record. The return therefore leads to the framing of the current ratio, not
  // to the pose the camera happened to have. The rotation is kept apart, as CameraSettings holds
  // none.
  if (framing) {
    *originalCameraAdjustEnabled = framing->Enabled();
    *originalCameraSettings = framing->GetCurrentAspectRatioSettings();
    framing->SetEnabled(false);
  } else {
    *originalCameraSettings = CameraSettings{camera.fieldOfView, pose.Position()};
  }

  // The viewing side comes from the framing's position by default, so the close view does not
  // depend on where the camera stands at the moment.
  const Vec3 reference =
      useCameraAdjustPosition && framing ? framing->GetCurrentAspectRatioSettings().position : pose.Position();
  const Vec3 targetPosition = target.Get() ? target->GetTransform().Position() : reference;
  const Vec3 focus = FocusPosition(targetPosition, reference, focusDistance, focusHeight);
  // With the default flag the close view keeps the framing's field of view, and only the distance
  // brings the target nearer; customZoomFOV counts when the flag is off or there is no
  // CameraAdjust.
  const float fieldOfView =
      useCameraAdjustFOV && framing ? framing->GetCurrentAspectRatioSettings().fieldOfView : customZoomFOV;

  // The cut takes effect at once, without easing. OnIntroCompleted marks the end of this cut, not
  // of the whole sequence; the hold and the return follow.
  pose.SetPosition(focus);
  pose.SetRotation(CloseViewRotation(focus, targetPosition, xRotation));
  camera.fieldOfView = fieldOfView;
  Fire(OnIntroCompleted);

  // With a hold of zero or less neither hold hook fires and the return begins directly.
  if (holdDuration > 0) {
    Fire(OnHoldStarted);
    co_await platform::WaitForSeconds(holdDuration);
    Fire(OnHoldCompleted);
  }
  // The intro flag stays set through the return, so an outro asked for in the meantime is refused.
  co_await AnimateToOriginal();
  *isIntroActive = false;
}

platform::Routine CameraTransitionController::AnimateToOriginal() {
  Fire(OnReturnStarted);
  platform::Camera* camera = cameraComponent->Get();
  if (!camera) co_return;
  platform::Transform& pose = camera->GetTransform();
  // The start pose is taken once. Blending from the current pose each frame would compound the
  // steps and bend the curve.
  const Vec3 startPosition = pose.Position();
  const Quat startRotation = pose.Rotation();
  const float startFieldOfView = camera->fieldOfView;
  const CameraSettings stored = *originalCameraSettings;
  float elapsed = 0;
  // A duration of zero or less skips the loop, and with it the division, and goes straight to the
  // final framing. Otherwise, at an eased value of 0.25, a field of view going from 30 to 12
  // stands at 30 + (12 - 30) * 0.25 = 25.5.
  while (elapsed < returnDuration) {
    const float a = returnCurve.Evaluate(elapsed / returnDuration);
    const float e = Clamp01(a);
    pose.SetPosition(startPosition + (stored.position - startPosition) * e);
    pose.SetRotation(platform::Slerp(startRotation, *originalRotation, Clamp01(a)));
    camera->fieldOfView = startFieldOfView + (stored.fieldOfView - startFieldOfView) * e;
    elapsed += static_cast<float>(platform::Time::DeltaTime());
    co_await platform::WaitForNextFrame();
    // The camera may have gone during the wait, so the pointer is fetched again before the next
    // write.
    if (camera = cameraComponent->Get(); !camera) co_return;  // the camera alone was removed
  }
  // The last pass of the loop stays short of the full duration, so the exact end values are set
  // here, and CameraAdjust gets its flag back.
  RestoreCameraSettings();
  Fire(OnReturnCompleted);
}

// Position and field of view go through CameraAdjust when there is one, otherwise straight to the
// camera. The enabled flag returns to its recorded value, so a CameraAdjust that was off before
// the intro stays off. The rotation is written separately in both cases.
void CameraTransitionController::RestoreCameraSettings() {
  platform::Camera* camera = cameraComponent->Get();
  if (CameraAdjust* framing = cameraAdjust->Get()) {
    framing->ApplyCameraSettings(*originalCameraSettings);
    framing->SetEnabled(*originalCameraAdjustEnabled);
  } else if (camera) {
    camera->GetTransform().SetPosition(originalCameraSettings->position);
    camera->fieldOfView = originalCameraSettings->fieldOfView;
  }
  if (camera) camera->GetTransform().SetRotation(*originalRotation);
}

void CameraTransitionController::ForceReturnToOriginal() {
  // Without a running intro there is nothing recorded to go back to; an outro is not affected by
  // this call.
  if (!*isIntroActive) return;
  // The routines must stop before the restore, or the easing could write over the restored pose in
  // a later frame.
  StopAllRoutines();
  RestoreCameraSettings();
  *isIntroActive = false;
  Fire(OnReturnCompleted);
}

void CameraTransitionController::RunCameraOutroSequence(platform::SceneObject* target) {
  if (*isOutroActive) {
    Log::Warning("CameraTransitionController: Outro sequence is already active.");
    return;
  }
  if (*isIntroActive) {
    Log::Warning("CameraTransitionController: Intro sequence is active. Cannot start outro.");
    return;
  }
  if (!target) target = outroTargetObject.Get();
  if (!target) {
    Log::Error("CameraTransitionController: No target object specified for outro sequence.");
    return;
  }
  FindComponents();
  if (!cameraComponent->Get()) return;
  StartRoutine(OutroSequence(platform::Ref<platform::SceneObject>(target)));
}

platform::Routine CameraTransitionController::OutroSequence(platform::Ref<platform::SceneObject> target) {
  *isOutroActive = true;
  Fire(OnOutroStarted);
  // CameraAdjust is not enabled again after the outro, which lets the final view stay in place.
  CameraAdjust* framing = cameraAdjust->Get();
  if (framing) framing->SetEnabled(false);

  platform::Camera& camera = *cameraComponent->Get();
  // Unlike the intro, the outro takes its viewing side from the camera's current position, which
  // is also where the easing begins.
  const Vec3 start = camera.GetTransform().Position();
  const Vec3 targetPosition = target.Get() ? target->GetTransform().Position() : start;
  const Vec3 focus = FocusPosition(targetPosition, start, outroFocusDistance, outroFocusHeight);
  const float fieldOfView =
      useCameraAdjustFOV && framing ? framing->GetCurrentAspectRatioSettings().fieldOfView : outroCustomZoomFOV;
  // If the target has been destroyed by now there is nothing to look at, and the current rotation
  // is kept.
  const Quat endRotation =
      target.Get() ? CloseViewRotation(focus, targetPosition, outroXRotation) : camera.GetTransform().Rotation();

  co_await AnimateToOutroTarget(focus, endRotation, fieldOfView);
  Fire(OnOutroCompleted);
  *isOutroActive = false;
}

// Eases from the current pose to the given one. Position and rotation follow outroMovementCurve
// and the field of view follows outroZoomCurve, so the zoom can be timed apart from the movement.
platform::Routine CameraTransitionController::AnimateToOutroTarget(Vec3 focus, Quat endRotation, float endFieldOfView) {
  platform::Camera* camera = cameraComponent->Get();
  if (!camera) co_return;
  platform::Transform& pose = camera->GetTransform();
  const Vec3 startPosition = pose.Position();
  const Quat startRotation = pose.Rotation();
  const float startFieldOfView = camera->fieldOfView;
  float elapsed = 0;
  while (elapsed < outroDuration) {
    const float a = outroMovementCurve.Evaluate(elapsed / outroDuration);
    const float b = outroZoomCurve.Evaluate(elapsed / outroDuration);
    pose.SetPosition(startPosition + (focus - startPosition) * Clamp01(a));
    pose.SetRotation(platform::Slerp(startRotation, endRotation, Clamp01(a)));
    camera->fieldOfView = startFieldOfView + (endFieldOfView - startFieldOfView) * Clamp01(b);
    elapsed += static_cast<float>(platform::Time::DeltaTime());
    co_await platform::WaitForNextFrame();
    if (camera = cameraComponent->Get(); !camera) co_return;
  }
  // Sets the exact end pose, which the loop does not reach and a curve may not end on. With a
  // duration of zero or less this is the whole move.
  pose.SetPosition(focus);
  pose.SetRotation(endRotation);
  camera->fieldOfView = endFieldOfView;
}
