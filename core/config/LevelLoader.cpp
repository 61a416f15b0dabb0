#include "core/config/LevelLoader.h"

#include "platform/base/Log.h"
#include "platform/scene/ComponentRegistry.h"

namespace Quorvel::Config {

std::shared_ptr<LevelData> LevelLoader::Load() const {
  if (levelAsset && levelAsset->level && !levelAsset->level->rounds.empty()) return levelAsset->level;
  platform::Log::Error("LevelLoader: No LevelAsset assigned or LevelAsset is empty.");
  return nullptr;
}

void LevelLoader::Register() {
  // The level asset is a content reference; the content system resolves it.
  platform::ComponentRegistry::Instance().Register<LevelLoader>("LevelLoader");
}

}  // namespace Quorvel::Config
