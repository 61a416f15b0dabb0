/*
 * Steps a test world frame by frame to check how FlutterBootstrapper picks a level text, parses it
 * and hands the level to the GameEngine. The registry flag and the pending document are
 * process-wide, so a test sets them itself and then counts frames. The hand-over is read back as
 * the engine's player difficulty: PK marks the pending document, K the sample, and nullopt no
 * hand-over. The engine's missing-rounds error is the second witness, logged once when a level
 * without rounds arrives.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/engine/GameEngine.h"
#include "core/engine/RoundEngineComponents.h"
#include "host/loading/FlutterBootstrapper.h"
#include "tests/host/loading/LoadingTestSupport.h"
#include "tests/support/LogCapture.h"

namespace {

using loadingtest::LoadingFixture;
using platform::LogType;
using Quorvel::ActivityBridge::ActivityPayloadStore;
using Quorvel::Config::PlayerDifficultyLevel;
using Quorvel::Content::ContentRegistry;
using Quorvel::Engine::FlutterBootstrapper;
using Quorvel::Engine::GameEngine;
using testsupport::LogCapture;

// Levels without rounds: the engine takes them and plays nothing, so the hand-over shows alone.
constexpr const char* kDocument = R"({"activity_info": {"level_data": {"difficulty": "PK"}, "rounds": []}})";
constexpr const char* kSample = R"({"level_data": {"difficulty": "K"}, "rounds": []})";
constexpr const char* kMissingRounds = "GameEngine.InitializeAndRun: Provided LevelData is missing rounds.";

class FlutterBootstrapperTest : public LoadingFixture {
 protected:
  void SetUp() override {
    LoadingFixture::SetUp();
    Quorvel::Engine::RegisterRoundEngineComponents();
  }
  // The main scene: a round engine that does not start by itself, then the bootstrapper.
  FlutterBootstrapper& MakeMainScene(bool withEngine = true) {
    if (withEngine) {
      engine = &world->CreateObject("GameEngine").AddComponent<GameEngine>();
      engine->autoStart = false;
    }
    return world->CreateObject("Bootstrapper").AddComponent<FlutterBootstrapper>();
  }
  // Gives nullopt both without an engine and with an engine that has no level yet, so the case
  // without an engine can use the same check.
  std::optional<PlayerDifficultyLevel> HandedOver() const {
    if (!engine || !engine->CurrentLevel()) return std::nullopt;
    return engine->CurrentLevel()->playerDifficultyLevel;
  }
  // A clean world for one table case, with content ready and the host's document pending.
  void FreshCase(const char* document) {
    ResetWorld();
    ResetState();
    ContentRegistry::SetInitialized(true);
    ActivityPayloadStore::Set(document);
    // The pointer belongs to the previous case's world, and MakeMainScene(false) leaves it alone;
    // without this line HandedOver would read an engine that is gone.
    engine = nullptr;
  }
  GameEngine* engine = nullptr;
};

TEST_F(FlutterBootstrapperTest, PicksTheDocumentThenTheSampleThenNothing) {
  struct Case {
    const char* name;
    const char* document;
    bool autoStartWithSample;
    const char* sample;
    std::optional<PlayerDifficultyLevel> expected;
  };
  const Case cases[] = {
      {"document wins over the sample", kDocument, true, kSample, PlayerDifficultyLevel::PK},
      {"sample without a document", "", true, kSample, PlayerDifficultyLevel::K},
      {"sample not asked for", "", false, kSample, std::nullopt},
      {"empty sample", "", true, "", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FreshCase(c.document);
    // Captured after the resets, so the counts below cover this case's frames only.
    LogCapture log;
    auto& boot = MakeMainScene();
    boot.autoStartWithSample = c.autoStartWithSample;
    boot.sampleCidJson = c.sample;
    // Start, parse and hand-over take three frames, as the next test pins down; the fourth is
    // spare.
    Steps(4);
    EXPECT_EQ(HandedOver(), c.expected);
    std::string pending;
    EXPECT_FALSE(ActivityPayloadStore::TryGet(pending));  // a pending document is consumed
    // The engine's complaint proves that the level arrived exactly once. With nothing to play, the
    // bootstrapper stays silent: that is a normal outcome and not an error.
    if (c.expected) {
      EXPECT_EQ(log.Count(LogType::Error, kMissingRounds), 1);
    } else {
      EXPECT_EQ(log.CountContaining("FlutterBootstrapper"), 0u);
      EXPECT_EQ(log.Count(LogType::Error), 0);
    }
  }
}

TEST_F(FlutterBootstrapperTest, TakesTheDocumentAtStartParsesNextFrameAndHandsOverTheFrameAfter) {
  ContentRegistry::SetInitialized(true);
  ActivityPayloadStore::Set(kDocument);
  MakeMainScene();
  std::string pending;
  Step();  // start: the document is taken
  EXPECT_FALSE(ActivityPayloadStore::TryGet(pending));
  EXPECT_EQ(HandedOver(), std::nullopt);
  Step();  // one frame later: the parse, audio ready at once (no http base)
  EXPECT_EQ(HandedOver(), std::nullopt);
  Step();  // the frame after the parse
  EXPECT_EQ(HandedOver(), PlayerDifficultyLevel::PK);
}

TEST_F(FlutterBootstrapperTest, WaitsForTheRegistryWithoutLimit) {
  ActivityPayloadStore::Set(kDocument);
  MakeMainScene();
  // Ten times the three frames that a ready registry needs, so a hidden limit on the wait would
  // have to be longer than this to go unnoticed.
  Steps(30);
  std::string pending;
  EXPECT_TRUE(ActivityPayloadStore::TryGet(pending));  // still pending: nothing taken yet
  ContentRegistry::SetInitialized(true);
  Step();  // tested once per frame: taken in the next one
  EXPECT_FALSE(ActivityPayloadStore::TryGet(pending));
  Step();
  EXPECT_EQ(HandedOver(), std::nullopt);
  Step();
  EXPECT_EQ(HandedOver(), PlayerDifficultyLevel::PK);
}

TEST_F(FlutterBootstrapperTest, ErrorPaths) {
  struct Case {
    const char* name;
    bool withEngine;
    const char* document;
    const char* error;
  };
  const Case cases[] = {
      {"no round engine", false, kDocument, "FlutterBootstrapper: GameEngine not found in scene."},
      {"unreadable level", true, R"({"activity_info": 5})", "FlutterBootstrapper: Failed to parse CID; cannot start level."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FreshCase(c.document);
    LogCapture log;
    MakeMainScene(c.withEngine);
    Steps(4);
    // One error of its own and none from the engine: the bootstrapper stops before the hand-over.
    // The last check matters most for the first case, where HandedOver gives nullopt whatever
    // happens.
    EXPECT_EQ(log.Count(LogType::Error, c.error), 1);
    EXPECT_EQ(HandedOver(), std::nullopt);
    EXPECT_EQ(log.Count(LogType::Error, kMissingRounds), 0);
  }
}

TEST_F(FlutterBootstrapperTest, FindsAnUnsetEngineAndStopsWithItsComponent) {
  ContentRegistry::SetInitialized(true);
  ActivityPayloadStore::Set(kDocument);
  auto& boot = MakeMainScene();
  // The reference starts unset, so the engine found after the first frame was looked up in the
  // scene by the bootstrapper.
  ASSERT_FALSE(boot.gameEngine);
  Step();
  EXPECT_EQ(boot.gameEngine.Get(), engine);
  // By now the document is taken but not parsed. Four more frames would be enough for a hand-over
  // if the routine outlived its component.
  world->Destroy(&boot);  // the parse routine dies with it
  Steps(4);
  EXPECT_EQ(HandedOver(), std::nullopt);
}

}  // namespace
