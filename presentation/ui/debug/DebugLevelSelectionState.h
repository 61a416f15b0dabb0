#pragma once

#include <memory>

#include "core/config/LevelAsset.h"

namespace Quorvel::Engine::UI {

// The level picked in the development level list and not yet taken. The round engine takes it
// once when it starts without a host start document. Main thread only.
class DebugLevelSelectionState {
 public:
  // A later pick replaces an earlier one.
  static void Set(std::shared_ptr<const Config::LevelAsset> levelAsset);
  // Gives the pending level and clears it; true when one was pending.
  static bool TryConsume(std::shared_ptr<const Config::LevelAsset>& levelAsset);

 private:
  static std::shared_ptr<const Config::LevelAsset>& Pending();
};

}  // namespace Quorvel::Engine::UI
