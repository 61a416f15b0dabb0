#include "core/modes/GameModeFactory.h"

#include "core/modes/Type2Counting.h"
#include "core/modes/Type3ComposeDecompose.h"
#include "core/modes/Type4TenFrame.h"
#include "core/modes/Type5Groups.h"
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

}  // namespace

std::unique_ptr<IGameMode> CreateGameMode(LearningObjectiveType type, DropZoneListRef dropZones) {
  switch (type) {
    case LearningObjectiveType::Counting:
      return std::make_unique<Type2Counting>(std::move(dropZones));
    case LearningObjectiveType::ComposeDecompose:
      return std::make_unique<Type3ComposeDecompose>(std::move(dropZones));
    case LearningObjectiveType::TenFrame:
      return std::make_unique<Type4TenFrame>(std::move(dropZones));
    case LearningObjectiveType::Groups:
      return std::make_unique<Type5Groups>(std::move(dropZones));
    default:
      break;
  }
  platform::Log::Warning("GameEngine: Game mode {} for objective {} is not available; the round plays without one",
                         ModeName(type), Config::ToText(type));
  return nullptr;
}

}  // namespace Quorvel::Engine::Modes
