/*
 * Frames the camera to suit the screen's shape: it picks one of four records by aspect ratio and
 * writes that record's field of view and position to the camera. OnStart fills records the scene
 * left unset and frames once; OnUpdate frames again when the ratio changes, unless a camera move
 * or a game mode holds the camera. ForceAdjustCamera frames without asking about holds. While the
 * screen has no height the camera is left as it is.
 */
#include "presentation/camera/CameraAdjust.h"

#include <cmath>
#include <string>

#include "core/modes/CountingPhaseState.h"
#include "core/modes/GameModeCameraController.h"
#include "platform/base/Log.h"
#include "platform/render/Camera.h"
#include "platform/render/Screen.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"
#include "presentation/camera/CameraTransitionController.h"

using platform::Log;

namespace platform {

// A framing record in a scene file: {"fieldOfView": 12, "position": [0, 20.5, -16.8]}; a member
// left out keeps its value.
template <>
struct FieldCodec<CameraSettings> {
  static bool Read(const nlohmann::json& v, CameraSettings& out, FieldReader& reader, std::string& error) {
    if (!v.is_object()) {
      error = "a camera framing must be an object";
      return false;
    }
    // A missing member skips its read, which keeps the old value; a member that is present but
    // malformed fails the whole record.
    if (auto it = v.find("fieldOfView"); it != v.end() && !FieldCodec<float>::Read(*it, out.fieldOfView, reader, error))
      return false;
    if (auto it = v.find("position"); it != v.end() && !FieldCodec<Vec3>::Read(*it, out.position, reader, error))
      return false;
    return true;
  }
};

}  // namespace platform

namespace {

// Pairs a settings member with its built-in values, so that one loop can fill all four.
struct BuiltInFraming {
  CameraSettings CameraAdjust::*record;
  CameraSettings framing;
};

// Each row is a field of view followed by a position. The framings step back and up only slightly
// for narrower screens, and widen mainly through the field of view.
const BuiltInFraming kBuiltInFramings[] = {
    {&CameraAdjust::ratio4x3Settings, {14, {0, 21, -17}}},
    {&CameraAdjust::ratio16x10Settings, {12.6f, {0, 20.5f, -17}}},
    {&CameraAdjust::defaultSettings, {12, {0, 20.5f, -16.8f}}},
    {&CameraAdjust::superWideSettings, {12, {0, 20.5f, -16.75f}}},
};

// Width over height in pixels; none while the screen has no height (a minimised window).
bool ScreenRatio(float& ratio) {
  const int height = platform::Screen::Height();
  if (height <= 0) return false;
  // Both sides are converted before dividing, since whole numbers would lose the fraction: 1024 by
  // 768 gives 1.333 and not 1.
  ratio = static_cast<float>(platform::Screen::Width()) / static_cast<float>(height);
  return true;
}

}  // namespace

void CameraAdjust::Register() {
  platform::ComponentRegistry::Instance()
      .Register<CameraAdjust>("CameraAdjust")
      .Field("defaultSettings", &CameraAdjust::defaultSettings)
      .Field("ratio4x3Settings", &CameraAdjust::ratio4x3Settings)
      .Field("ratio16x10Settings", &CameraAdjust::ratio16x10Settings)
      .Field("superWideSettings", &CameraAdjust::superWideSettings)
      .Field("ratio4x3Threshold", &CameraAdjust::ratio4x3Threshold)
      .Field("ratio16x10Threshold", &CameraAdjust::ratio16x10Threshold)
      .Field("superWideThreshold", &CameraAdjust::superWideThreshold);
}

void CameraAdjust::OnStart() {
  if (!OwnCamera()) {
    Log::Error("CameraAdjust: requires a Camera component on the same object.");
    return;
  }
  *transitionController = Object().GetComponent<CameraTransitionController>();
  // Must come before the first framing, or an unset record would give the camera a field of view
  // of zero.
  WriteBuiltInFramings();
  AdjustCameraForAspectRatio();
}

