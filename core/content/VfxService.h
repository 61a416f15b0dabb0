#pragma once

#include "core/config/ConfigTypes.h"
#include "platform/routines/Routine.h"

// The pick-up and clear effect templates of the manipulatives, cached once the content registry
// has published its effects. The templates stay the content system's: callers instantiate
// copies. Main thread only.
class VfxService {
 public:
  // Both templates taken (either may be null when it did not load).
  static bool IsLoaded();
  // Waits for the registry (once per frame, no limit), then takes both templates. Ends at once
  // when both are already cached, and with nothing cached when no effects were published.
  static platform::Routine EnsureLoaded();
  static Quorvel::Config::ObjectTemplate GetPickupPrefab();
  static Quorvel::Config::ObjectTemplate GetClearPrefab();
  // Forgets both templates so the next activity caches again. Nothing is destroyed here: the
  // templates belong to the content system, which frees them when their handles are released.
  static bool Cleanup();
};
