#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/base/Log.h"
#include "tests/host/HostTeardownSupport.h"

namespace {

using namespace hostteardown;

int Count(const HostSession& s, std::string_view action, std::size_t from) {
  int n = 0;
  for (int i = s.IndexOf(action, from); i >= 0; i = s.IndexOf(action, static_cast<std::size_t>(i) + 1)) ++n;
  return n;
}

class CleanupAtStage : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    platform::Log::SetConsoleOutput(false);
    ASSERT_TRUE(session.Ok()) << session.Error();
    session.Ready();
    baseline = Snapshot::Of(session);
    level = ShortLevel(2);
    ASSERT_FALSE(level.empty());
  }
  void TearDown() override { platform::Log::SetConsoleOutput(true); }

  HostSession session;
  Snapshot baseline;
  std::string level;
};

TEST_P(CleanupAtStage, IsAnsweredLeavesNothingAndTheNextStartPlays) {
  HostSession& s = session;
  std::size_t startedAt = s.Messages().size();
  const Stage stage = Stages(startedAt)[static_cast<std::size_t>(GetParam())];
  SCOPED_TRACE(stage.name);

  s.Start(level);
  if (stage.maxGameSeconds > 0) s.Step();  // the start is handled at the next frame's drain
  ASSERT_TRUE(s.StepUntil([&] { return stage.reached(s); }, stage.maxGameSeconds)) << "stage never reached";

  const std::size_t cleanupAt = s.Messages().size();
  s.Cleanup();
  ASSERT_TRUE(s.StepUntilAction(kCleanedUp, 30, cleanupAt)) << "the cleanup was not answered";
  // Give a launch or a scene load that outlived the cleanup time to do what it would do: the
  // host was told the activity is gone, so nothing of it may come back.
  std::vector<std::string> loadedAfter;
  platform::Subscription loads = s.World().SceneLoaded.Subscribe(
      [&](const platform::Scene& scene, platform::LoadSceneMode) { loadedAfter.push_back(scene.Name()); });
  s.Settle(5);
  loads.Release();
  EXPECT_TRUE(loadedAfter.empty()) << "loaded after the cleanup was answered: " << Join(loadedAfter);
  EXPECT_FALSE(HasMessageContaining(s, "Failed to launch activity", startedAt));

  EXPECT_EQ(Count(s, kCleanedUp, cleanupAt), 1);
  const bool completedBefore = s.IndexOf(kCompleted, startedAt) >= 0 && s.IndexOf(kCompleted, startedAt) <
                                                                           static_cast<int>(cleanupAt);
  EXPECT_EQ(Count(s, kCompleted, cleanupAt), 0) << "a completion after the cleanup";
  EXPECT_EQ(completedBefore, std::string(stage.name) == "AfterCompletion");
  for (const auto& leftover : Leftovers(s, baseline)) ADD_FAILURE() << leftover;

  // The same process starts the next activity and plays it to its end, once.
  const std::size_t nextAt = s.Messages().size();
  s.Start(level);
  ASSERT_TRUE(s.StepUntilAction(kCompleted, 900, nextAt)) << "the next start did not complete";
  s.Settle(3);
  EXPECT_EQ(Count(s, kCompleted, nextAt), 1);
  EXPECT_EQ(Count(s, kCleanedUp, nextAt), 0);

  const std::size_t lastCleanupAt = s.Messages().size();
  s.Cleanup();
  ASSERT_TRUE(s.StepUntilAction(kCleanedUp, 30, lastCleanupAt));
  for (const auto& leftover : Leftovers(s, baseline)) ADD_FAILURE() << "after the next activity: " << leftover;
}

std::string StageName(const ::testing::TestParamInfo<int>& info) {
  std::size_t from = 0;
  return Stages(from)[static_cast<std::size_t>(info.param)].name;
}

INSTANTIATE_TEST_SUITE_P(EveryStage, CleanupAtStage, ::testing::Range(0, [] {
                           std::size_t from = 0;
                           return static_cast<int>(Stages(from).size());
                         }()),
                         StageName);

// Two cleanups at once while the level plays: both are answered, one teardown runs.
TEST(CleanupTwice, WhileARoundPlaysBothAreAnsweredAndOneTeardownRuns) {
  platform::Log::SetConsoleOutput(false);
  HostSession s;
  ASSERT_TRUE(s.Ok()) << s.Error();
  s.Ready();
  const Snapshot baseline = Snapshot::Of(s);
  s.Start(ShortLevel());
  ASSERT_TRUE(s.StepUntil([&] { return RoundObjectsOut(s); }, 60));
  const std::size_t cleanupAt = s.Messages().size();
  s.Cleanup();
  s.Cleanup();
  ASSERT_TRUE(s.StepUntil([&] { return Count(s, kCleanedUp, cleanupAt) >= 2; }, 30));
  s.Settle(2);
  EXPECT_EQ(Count(s, kCleanedUp, cleanupAt), 2);
  EXPECT_FALSE(HasMessageContaining(s, "Error while trying to stop activity", cleanupAt));
  for (const auto& leftover : Leftovers(s, baseline)) ADD_FAILURE() << leftover;
  platform::Log::SetConsoleOutput(true);
}

