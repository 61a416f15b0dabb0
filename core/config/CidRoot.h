#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/config/CidLevelData.h"
#include "core/config/CidRound.h"
#include "platform/base/JsonBinder.h"

namespace Quorvel {

// The level definition as the document writes it.
struct CidRoot {
  std::string bgm_audio_path;
  std::string level_theme_key;
  std::optional<CidLevelData> level_data;
  std::vector<std::optional<CidRound>> rounds;  // a missing entry still counts as a round
};

}  // namespace Quorvel

template <>
struct platform::JsonSchema<Quorvel::CidRoot> {
  static void Describe(JsonFields<Quorvel::CidRoot>& f) {
    using T = Quorvel::CidRoot;
    f.Field("bgm_audio_path", &T::bgm_audio_path)
        .Field("level_theme_key", &T::level_theme_key)
        .Field("level_data", &T::level_data)
        .Field("rounds", &T::rounds);
  }
};
