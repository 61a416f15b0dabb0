#pragma once

#include <vector>

#include "platform/base/Math.h"
#include "platform/render/Camera.h"
#include "platform/routines/Routine.h"
#include "platform/scene/Ref.h"

class CameraAdjust;
class DropZone;

namespace Quorvel::Engine::Modes {

// Moves the main camera over the round's drop zones and back, for the modes that count or
// compose on the zones. Owned by the mode that made it; the camera belongs to the scene.
class GameModeCameraController {
 public:
  // Set from the start of a move over the zones until a move back has finished; the aspect
  // framing does not re-fit while it is set.
  static bool IsAnyInTransitionPosition() { return isAnyInTransitionPosition_; }
  // Cleared when a level starts and when the round engine goes away (a stop mid-move).
  static void ClearTransitionFlag() { isAnyInTransitionPosition_ = false; }

  // The offsets were tuned for a camera framed at this height and depth; with the aspect
  // framing on the camera, a captured pose elsewhere scales them by its own height and depth.
  static constexpr float kReferenceCameraY = 20.5f;
  static constexpr float kReferenceCameraZ = -16.8f;

  // Keeps the camera and the aspect framing on its object, when there is one.
  explicit GameModeCameraController(platform::Camera* camera);

  void CaptureCurrentPosition();
  platform::Vec3 GetCapturedPosition() const { return originalCameraPosition_; }
  platform::Quat GetCapturedRotation() const { return originalCameraRotation_; }

  platform::Routine TransitionToDropZones(std::vector<platform::Ref<DropZone>> zones, float heightOffset,
                                          float zOffset, float rotationAngle, float duration);
  platform::Routine ResetToPosition(platform::Vec3 position, platform::Quat rotation, float duration);
  // Above and in front of the zones' mean, at the captured x; the captured position itself when
  // no zone is alive. The offsets are scaled by the captured pose only with the aspect framing.
  platform::Vec3 CalculateOptimalCameraPosition(const std::vector<platform::Ref<DropZone>>& zones,
                                                float heightOffset, float zOffset) const;
  // Smoothstep from the current pose; the first step is taken in the frame it starts.
  platform::Routine TransitionCamera(platform::Vec3 position, platform::Quat rotation, float duration);
  // Re-applies the aspect framing; without one on the camera, straight back to the captured pose.
  void ForceAdjustCamera();

  platform::Camera* GetCamera() const { return camera_.Get(); }

 private:
  static inline bool isAnyInTransitionPosition_ = false;

  platform::Ref<platform::Camera> camera_;
  platform::Ref<CameraAdjust> cameraAdjust_;
  platform::Vec3 originalCameraPosition_{0, 0, 0};
  platform::Quat originalCameraRotation_{1, 0, 0, 0};
};

}  // namespace Quorvel::Engine::Modes
