#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/config/CidTextEntry.h"
#include "core/config/LevelEnums.h"
#include "platform/base/JsonBinder.h"

namespace Quorvel {

// The level block of the level definition as the document writes it.
struct CidLevelData {
  // None when missing, empty or unknown; the reader then picks its own default.
  std::optional<Config::LearningObjectiveType> learning_objective;
  std::optional<Config::PlayerDifficultyLevel> difficulty;
  std::optional<bool> show_drop_zone_counts;
  std::vector<std::optional<CidTextEntry>> localized_texts;
  std::string tap_correct_vo;  // only preloaded
  std::string all_rounds_complete_vo_audio_path;
  std::vector<std::string> counting_vo_clips;  // entry n speaks the number n
};

}  // namespace Quorvel

template <>
struct platform::JsonSchema<Quorvel::CidLevelData> {
  static void Describe(JsonFields<Quorvel::CidLevelData>& f) {
    using T = Quorvel::CidLevelData;
    f.Field("learning_objective", &T::learning_objective)
        .Field("difficulty", &T::difficulty)
        .Field("show_drop_zone_counts", &T::show_drop_zone_counts)
        .Field("localized_texts", &T::localized_texts)
        .Field("tap_correct_vo", &T::tap_correct_vo)
        .Field("all_rounds_complete_vo_audio_path", &T::all_rounds_complete_vo_audio_path)
        .Field("counting_vo_clips", &T::counting_vo_clips);
  }
};
