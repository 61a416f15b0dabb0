#pragma once

#include "platform/base/LifeFlag.h"

namespace Quorvel::Engine::Themes {

// Whether the caller shuffles the order of a spawn batch.
class IRandomizedSpawnProvider {
 public:
  virtual ~IRandomizedSpawnProvider() = default;

  virtual bool IsRandomizeSpawnOrderEnabled() const = 0;

  virtual const platform::LifeToken& Life() const = 0;
};

}  // namespace Quorvel::Engine::Themes
