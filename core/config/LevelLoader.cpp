#include "core/config/LevelLoader.h"

#include "platform/base/Log.h"

namespace Quorvel::Config {

std::shared_ptr<LevelData> LevelLoader::Load() const {
  if (levelAsset && levelAsset->level && !levelAsset->level->rounds.empty()) return levelAsset->level;
  platform::Log::Error("LevelLoader: No LevelAsset assigned or LevelAsset is empty.");
  return nullptr;
}

}  // namespace Quorvel::Config
