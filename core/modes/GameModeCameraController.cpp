/*
 * Eases the camera from its pose to one over the live drop zones and back, as routines stepped
 * once a frame. A mode captures the resting pose first, because both the target over the zones and
 * the fallback in ForceAdjustCamera are worked out from it. TransitionToDropZones raises a
 * process-wide flag that stays up after the move ends, and ResetToPosition lowers it once the way
 * back is done. Both moves go through TransitionCamera, which looks the camera up again in each
 * frame.
 */
#include "core/modes/GameModeCameraController.h"

#include <algorithm>

#include "platform/base/Log.h"
#include "platform/base/Time.h"
#include "platform/scene/Transform.h"
#include "playspace/DropZone.h"
#include "presentation/camera/CameraAdjust.h"

using platform::Log;
using platform::Quat;
using platform::Vec3;

namespace Quorvel::Engine::Modes {

namespace {

bool AnyAlive(const std::vector<platform::Ref<DropZone>>& zones) {
  return std::any_of(zones.begin(), zones.end(), [](const auto& z) { return static_cast<bool>(z); });
}

}  // namespace

GameModeCameraController::GameModeCameraController(platform::Camera* camera)
    : camera_(camera), cameraAdjust_(camera ? camera->Object().GetComponent<CameraAdjust>() : nullptr) {}

void GameModeCameraController::CaptureCurrentPosition() {
  auto* camera = camera_.Get();
  if (!camera) return;
  originalCameraPosition_ = camera->GetTransform().Position();
  originalCameraRotation_ = camera->GetTransform().Rotation();
}

Vec3 GameModeCameraController::CalculateOptimalCameraPosition(const std::vector<platform::Ref<DropZone>>& zones,
                                                              float heightOffset, float zOffset) const {
  double sumY = 0, sumZ = 0;
  int count = 0;
  for (const auto& zone : zones) {
    if (!zone) continue;
    Vec3 p = zone->GetTransform().Position();
    sumY += p.y;
    sumZ += p.z;
    ++count;
  }
  if (count == 0) return originalCameraPosition_;
  // A camera captured at height 41 doubles the height offset (41 / 20.5), and one at depth -8.4
  // halves the depth offset (-8.4 / -16.8).
  if (cameraAdjust_ && camera_) {
    heightOffset *= originalCameraPosition_.y / kReferenceCameraY;
    zOffset *= originalCameraPosition_.z / kReferenceCameraZ;
  }
  float meanY = static_cast<float>(sumY / count);
  float meanZ = static_cast<float>(sumZ / count);
  return Vec3(originalCameraPosition_.x, meanY + heightOffset, meanZ + zOffset);
}

platform::Routine GameModeCameraController::TransitionToDropZones(std::vector<platform::Ref<DropZone>> zones,
                                                                   float heightOffset, float zOffset,
                                                                   float rotationAngle, float duration) {
  if (!AnyAlive(zones)) co_return;
  // Goes before the flag is raised and before TransitionCamera reads its start pose, so the move
  // begins from the re-applied framing.
  if (auto* framing = cameraAdjust_.Get()) framing->ForceAdjustCamera();
  Vec3 target = CalculateOptimalCameraPosition(zones, heightOffset, zOffset);
  Quat rotation = platform::Euler(rotationAngle, 0, 0);
  isAnyInTransitionPosition_ = true;
  co_await TransitionCamera(target, rotation, duration);
}

platform::Routine GameModeCameraController::ResetToPosition(Vec3 position, Quat rotation, float duration) {
  if (!camera_) {
    Log::Warning("GameModeCameraController: Cannot reset camera - no camera reference");
    co_return;
  }
  co_await TransitionCamera(position, rotation, duration);
  // Lowered only after the move, so the framing does not re-fit against it.
  isAnyInTransitionPosition_ = false;
}

platform::Routine GameModeCameraController::TransitionCamera(Vec3 position, Quat rotation, float duration) {
  if (!camera_) {
    Log::Warning("GameModeCameraController: Cannot transition camera - no camera reference");
    co_return;
  }
  Vec3 startPosition = camera_->GetTransform().Position();
  Quat startRotation = camera_->GetTransform().Rotation();
  double elapsed = 0;
  // A duration of zero or less skips the loop, and with it the division, and the pose is set in
  // one step below.
  while (elapsed < duration) {
    elapsed += platform::Time::DeltaTime();
    auto t = static_cast<float>(std::clamp(elapsed / duration, 0.0, 1.0));
    // Slow at both ends: a quarter of the time covers about 0.16 of the way, half covers 0.5.
    float s = t * t * (3.0f - 2.0f * t);
    auto* camera = camera_.Get();
    if (!camera) co_return;  // the scene went away mid-move
    camera->GetTransform().SetPosition(startPosition + (position - startPosition) * s);
    camera->GetTransform().SetRotation(platform::Slerp(startRotation, rotation, s));
    co_await platform::WaitForNextFrame();
  }
  // Sets the exact target, which the last blended step may miss by rounding.
  if (auto* camera = camera_.Get()) {
    camera->GetTransform().SetPosition(position);
    camera->GetTransform().SetRotation(rotation);
  }
}

void GameModeCameraController::ForceAdjustCamera() {
  if (auto* framing = cameraAdjust_.Get()) {
    framing->ForceAdjustCamera();
    return;
  }
  auto* camera = camera_.Get();
  if (!camera) return;
  camera->GetTransform().SetPosition(originalCameraPosition_);
  camera->GetTransform().SetRotation(originalCameraRotation_);
}

}  // namespace Quorvel::Engine::Modes
