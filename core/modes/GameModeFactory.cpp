/*
 * Maps a round's learning objective to a newly built mode, which the caller owns, and passes the
 * drop zone list on to it; objectives without a case of their own get the add/subtract mode.
 */
#include "core/modes/GameModeFactory.h"

#include "core/modes/Type1BasicAddSubtract.h"
#include "core/modes/Type2Counting.h"
#include "core/modes/Type3ComposeDecompose.h"
#include "core/modes/Type4TenFrame.h"
#include "core/modes/Type5Groups.h"
#include "core/modes/Type6Fluency.h"

using Quorvel::Config::LearningObjectiveType;

namespace Quorvel::Engine::Modes {

std::unique_ptr<IGameMode> CreateGameMode(LearningObjectiveType type, DropZoneListRef dropZones) {
  switch (type) {
    case LearningObjectiveType::Counting:
      // Only one case runs, so each may move the list out of the parameter. A new objective needs
      // its case here, or it falls to the default.
      return std::make_unique<Type2Counting>(std::move(dropZones));
    case LearningObjectiveType::ComposeDecompose:
      return std::make_unique<Type3ComposeDecompose>(std::move(dropZones));
    case LearningObjectiveType::TenFrame:
      return std::make_unique<Type4TenFrame>(std::move(dropZones));
    case LearningObjectiveType::Groups:
      return std::make_unique<Type5Groups>(std::move(dropZones));
    case LearningObjectiveType::Fluency:
      return std::make_unique<Type6Fluency>(std::move(dropZones));
    default:
      // Add/subtract, and every objective the game does not name (0 and past 6 included).
      return std::make_unique<Type1BasicAddSubtract>(std::move(dropZones));
  }
}

}  // namespace Quorvel::Engine::Modes