// Also before the start: a game mode may ask for the framing in the frame the scene loads.
platform::Camera* CameraAdjust::OwnCamera() {
  // Looked up again as long as the handle is empty, so callers need not wait for OnStart.
  if (!cameraComponent->Get()) *cameraComponent = Object().GetComponent<platform::Camera>();
  return cameraComponent->Get();
}

// A field of view of zero marks a record as unset. Such a record is replaced whole, so a scene
// that gives only a position loses it to the built-in one; a record with any other field of view
// is kept as it is.
void CameraAdjust::WriteBuiltInFramings() {
  for (const BuiltInFraming& b : kBuiltInFramings)
    if ((this->*b.record).fieldOfView == 0) this->*b.record = b.framing;
}

bool CameraAdjust::IsHeld() {
  return CountingPhaseState::IsActive() || Quorvel::Engine::Modes::GameModeCameraController::IsAnyInTransitionPosition();
}

// The handle is empty before OnStart and on objects without a transition controller; both count as
// no move.
bool CameraAdjust::MoveRuns() const {
  const CameraTransitionController* moves = transitionController->Get();
  return moves && moves->IsTransitionActive();
}

void CameraAdjust::OnUpdate() {
  if (!OwnCamera() || MoveRuns() || IsHeld()) return;
  float ratio = 0;
  // The margin ignores tiny changes. Going from 1920x1080 to 1366x768 shifts the ratio by less
  // than 0.001 and does nothing, while going to 1920x1200 drops it from 1.778 to 1.6 and frames
  // anew.
  if (!ScreenRatio(ratio) || std::abs(ratio - lastAspectRatio) <= 0.01f) return;
  AdjustCameraForAspectRatio();
  // Stored only after framing, so a change that happens during a hold still differs once the hold
  // ends and is applied then.
  lastAspectRatio = ratio;
}

void CameraAdjust::ForceAdjustCamera() { AdjustCameraForAspectRatio(); }

// Returns the member itself and not a copy, because AdjustCameraForAspectRatio tells the records
// apart by address.
CameraSettings& CameraAdjust::GetCurrentAspectRatioSettings() {
  float ratio = 0;
  if (!ScreenRatio(ratio)) return defaultSettings;
  // The order matters: a ratio within the 4:3 limit may also lie within the 16:10 limit, so the
  // narrowest is asked first. What falls between the 16:10 and super wide limits gets the default.
  if (ratio <= ratio4x3Threshold) return ratio4x3Settings;
  if (ratio <= ratio16x10Threshold) return ratio16x10Settings;
  if (ratio >= superWideThreshold) return superWideSettings;
  return defaultSettings;
}

void CameraAdjust::AdjustCameraForAspectRatio() {
  float ratio = 0;
  if (!OwnCamera() || !ScreenRatio(ratio)) return;
  Log::Info("Current aspect ratio: {:.3f} (Screen: {}x{})", ratio, platform::Screen::Width(), platform::Screen::Height());
  // Kept as a reference for the address checks below; a copy would match none of them and always
  // be logged as the default.
  const CameraSettings& settings = GetCurrentAspectRatioSettings();
  if (&settings == &ratio4x3Settings)
    Log::Info("Using 4:3 settings");
  else if (&settings == &ratio16x10Settings)
    Log::Info("Using 16:10 settings");
  else if (&settings == &superWideSettings)
    Log::Info("Using super wide settings");
  else
    Log::Info("Using 16:9 default settings");
  ApplyCameraSettings(settings);
}

// Writes the camera directly with no easing, so the new framing shows as a jump.
void CameraAdjust::ApplyCameraSettings(const CameraSettings& settings) {
  platform::Camera* camera = OwnCamera();
  if (!camera) return;
  camera->fieldOfView = settings.fieldOfView;
  camera->GetTransform().SetPosition(settings.position);
}
