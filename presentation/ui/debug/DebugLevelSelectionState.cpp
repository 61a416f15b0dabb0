/*
 * Keeps one level in a function-local static, which belongs to no scene and so outlasts a reload.
 */
#include "presentation/ui/debug/DebugLevelSelectionState.h"

#include <utility>

namespace Quorvel::Engine::UI {

std::shared_ptr<const Config::LevelAsset>& DebugLevelSelectionState::Pending() {
  static std::shared_ptr<const Config::LevelAsset> pending;
  return pending;
}

void DebugLevelSelectionState::Set(std::shared_ptr<const Config::LevelAsset> levelAsset) {
  Pending() = std::move(levelAsset);
}

bool DebugLevelSelectionState::TryConsume(std::shared_ptr<const Config::LevelAsset>& levelAsset) {
  // The exchange empties the slot while reading it, so a second call gives null and false.
  levelAsset = std::exchange(Pending(), nullptr);
  return levelAsset != nullptr;
}

}  // namespace Quorvel::Engine::UI
