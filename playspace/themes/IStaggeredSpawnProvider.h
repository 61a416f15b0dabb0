#pragma once

#include "platform/base/LifeFlag.h"

namespace Quorvel::Engine::Themes {

// Spreads a spawn batch over time: the caller resets the timing before the batch and waits for
// IsReadyToSpawn() between spawns while staggering is on.
class IStaggeredSpawnProvider {
 public:
  virtual ~IStaggeredSpawnProvider() = default;

  virtual bool IsStaggeredSpawningEnabled() const = 0;
  virtual bool IsReadyToSpawn() = 0;
  virtual void ResetSpawnTiming() = 0;

  virtual const platform::LifeToken& Life() const = 0;
};

}  // namespace Quorvel::Engine::Themes
