/*
 * Finds the tuning record through one static weak handle, refilled from the content registry
 * whenever it reads null, with a record of code defaults as the last resort.
 */
#include "core/config/GameTuningConfig.h"

#include "core/content/ContentRegistry.h"
#include "platform/base/Log.h"
#include "platform/scene/Ref.h"

namespace Quorvel::Config {

namespace {
platform::Ref<GameTuningConfig>& Cache() {
  static platform::Ref<GameTuningConfig> instance;
  return instance;
}
}  // namespace

GameTuningConfig* GameTuningConfig::Instance() {
  auto& cache = Cache();
  if (auto* cached = cache.Get()) return cached;
  cache = Content::ContentRegistry::GameTuningConfig();
  if (auto* published = cache.Get()) return published;
  platform::Log::Error("GameTuningConfig: Not pre-loaded by ContentRegistry");
  return nullptr;
}

const GameTuningConfig& GameTuningConfig::InstanceOrDefaults() {
  // Static because the function returns a reference to it, which must outlive the call.
  static const GameTuningConfig defaults;
  const GameTuningConfig* published = Instance();
  return published ? *published : defaults;
}

}  // namespace Quorvel::Config
