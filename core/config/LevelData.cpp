/*
 * Checks a level's rounds, builds its display name, and derives the recommended input and the drop
 * zone count setting from objective and difficulty.
 */
#include "core/config/LevelData.h"

#include <fmt/format.h>

namespace Quorvel::Config {

// An unset objective has no name, so a new, unnamed record gives "0_TT".
std::string LevelData::GetDisplayName() const {
  if (!levelName.empty()) return levelName;
  return fmt::format("{}_{}", ToText(learningObjectiveType), ToText(playerDifficultyLevel));
}

bool LevelData::IsValid(std::string& errorMessage) const {
  errorMessage.clear();
  // The signed cast keeps a negative declared count negative in the comparison. A new record
  // declares one round but holds none, so it fails here.
  if (static_cast<long long>(rounds.size()) != numberOfRounds) {
    errorMessage =
        fmt::format("Number of rounds ({}) does not match rounds list count ({})", numberOfRounds, rounds.size());
    return false;
  }
  for (std::size_t i = 0; i < rounds.size(); ++i) {
    std::string roundMessage;
    bool valid = false;
    if (rounds[i])
      valid = rounds[i]->IsValid(roundMessage);
    else
      roundMessage = "Round data is missing";
    if (!valid) {
      errorMessage = fmt::format("Round {}: {}", i + 1, roundMessage);
      return false;
    }
  }
  return true;
}

PlayerInputType LevelData::GetRecommendedInputType(LearningObjectiveType objective, PlayerDifficultyLevel difficulty) {
  using O = LearningObjectiveType;
  switch (objective) {
    case O::BasicAddSubtract:
    case O::Fluency:
      return difficulty == PlayerDifficultyLevel::TT ? PlayerInputType::Confirm : PlayerInputType::Equation;
    case O::Counting:
    case O::ComposeDecompose:
    case O::TenFrame:
    case O::Groups:
      return difficulty == PlayerDifficultyLevel::TT ? PlayerInputType::Confirm : PlayerInputType::SingleNumber;
  }
  // Reached by values outside the enum, such as the unset 0.
  return PlayerInputType::SingleNumber;
}

bool LevelData::ShouldEnableDropZoneCounts(LearningObjectiveType objective, PlayerDifficultyLevel difficulty) {
  using O = LearningObjectiveType;
  if (difficulty == PlayerDifficultyLevel::TT) return true;
  switch (objective) {
    case O::Counting:
    case O::TenFrame:
      return true;
    case O::ComposeDecompose:
    case O::Groups:
      // TT has already returned above, so PS (1) and PK (2) give true and K (3) gives false.
      return static_cast<int>(difficulty) < static_cast<int>(PlayerDifficultyLevel::K);
    default:
      return false;
  }
}

}  // namespace Quorvel::Config
