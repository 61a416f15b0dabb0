#pragma once

#include "core/config/ConfigTypes.h"
#include "core/config/GameTuningConfig.h"
#include "platform/scene/Ref.h"

namespace Quorvel::Content {

// Loads and owns the content of one activity and publishes it. Only the published state the
// level records read is here so far; the loads that fill it come with the content loading.
class ContentRegistry {
 public:
  // True after a complete, uncancelled initialisation.
  static bool IsInitialized();
  // The loaded tuning record, as a checked handle that reads null once the content is released.
  static platform::Ref<Config::GameTuningConfig> GameTuningConfig();
  // The loaded check-mark template, or null.
  static Config::ObjectTemplate CheckmarkPrefab();

  // Written by the content loads (and by tests standing in for them).
  static void SetInitialized(bool initialized);
  static void SetGameTuningConfig(platform::Ref<Config::GameTuningConfig> config);
  static void SetCheckmarkPrefab(Config::ObjectTemplate prefab);
};

}  // namespace Quorvel::Content
