#pragma once

#include "platform/base/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace platform {
class Camera;
}
class CameraTransitionController;

// One framing of the play space: the main camera's vertical field of view (degrees) and world
// position. A record the scene leaves at field of view 0 gets the built-in framing of its ratio.
struct CameraSettings {
  float fieldOfView = 12;
  platform::Vec3 position{0, 20.5f, -16.8f};
};

// Frames the play space for the screen's width-to-height ratio, on the main camera's object.
// It picks one of four records and applies it when it starts and whenever the ratio changes by
// more than 0.01, except while the counting phase, a game mode's move over the drop zones or a
// move of the CameraTransitionController on the same object holds the camera. Only the field of view and the position are framed; the rotation is the
// scene's.
class CameraAdjust : public platform::Component {
  QV_COMPONENT(CameraAdjust)
 public:
  CameraSettings defaultSettings;     // 16:9
  CameraSettings ratio4x3Settings;    // ratio up to ratio4x3Threshold
  CameraSettings ratio16x10Settings;  // then up to ratio16x10Threshold
  CameraSettings superWideSettings;   // from superWideThreshold on
  float ratio4x3Threshold = 1.35f;
  float ratio16x10Threshold = 1.65f;
  float superWideThreshold = 2.1f;

  static void Register();

  // Applies the framing for the current ratio now, whatever holds the camera.
  void ForceAdjustCamera();
  // The record itself, not a copy.
  CameraSettings& GetCurrentAspectRatioSettings();
  void ApplySpecificSettings(const CameraSettings& settings) { ApplyCameraSettings(settings); }
  void ApplyCameraSettings(const CameraSettings& settings);

  void OnStart() override;
  void OnUpdate() override;

 private:
  void AdjustCameraForAspectRatio();
  void WriteBuiltInFramings();
  platform::Camera* OwnCamera();
  static bool IsHeld();

  bool MoveRuns() const;

  platform::Transient<platform::Ref<platform::Camera>> cameraComponent;
  platform::Transient<platform::Ref<CameraTransitionController>> transitionController;
  float lastAspectRatio = -1;  // the ratio last applied by the per-frame check; -1: none yet
};
