#pragma once

#include <memory>
#include <string>

#include "core/config/LevelData.h"

namespace Quorvel::Config {

// A level authored as a data asset, for development starts.
struct LevelAsset {
  std::string name;  // the asset's name, its identity in the development level list
  std::shared_ptr<LevelData> level = std::make_shared<LevelData>();  // null: the asset holds no level
  // The level definition the level was read from, when it came from content; read again when the
  // level is picked, so the level's own texts are the ones in force when it plays.
  std::string document;
};

}  // namespace Quorvel::Config
