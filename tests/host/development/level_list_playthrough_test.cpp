/*
 * Plays levels through the development level list: a session opens the main scene, the list is
 * opened, a row is picked, and stepping the session carries out the reload and the play. Round
 * events and bridge actions tell the tests how far the level got. Development mode, the pending
 * selection and the event sources are reached statically, outside the session, so the fixture puts
 * the first two back after each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/config/LevelAsset.h"
#include "core/config/RoundData.h"
#include "core/engine/GameEngine.h"
#include "core/engine/RoundEvents.h"
#include "host/autoplay/DevelopmentLevelList.h"
#include "host/autoplay/HostSession.h"
#include "host/autoplay/ScriptedChild.h"
#include "host/loading/LoadingSceneController.h"
#include "platform/base/Development.h"
#include "platform/base/Event.h"
#include "platform/base/Time.h"
#include "platform/scene/Scene.h"
#include "platform/scene/World.h"
#include "presentation/tutorial/TutorialController.h"
#include "presentation/ui/debug/DebugLevelSelectUI.h"
#include "presentation/ui/debug/DebugLevelSelectionState.h"
#include "tests/support/Examples.h"
#include "tests/support/LogCapture.h"

using Quorvel::Autoplay::DevelopmentLevelList;
using Quorvel::Autoplay::HostSession;
using Quorvel::Engine::GameEngine;
using Quorvel::Engine::RoundEvents;
using Quorvel::Engine::UI::DebugLevelSelectUI;

namespace {

constexpr double kMaxLevelSeconds = 900;

// A development run of the game as `quorvel playthrough --level` drives it: an activity with no
// start document, the main scene waiting, the list opened by its button.
class LevelListPlaythroughTest : public ::testing::Test {
 protected:
  // Development mode goes on before the session is built. A failed assertion here makes gtest skip
  // the test body, but TearDown still runs.
  void SetUp() override {
    platform::Development::SetEnabled(true);
    session = std::make_unique<HostSession>();
    ASSERT_TRUE(session->Ok()) << session->Error();
    std::string error;
    ASSERT_TRUE(DevelopmentLevelList::OpenMainScene(*session, error)) << error;
  }
  void TearDown() override {
    // The session goes first, while development mode is still on. Consuming the selection
    // afterwards keeps a pick that was left pending from reaching the next test.
    session.reset();
    platform::Development::SetEnabled(false);
    std::shared_ptr<const Quorvel::Config::LevelAsset> stale;
    Quorvel::Engine::UI::DebugLevelSelectionState::TryConsume(stale);
  }

  // List and Engine search the world on each call, because a reload replaces the objects and an
  // earlier pointer would then dangle.
  DebugLevelSelectUI* List() { return session->World().FindFirst<DebugLevelSelectUI>(); }
  GameEngine* Engine() { return session->World().FindFirst<GameEngine>(); }
  // Counts loaded copies by path. A result of 2 after a pick would mean the old copy stayed beside
  // the new one.
  int MainScenes() {
    int count = 0;
    for (const platform::Scene* scene : session->World().LoadedScenes())
      if (scene->Path() == "Assets/Scenes/Main.lumo") ++count;
    return count;
  }

  DebugLevelSelectUI& Open() {
    std::string error;
    DebugLevelSelectUI* list = DevelopmentLevelList::OpenList(*session, error);
    EXPECT_NE(list, nullptr) << error;
    return *list;
  }

  std::unique_ptr<HostSession> session;
};

TEST_F(LevelListPlaythroughTest, APickedLevelReloadsTheMainSceneAndPlaysToItsEnd) {
  // The Ref turns false once its engine is destroyed, which is how the test later sees that the
  // first scene copy went away.
  platform::Ref<GameEngine> firstEngine(Engine());
  ASSERT_TRUE(firstEngine);
  // Taken by value on purpose: a reference would follow the controller to the new handle, and the
  // later comparison would compare it with itself.
  const auto firstHandle = Quorvel::Engine::Loading::LoadingSceneController::MainSceneHandle();
  ASSERT_TRUE(firstHandle.has_value());

  DebugLevelSelectUI& list = Open();
  ASSERT_EQ(DevelopmentLevelList::RowTexts(list), testsupport::ExampleLevelRows()) << "every sample level once";

  std::vector<std::string> rounds;
  // Declared after the vector, so it is destroyed before the vector its handlers write to.
  platform::SubscriptionSet subs;
  subs += RoundEvents::OnRoundInit.Subscribe([&](const auto& e) { rounds.push_back("init " + std::to_string(e.TotalRounds())); });
  subs += RoundEvents::OnRoundComplete.Subscribe(
      [&](const auto& e) { rounds.push_back("round " + std::to_string(e.RoundIndex()) + " " + ToText(e.Result())); });
  std::string error;
  ASSERT_TRUE(DevelopmentLevelList::Pick(list, "counting_pk_factory", error)) << error;
  ASSERT_TRUE(session->StepUntilAction("flutter-bridge-activity-completed", kMaxLevelSeconds))
      << (session->Child() ? session->Child()->Waiting() : "");

  // The whole sequence is compared, so a second init, a repeated round or a wrong answer fails as
  // surely as a missing round.
  const std::vector<std::string> expected{"init 3", "round 0 Correct", "round 1 Correct", "round 2 Correct"};
  EXPECT_EQ(rounds, expected);
  EXPECT_FALSE(firstEngine) << "the first copy of the main scene is gone";
  ASSERT_NE(Engine(), nullptr);
  EXPECT_EQ(MainScenes(), 1);
  const auto& handle = Quorvel::Engine::Loading::LoadingSceneController::MainSceneHandle();
  ASSERT_TRUE(handle.has_value());
  EXPECT_NE(handle->Result().sceneHandle, firstHandle->Result().sceneHandle) << "the new copy's handle is kept";
  EXPECT_EQ(handle->Result().Get(), session->World().ActiveScene());
  // The new copy's tutorial took over from the old copy's as the scenes changed places.
  auto* tutorial = Quorvel::Tutorial::TutorialController::Instance();
  ASSERT_NE(tutorial, nullptr) << "the reloaded scene has its tutorial";
  EXPECT_EQ(tutorial->Object().GetScene(), session->World().ActiveScene());
}

TEST_F(LevelListPlaythroughTest, ALevelListedByTheSceneWinsOverTheLabelledOneOfItsName) {
  auto listed = std::make_shared<Quorvel::Config::LevelAsset>();
  listed->name = "counting_k_tubes";
  // Four rounds against the three of the sample level with this name, so the count in the row text
  // tells which of the two won.
  for (int i = 0; i < 4; ++i) listed->level->rounds.push_back(std::make_shared<Quorvel::Config::RoundData>());
  auto empty = std::make_shared<Quorvel::Config::LevelAsset>();
  empty->name = "a_level_without_rounds";
  List()->levelAssets = {listed, empty};

  DebugLevelSelectUI& list = Open();
  std::vector<std::string> rows = testsupport::ExampleLevelRows();
  // The count changes in place: the listed level takes over the sample's row and adds none, so the
  // list grows only by the level without rounds.
  std::replace(rows.begin(), rows.end(), std::string("counting_k_tubes (3)"), std::string("counting_k_tubes (4)"));
  rows.insert(rows.begin(), "a_level_without_rounds (0)");
  EXPECT_EQ(DevelopmentLevelList::RowTexts(list), rows);

  // A pick without rounds keeps the scene that is playing.
  platform::Ref<GameEngine> engine(Engine());
  testsupport::LogCapture log;
  std::string error;
  ASSERT_TRUE(DevelopmentLevelList::Pick(list, "a_level_without_rounds", error)) << error;
  // Two seconds give an unwanted reload time to show before the engine and the scene count are
  // checked.
  session->Settle(2.0);
  EXPECT_EQ(log.Count(platform::LogType::Warning, "' has 0 rounds; selection ignored."), 1);
  EXPECT_TRUE(engine) << "the main scene was not reloaded";
  EXPECT_EQ(MainScenes(), 1);
}

// A level of every mode but counting, picked from the list, plays all its rounds and shows the
// level-completion effect its level asset names as the level ends.
TEST_F(LevelListPlaythroughTest, ALevelOfEveryModePlaysToItsEndWithItsCompletionEffect) {
  const char* levels[] = {"addsubtract_pk_tubes", "tenframe_pk_market", "groups_k_tubes", "compose_pk_factory",
                          "fluency_ps_factory"};
  for (const char* level : levels) {
    SCOPED_TRACE(level);
    // The first pass uses the session from SetUp. Later passes find it empty, because each pass
    // ends by resetting it.
    if (!session) {  // each later level starts from a fresh activity
      session = std::make_unique<HostSession>();
      ASSERT_TRUE(session->Ok()) << session->Error();
      std::string error;
      ASSERT_TRUE(DevelopmentLevelList::OpenMainScene(*session, error)) << error;
    }
    DebugLevelSelectUI& list = Open();
    int rounds = 0, completedRounds = 0;
    // -1 means not seen yet; zero could be a real game time.
    double allDone = -1, effectSeen = -1, signalled = -1;
    platform::SubscriptionSet subs;
    subs += RoundEvents::OnRoundInit.Subscribe([&](const auto& e) { rounds = e.TotalRounds(); });
    subs += RoundEvents::OnRoundComplete.Subscribe([&](const auto&) { ++completedRounds; });
    subs += RoundEvents::OnAllRoundsComplete.Subscribe([&](const auto&) { allDone = platform::Time::GameTime(); });
    subs += GameEngine::OnLevelCompletedSignal.Subscribe([&] { signalled = platform::Time::GameTime(); });
    std::string error;
    ASSERT_TRUE(DevelopmentLevelList::Pick(list, level, error)) << error;
    // The effect is polled for, as the test has no event for it, and only its first sighting after
    // the last round is recorded. The lookup comes before the return, so an effect that appears
    // together with the signal is still noted.
    const bool ended = session->StepUntil(
        [&] {
          if (allDone >= 0 && effectSeen < 0 && session->World().FindObject("LevelCompleteFireworks"))
            effectSeen = platform::Time::GameTime();
          return signalled >= 0;
        },
        kMaxLevelSeconds);
    ASSERT_TRUE(ended) << (session->Child() ? session->Child()->Waiting() : "");
    EXPECT_EQ(rounds, 3);
    EXPECT_EQ(completedRounds, 3);
    ASSERT_GE(effectSeen, 0) << "the completion effect played";
    // With the last round done at 40.0 and the effect first seen at 40.08, the difference of 0.08
    // passes; a first sighting at 40.2 would fail.
    EXPECT_LE(effectSeen - allDone, 0.1) << "as the level ends";
    // Strictly less: an effect first seen at the same game time as the signal fails.
    EXPECT_LT(effectSeen, signalled);
    // The signal comes from inside the game; this waits for the host's completion message too
    // before the session is dropped.
    ASSERT_TRUE(session->StepUntilAction("flutter-bridge-activity-completed", kMaxLevelSeconds));
    session.reset();
  }
}

}  // namespace
