#pragma once

#include <memory>

#include "core/config/LevelData.h"

namespace Quorvel::Config {

// A level authored as a data asset, for development starts.
struct LevelAsset {
  std::shared_ptr<LevelData> level = std::make_shared<LevelData>();
};

}  // namespace Quorvel::Config
