#include "core/modes/GameModeFactory.h"

#include "core/modes/Type1BasicAddSubtract.h"
#include "core/modes/Type2Counting.h"
#include "core/modes/Type6Fluency.h"
#include "platform/base/Log.h"

using Quorvel::Config::LearningObjectiveType;

namespace Quorvel::Engine::Modes {

namespace {

const char* ModeName(LearningObjectiveType type) {
  switch (type) {
    case LearningObjectiveType::Counting: return "Type2Counting";
    case LearningObjectiveType::ComposeDecompose: return "Type3ComposeDecompose";
    case LearningObjectiveType::TenFrame: return "Type4TenFrame";
    case LearningObjectiveType::Groups: return "Type5Groups";
    case LearningObjectiveType::Fluency: return "Type6Fluency";
    default: return "Type1BasicAddSubtract";
  }
}

// Objectives 2 to 6 have modes of their own; only the rest fall back to add/subtract.
bool NamesItsOwnMode(LearningObjectiveType type) {
  const auto value = static_cast<int>(type);
  return value >= static_cast<int>(LearningObjectiveType::Counting) &&
         value <= static_cast<int>(LearningObjectiveType::Fluency);
}

}  // namespace

std::unique_ptr<IGameMode> CreateGameMode(LearningObjectiveType type, DropZoneListRef dropZones) {
  switch (type) {
    case LearningObjectiveType::Counting:
      return std::make_unique<Type2Counting>(std::move(dropZones));
    case LearningObjectiveType::Fluency:
      return std::make_unique<Type6Fluency>(std::move(dropZones));
    default:
      if (!NamesItsOwnMode(type)) return std::make_unique<Type1BasicAddSubtract>(std::move(dropZones));
      break;
  }
  platform::Log::Error("GameEngine: Game mode {} for objective {} is not available", ModeName(type),
                       Config::ToText(type));
  return nullptr;
}

}  // namespace Quorvel::Engine::Modes