// A start accepted in the frames in which the previous exit reclaims memory, and its cleanup
// sent with it: that cleanup stops the new activity instead of joining the finished one's exit.
TEST(CleanupDuringReclamation, StopsTheActivityStartedMeanwhileAndEachCleanupIsAnsweredOnce) {
  platform::Log::SetConsoleOutput(false);
  HostSession s;
  ASSERT_TRUE(s.Ok()) << s.Error();
  s.Ready();
  const Snapshot baseline = Snapshot::Of(s);
  const std::string level = ShortLevel();
  s.Start(level);
  ASSERT_TRUE(s.StepUntil([&] { return RoundObjectsOut(s); }, 60));

  const std::size_t cleanupAt = s.Messages().size();
  s.Cleanup();
  s.Step();
  ASSERT_TRUE(s.StepUntil([&] { return !Launcher(s)->HasActivity(); }, 30)) << "the first exit never ended";
  ASSERT_LT(s.IndexOf(kCleanedUp, cleanupAt), 0) << "answered before its reclamation frames";
  s.Start(level);
  s.Step();
  ASSERT_TRUE(Launcher(s)->HasActivity()) << "the second start was not accepted";
  ASSERT_LT(s.IndexOf(kCleanedUp, cleanupAt), 0) << "the start came after the reclamation frames";
  s.Cleanup();
  s.Step();

  // Checked at the frame that answers the second cleanup: the second activity is stopped by then.
  // (A catalog read it began may still be landing; the full check follows below.)
  std::optional<Snapshot> atSecondAnswer;
  bool presentAtSecondAnswer = true, instanceAtSecondAnswer = true;
  ASSERT_TRUE(s.StepUntil(
      [&] {
        if (Count(s, kCleanedUp, cleanupAt) < 2) return false;
        atSecondAnswer = Snapshot::Of(s);
        presentAtSecondAnswer = Launcher(s)->HasActivity();
        instanceAtSecondAnswer = Quorvel::ActivityBridge::QuorvelEntrypoint::Instance() != nullptr;
        return true;
      },
      30))
      << "the second cleanup was not answered";
  EXPECT_FALSE(presentAtSecondAnswer) << "the launcher still held an activity";
  EXPECT_FALSE(instanceAtSecondAnswer) << "the second entry point was not stopped";
  EXPECT_EQ(atSecondAnswer->objects, baseline.objects);
  EXPECT_EQ(atSecondAnswer->scenes, baseline.scenes);

  std::vector<std::string> loadedAfter;
  platform::Subscription loads = s.World().SceneLoaded.Subscribe(
      [&](const platform::Scene& scene, platform::LoadSceneMode) { loadedAfter.push_back(scene.Name()); });
  s.Settle(5);
  loads.Release();
  EXPECT_TRUE(loadedAfter.empty()) << "loaded after the cleanup was answered: " << Join(loadedAfter);
  EXPECT_EQ(Count(s, kCleanedUp, cleanupAt), 2);
  EXPECT_EQ(Count(s, kCompleted, cleanupAt), 0);
  for (const auto& leftover : Leftovers(s, baseline)) ADD_FAILURE() << "afterwards: " << leftover;
  platform::Log::SetConsoleOutput(true);
}

// An embedding app that drops the game without a cleanup and makes a new one: the new runtime
// loads its content afresh instead of trusting what the old one had loaded.
TEST(RuntimeRestart, ANewRuntimeAfterOneDroppedMidLevelPlaysItsLevel) {
  platform::Log::SetConsoleOutput(false);
  const std::string level = ShortLevel();
  {
    HostSession first;
    ASSERT_TRUE(first.Ok()) << first.Error();
    first.Ready();
    first.Start(level);
    ASSERT_TRUE(first.StepUntil([&] { return RoundObjectsOut(first); }, 60));
  }
  HostSession second;
  ASSERT_TRUE(second.Ok()) << second.Error();
  second.Ready();
  const Snapshot baseline = Snapshot::Of(second);
  second.Start(level);
  EXPECT_TRUE(second.StepUntilAction(kCompleted, 600));
  const std::size_t cleanupAt = second.Messages().size();
  second.Cleanup();
  ASSERT_TRUE(second.StepUntilAction(kCleanedUp, 30, cleanupAt));
  for (const auto& leftover : Leftovers(second, baseline)) ADD_FAILURE() << leftover;
  platform::Log::SetConsoleOutput(true);
}

}  // namespace
