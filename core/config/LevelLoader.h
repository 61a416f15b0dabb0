#pragma once

#include <memory>

#include "core/config/LevelAsset.h"
#include "core/config/LevelData.h"
#include "platform/scene/Component.h"

namespace Quorvel::Config {

// Holds the level asset a development start plays.
class LevelLoader : public platform::Component {
  QV_COMPONENT(LevelLoader)

 public:
  static void Register();

  std::shared_ptr<LevelAsset> levelAsset;  // set in the scene

  // The asset's level when it has at least one round; otherwise an error line and null.
  std::shared_ptr<LevelData> Load() const;
};

}  // namespace Quorvel::Config
