#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/config/ConfigTypes.h"
#include "core/config/DropZoneConfig.h"
#include "core/config/LevelEnums.h"
#include "core/config/SpawnItem.h"

namespace Quorvel::Config {

// One round of a level. Filled once by the level reader (clips may arrive later through their
// loads) and only read afterwards.
struct RoundData {
  int roundIndex = 0;  // 0-based position in the level; key suffix of the round's texts
  std::vector<SpawnItem> manipulatives;
  ObjectSpawnType objectSpawnType = ObjectSpawnType::AppearRandom;
  DropZoneLayoutType dropZoneLayoutType = DropZoneLayoutType::Single;
  int customDropZoneCount = 1;
  // One per zone in zone order, or none; an entry may be missing in an authored level.
  std::vector<std::optional<DropZoneConfig>> dropZoneConfigs;
  std::string objectiveDescription;

  AudioClipPtr preIntroVoClip;
  AudioClipPtr introVoClip;
  AudioClipPtr inactivityNudgeVoClip;
  AudioClipPtr correctVo;
  AudioClipPtr incorrectAnswerVoTryAgain;
  AudioClipPtr incorrectAnswerVoNotRight;
  AudioClipPtr incorrectAnswerVoAnswer;
  AudioClipPtr countingPhaseVo;
  AudioClipPtr solveEquationVo;
  AudioClipPtr tapCorrectVo;
  AudioClipPtr equationAlreadyCreatedVo;
  AudioClipPtr roundCompleteVo;

  // Fallbacks of the text properties below; the level's text table wins over them. Public so
  // authored level assets can set them; game code reads the properties.
  std::string _correctAnswerText = "CORRECT!";
  std::string _incorrectAnswerTextTryAgain = "Wrong Answer! Try Again!";
  std::string _incorrectAnswerTextNotRight = "That's not quite right. Try again!";
  std::string _incorrectAnswerTextAnswer = "The answer is {0}";  // its callers fill {0}
  std::string _selectNumberPrompt = "Select a number:";
  std::string _selectNumberEquationPrompt = "Select the number that solves the equation.";
  std::string _countingPhaseTutorialText = "Count the objects by tapping each one.";
  std::string _roundCompleteText = "Round Complete!";

  BasicOperationMode basicOperationMode = BasicOperationMode::AutoFromDelta;
  bool startWithObjectsInDropZone = false;
  int startObjectsCount = 0;
  int targetDelta = 0;  // signed change to make: add or take away
  bool anyPrefabIsValid = true;
  int targetCount = 0;
  bool countAcrossAllDropZones = false;
  bool forcedEvenDistribution = false;
  int tenFrameTarget = 6;  // 1 to 10, 0 for none
  int initialCountForObjectsInDropZone = 0;
  std::string equationString = "4 + ? = 10";
  bool showEmptyDots = true;
  int objectsPerGroup = 0;
  int numberOfGroups = 0;

  // The level's text for "<prefix>_<roundIndex>", else the fallback field.
  std::string correctAnswerText() const;
  std::string incorrectAnswerTextTryAgain() const;
  std::string incorrectAnswerTextNotRight() const;
  std::string incorrectAnswerTextAnswer() const;
  std::string selectNumberPrompt() const;
  std::string selectNumberEquationPrompt() const;
  std::string countingPhaseTutorialText() const;

  // True when the round can be played as authored; else false with the first problem found.
  bool IsValid(std::string& errorMessage) const;
  int GetDropZoneCount() const;
  // Sum of the kinds' counts, taken in 64 bits and clamped to the int range.
  int GetTotalManipulativeCount() const;
  bool HasPerZoneManipulativesConfigured() const;
  // Null for an index outside the list, and for a missing entry.
  const DropZoneConfig* GetDropZoneConfig(int zoneIndex) const;
  // The zone's names when its rule exists and is enabled, else null.
  const std::vector<std::string>* GetValidManipulativeNamesForZone(int zoneIndex) const;
  // Names compare exactly; a zone without an enabled, non-empty list accepts every kind.
  bool IsManipulativeValidForZone(std::string_view manipulativeName, int zoneIndex) const;

 private:
  std::string TextFor(std::string_view prefix, const std::string& fallback) const;
};

}  // namespace Quorvel::Config
