#pragma once

#include <memory>

#include "core/config/LevelEnums.h"
#include "core/modes/BaseGameMode.h"
#include "core/modes/IGameMode.h"

namespace Quorvel::Engine::Modes {

// The game mode of a learning objective, made fresh for one round with the engine's live zone
// list. Objectives outside 2 to 6 (0 included) play the add/subtract mode; never null.
std::unique_ptr<IGameMode> CreateGameMode(Config::LearningObjectiveType type, DropZoneListRef dropZones);

}  // namespace Quorvel::Engine::Modes
