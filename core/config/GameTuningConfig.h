#pragma once

#include "platform/anim/Ease.h"
#include "platform/base/LifeFlag.h"

namespace Quorvel::Config {

// The game's tuning record, the content asset "Config/GameTuningConfig". The content system
// owns it; everyone reads it through Instance().
class GameTuningConfig {
 public:
  // Drag and pick-up.
  float dragHeight = 1.0f;
  float heightTweenDuration = 0.25f;
  platform::Ease heightTweenEase = platform::Ease::OutCubic;
  float punchScaleStrength = 0.2f;
  float punchScaleDuration = 0.3f;
  // Throw.
  bool enableThrow = true;
  float throwSampleWindow = 0.15f;
  float minThrowSpeed = 1.5f;
  float maxThrowSpeed = 20.0f;
  float upwardThrowBoost = 0.0f;
  // Respawn arc.
  float respawnDuration = 1.2f;
  float respawnArcHeight = 1.5f;
  float respawnArcPeakPosition = 0.5f;
  platform::Ease respawnEase = platform::Ease::InOutQuad;
  // Taps and the drag clamp.
  float tapTimeThreshold = 0.3f;
  float tapDistanceThresholdPixels = 100.0f;
  float dragClampViewportScale = 1.0f;
  bool dragClampUseCircle = false;
  // Counting and nudges.
  int maxCountingAttempts = 3;
  float incorrectAttemptDelay = 1.0f;
  float inactivityNudgeDelay = 12.0f;
  // Mode cameras.
  float cameraHeightOffset = 26.0f;
  float cameraZOffset = -10.5f;
  float cameraRotationAngle = 68.0f;
  float cameraTransitionDuration = 1.5f;
  float type3CameraHeightOffset = 26.0f;
  float type3CameraZOffset = -10.5f;
  float type3CameraRotationAngle = 68.0f;
  float type3CameraTransitionDuration = 1.5f;
  // Round flow delays.
  float introVoDelay = 0.5f;
  float roundCompletionDelay = 1.0f;
  float poofDelay = 0.5f;
  float poofStaggerDelay = 0.02f;
  float leverToSpawnDelay = 2.5f;
  float prefilledSpawnDelay = 0.35f;
  float endGameOverlayDelay = 3.0f;

  // The record the content registry published, or null (with an error line on every call that
  // finds none). The cache holds a checked handle: once the content releases the record, the
  // next call takes whatever the registry holds then. Valid for the current frame only.
  static GameTuningConfig* Instance();
  // Instance(), or a record of the code defaults while none is published.
  static const GameTuningConfig& InstanceOrDefaults();

  // Reads dead once this record is destroyed, so handles to it never follow freed memory.
  const platform::LifeToken& Life() const { return life_.token; }

 private:
  struct LifeMark {
    platform::LifeToken token = platform::MakeLifeToken();
    LifeMark() = default;
    LifeMark(const LifeMark&) : token(platform::MakeLifeToken()) {}  // a copy is another record
    LifeMark& operator=(const LifeMark&) { return *this; }
    ~LifeMark() { token->alive = false; }
  };
  LifeMark life_;
};

}  // namespace Quorvel::Config
