#include "core/content/ContentRegistry.h"

#include <utility>

namespace Quorvel::Content {

namespace {
struct Published {
  bool initialized = false;
  platform::Ref<Config::GameTuningConfig> tuning;
  Config::ObjectTemplate checkmark;
};
Published& State() {
  static Published state;
  return state;
}
}  // namespace

bool ContentRegistry::IsInitialized() { return State().initialized; }
platform::Ref<Config::GameTuningConfig> ContentRegistry::GameTuningConfig() { return State().tuning; }
Config::ObjectTemplate ContentRegistry::CheckmarkPrefab() { return State().checkmark; }

void ContentRegistry::SetInitialized(bool initialized) { State().initialized = initialized; }
void ContentRegistry::SetGameTuningConfig(platform::Ref<Config::GameTuningConfig> config) {
  State().tuning = std::move(config);
}
void ContentRegistry::SetCheckmarkPrefab(Config::ObjectTemplate prefab) { State().checkmark = std::move(prefab); }

}  // namespace Quorvel::Content
