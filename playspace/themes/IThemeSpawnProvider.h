#pragma once

#include "platform/base/LifeFlag.h"
#include "platform/base/Math.h"
#include "platform/render/Bounds.h"

namespace Quorvel::Config {
struct RoundData;
}

namespace Quorvel::Engine::Themes {

// A theme's own placement of a round's manipulatives. Implemented by scene components; Life()
// is the component's, so callers can keep a platform::Ref<IThemeSpawnProvider> across frames.
class IThemeSpawnProvider {
 public:
  virtual ~IThemeSpawnProvider() = default;

  // round may be null (a respawn fallback asks without one). spawnedIndexForType counts the
  // objects of that entry already placed, prefilled ones included. On true the caller spawns
  // at position and rotation instead of its own choice.
  virtual bool TryGetNextSpawn(const Config::RoundData* round, int manipulativeTypeIndex, int spawnedIndexForType,
                               const platform::Bounds& fallbackBounds, platform::Vec3& position,
                               platform::Quat& rotation) = 0;

  virtual const platform::LifeToken& Life() const = 0;
};

}  // namespace Quorvel::Engine::Themes
