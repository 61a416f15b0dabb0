#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/config/ConfigTypes.h"
#include "core/config/LevelEnums.h"
#include "core/config/RoundData.h"
#include "core/config/WorldThemeAsset.h"

namespace Quorvel::Config {

// One level: objective, difficulty, theme, rounds and the level-wide clips. Shared: clip loads
// that finish late keep it alive and fill their field then.
struct LevelData {
  std::string levelName;  // authored name; the level reader never sets it
  LearningObjectiveType learningObjectiveType{};  // 0 until set
  PlayerDifficultyLevel playerDifficultyLevel = PlayerDifficultyLevel::TT;
  std::shared_ptr<const Engine::Themes::WorldThemeAsset> worldThemeAsset;
  int numberOfRounds = 1;  // declared count, checked against rounds by IsValid
  std::vector<std::shared_ptr<RoundData>> rounds;
  PlayerInputType playerInputInterfaceType = PlayerInputType::SingleNumber;
  bool enableDropZoneCounts = true;
  AudioClipPtr allRoundsCompletedVo;
  AudioClipPtr countingPhaseTutorialVo;
  AudioClipPtr bgmGameplay;
  std::vector<AudioClipPtr> countingVoClips = std::vector<AudioClipPtr>(11);  // clip n speaks n
  std::string vfxAllRoundsCompleted;
  ObjectTemplate checkMarkPrefab;

  // levelName, or "<objective>_<difficulty>" such as "Counting_PK".
  std::string GetDisplayName() const;
  // True when the declared count matches and every round is valid; else false with the first
  // problem found ("Round 2: ..." for the second round).
  bool IsValid(std::string& errorMessage) const;

  static PlayerInputType GetRecommendedInputType(LearningObjectiveType objective, PlayerDifficultyLevel difficulty);
  static bool ShouldEnableDropZoneCounts(LearningObjectiveType objective, PlayerDifficultyLevel difficulty);
};

}  // namespace Quorvel::Config
