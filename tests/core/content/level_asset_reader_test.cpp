/*
 * Checks that a completion effect stored beside the level definition reaches the parsed level.
 * Each case builds a document, reads it through DataRecordReader, checks the effect and the
 * warnings, then rereads the same asset and expects the same effect. An unusable value gives an
 * empty effect and one warning, not a failed read.
 */
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "core/content/LevelAssetReader.h"
#include "platform/base/Log.h"
#include "tests/support/LogCapture.h"

namespace {

using Quorvel::Content::DataRecordReader;

// A one-round level definition with `extra` beside it, as a level asset's file holds it.
nlohmann::json LevelFile(nlohmann::json extra) {
  // The outer braces after rounds make an array of one object, which the size check below counts
  // on. The update merges at the top level, so extra lands beside activity_info, and an empty
  // object changes nothing.
  nlohmann::json file = {
      {"activity_info",
       {{"level_data", {{"learning_objective", "Counting"}, {"difficulty", "PK"}}},
        {"rounds", {{{"target_items", {{{"key", "star"}, {"count", 2}}}}, {"target_count", 2}}}}}}};
  file.update(extra);
  return file;
}

TEST(LevelAssetReaderTest, TheCompletionEffectComesFromBesideTheLevelDefinition) {
  struct Case {
    const char* what;
    nlohmann::json extra;
    std::string effect;
    int warnings;
  };
  const Case cases[] = {
      {"named", {{"vfxAllRoundsCompleted", "levelComplete"}}, "levelComplete", 0},
      {"not named", nlohmann::json::object(), "", 0},
      {"not text", {{"vfxAllRoundsCompleted", 7}}, "", 1},
      {"far too long", {{"vfxAllRoundsCompleted", std::string(4096, 'x')}}, "", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::LogCapture log;
    const platform::DataAsset data("some_level", "LevelAsset", LevelFile(c.extra));
    std::string error;
    auto asset = DataRecordReader<Quorvel::Config::LevelAsset>::Read(data, error);
    ASSERT_TRUE(asset);
    ASSERT_TRUE(asset->level);
    ASSERT_EQ(asset->level->rounds.size(), 1u);
    EXPECT_EQ(asset->level->vfxAllRoundsCompleted, c.effect);
    // Counted before Reread, so the number covers the first read alone.
    EXPECT_EQ(log.Count(platform::LogType::Warning, "vfxAllRoundsCompleted is not an effect id"), c.warnings);

    // A pick reads the level again from its document; the effect comes with it.
    DataRecordReader<Quorvel::Config::LevelAsset>::Reread(*asset);
    ASSERT_TRUE(asset->level);
    EXPECT_EQ(asset->level->vfxAllRoundsCompleted, c.effect);
  }
}

}  // namespace
