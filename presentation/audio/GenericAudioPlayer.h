#pragma once

#include "platform/scene/Component.h"

// Sounds of a drop-zone container, called by its appear and exit animation events. The stamps
// are shared by every container, so several appearing together make one sound of each kind.
class GenericAudioPlayer : public platform::Component {
  QV_COMPONENT(GenericAudioPlayer)

 public:
  static void Register();

  float cooldownTime = 0.1f;  // game seconds between two sounds of one kind

  void PlayDropZoneAppearSFX();
  void PlayDropZoneExitSFX();

  // Back to "never sounded" (a new activity).
  static void ResetCooldowns();

 private:
  static inline float lastContainerSpawnTime_ = 0;  // game time of the last sound of the kind
  static inline float lastContainerExitTime_ = 0;
};
