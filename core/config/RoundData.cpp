/*
 * Answers questions about one round: its texts, whether it can be played, how many zones it has
 * and what each zone accepts. The text getters share one lookup that puts the level's text table
 * ahead of the round's own fields. The zone queries are stacked: the name check asks for the
 * zone's name list, which asks for the zone's config, so index and missing-entry handling sits in
 * that last step. Nothing here changes the round, and the queries also work on a round that has
 * not been validated.
 */
#include "core/config/RoundData.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <unordered_set>

#include <fmt/format.h>

#include "core/config/LocalizedText.h"

namespace Quorvel::Config {

// With prefix "text_correct" and roundIndex 2 the key is "text_correct_2". The lookup runs on each
// call, so the result follows the table of the level read last.
std::string RoundData::TextFor(std::string_view prefix, const std::string& fallback) const {
  return LocalizedText::Get(fmt::format("{}_{}", prefix, roundIndex), fallback);
}

std::string RoundData::correctAnswerText() const { return TextFor("text_correct", _correctAnswerText); }
std::string RoundData::incorrectAnswerTextTryAgain() const {
  return TextFor("text_try_again", _incorrectAnswerTextTryAgain);
}
std::string RoundData::incorrectAnswerTextNotRight() const {
  return TextFor("text_not_right", _incorrectAnswerTextNotRight);
}
std::string RoundData::incorrectAnswerTextAnswer() const { return TextFor("text_answer_is", _incorrectAnswerTextAnswer); }
std::string RoundData::selectNumberPrompt() const { return TextFor("text_select_number_prompt", _selectNumberPrompt); }
std::string RoundData::selectNumberEquationPrompt() const {
  return TextFor("text_select_number_equation_prompt", _selectNumberEquationPrompt);
}
std::string RoundData::countingPhaseTutorialText() const {
  return TextFor("text_counting_phase_tutorial", _countingPhaseTutorialText);
}

// Checks run in a fixed order and stop at the first problem, so later problems stay unreported. On
// success errorMessage is left empty.
bool RoundData::IsValid(std::string& errorMessage) const {
  errorMessage.clear();
  auto fail = [&](std::string message) {
    errorMessage = std::move(message);
    return false;
  };
  if (manipulatives.empty()) return fail("Round must have at least one manipulative defined");
  for (const auto& item : manipulatives) {
    if (!item.prefab) return fail("Manipulative has null prefab");
    if (item.count <= 0) return fail("Manipulative count must be positive");
  }
  if (!dropZoneConfigs.empty()) {
    int zones = GetDropZoneCount();
    // Both sides are widened to a signed type so that a negative customDropZoneCount stays
    // negative and cannot match a size. A Triple layout with two configs fails here with "exactly
    // 3 ... but 2".
    if (static_cast<long long>(zones) != static_cast<long long>(dropZoneConfigs.size()))
      return fail(fmt::format("Per-zone configuration requires exactly {} drop zone configs, but {} were specified",
                              zones, dropZoneConfigs.size()));
    // Unnamed manipulatives are left out, so a zone rule cannot refer to them. The set compares
    // exactly, as IsManipulativeValidForZone does.
    std::unordered_set<std::string> names;
    for (const auto& item : manipulatives)
      if (!item.manipulativeName.empty()) names.insert(item.manipulativeName);
    for (std::size_t i = 0; i < dropZoneConfigs.size(); ++i) {
      // isEnabled is not consulted: a disabled config must also name existing manipulatives. An
      // empty name list passes.
      const auto& config = dropZoneConfigs[i];
      if (!config) return fail(fmt::format("Drop zone config {} is null", i));
      for (const auto& name : config->validManipulativeNames) {
        if (name.empty()) return fail(fmt::format("Drop zone config {} has empty manipulative name", i));
        if (!names.contains(name))
          return fail(fmt::format(
              "Drop zone config {} references manipulative name '{}' which doesn't exist in round manipulatives", i,
              name));
      }
    }
  }
  // Only rounds without per-zone configs can fail here, since a non-empty list never matches a
  // count of zero or less above.
  if (dropZoneLayoutType == DropZoneLayoutType::Custom && customDropZoneCount <= 0)
    return fail("Custom drop zone layout requires positive customDropZoneCount");
  if (objectiveDescription.empty()) return fail("Objective description is required");
  return true;
}

int RoundData::GetDropZoneCount() const {
  switch (dropZoneLayoutType) {
    case DropZoneLayoutType::Double:
      return 2;
    case DropZoneLayoutType::Triple:
      return 3;
    case DropZoneLayoutType::TenFrame:
      return 10;
    case DropZoneLayoutType::Custom:
      // Returned as authored, so it can be zero or negative in a round that IsValid rejects.
      return customDropZoneCount;
    // Covers Single and any value without a case of its own.
    default:
      return 1;
  }
}

int RoundData::GetTotalManipulativeCount() const {
  // Counts come from the document unbounded, so the sum must not overflow.
  std::int64_t sum = 0;
  for (const auto& item : manipulatives) sum += item.count;
  // Two kinds of 2,000,000,000 each sum to 4,000,000,000 and return 2,147,483,647.
  return static_cast<int>(std::clamp<std::int64_t>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

bool RoundData::HasPerZoneManipulativesConfigured() const { return !dropZoneConfigs.empty(); }

const DropZoneConfig* RoundData::GetDropZoneConfig(int zoneIndex) const {
  if (zoneIndex < 0 || static_cast<std::size_t>(zoneIndex) >= dropZoneConfigs.size()) return nullptr;
  const auto& config = dropZoneConfigs[static_cast<std::size_t>(zoneIndex)];
  // The pointer leads into dropZoneConfigs and is valid only while that vector is left unchanged.
  return config ? &*config : nullptr;
}

const std::vector<std::string>* RoundData::GetValidManipulativeNamesForZone(int zoneIndex) const {
  const auto* config = GetDropZoneConfig(zoneIndex);
  return config && config->isEnabled ? &config->validManipulativeNames : nullptr;
}

bool RoundData::IsManipulativeValidForZone(std::string_view manipulativeName, int zoneIndex) const {
  const auto* names = GetValidManipulativeNamesForZone(zoneIndex);
  // A null list covers a disabled rule, a missing entry and an index outside the list, so zone 5
  // of a two-zone round accepts everything.
  if (!names || names->empty()) return true;
  return std::find(names->begin(), names->end(), manipulativeName) != names->end();
}

}  // namespace Quorvel::Config
