#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/base/Log.h"
#include "tests/host/HostTeardownSupport.h"

namespace {

using namespace hostteardown;

// One host session runs many activities, as an app does: each start is cleaned up at another
// stage, and the memory the game holds between activities stays where it was.
TEST(StartCleanupCycles, AHundredCyclesKeepMemoryObjectsAndHandlesFlat) {
  platform::Log::SetConsoleOutput(false);
  HostSession s;
  ASSERT_TRUE(s.Ok()) << s.Error();
  s.Ready();
  const Snapshot baseline = Snapshot::Of(s);
  const std::string level = ShortLevel(1);
  ASSERT_FALSE(level.empty());

  std::size_t startedAt = 0;
  const std::vector<Stage> stages = Stages(startedAt);
  int played = 0;  // cycles that reached a round
  auto cycle = [&](int i) {
    const Stage& stage = stages[static_cast<std::size_t>(i) % stages.size()];
    SCOPED_TRACE(std::string("cycle ") + std::to_string(i) + " at " + stage.name);
    s.ClearMessages();  // the session's record of the traffic is no part of the game's memory
    startedAt = 0;
    s.Start(level);
    if (stage.maxGameSeconds > 0) s.Step();
    ASSERT_TRUE(s.StepUntil([&] { return stage.reached(s); }, stage.maxGameSeconds));
    if (RoundObjectsOut(s)) ++played;
    const std::size_t cleanupAt = s.Messages().size();
    s.Cleanup();
    ASSERT_TRUE(s.StepUntilAction(kCleanedUp, 30, cleanupAt));
    s.Settle(0.1, 0);  // the launcher's reclamation frames
  };
  // Every stage once, so one-time allocations (caches, first-use services) are made.
  for (std::size_t i = 0; i < stages.size(); ++i) {
    cycle(static_cast<int>(i));
    if (HasFatalFailure()) return;
  }
  const std::int64_t before = platform::Memory::TotalAllocatedBytes();
  played = 0;

  constexpr int kCycles = 100;
  for (int i = 0; i < kCycles; ++i) {
    cycle(i);
    if (HasFatalFailure()) return;
  }
  const std::int64_t after = platform::Memory::TotalAllocatedBytes();

  EXPECT_GE(played, kCycles / 5) << "too few cycles reached a round";
  RecordProperty("bytes_after_warmup", std::to_string(before));
  RecordProperty("bytes_after_cycles", std::to_string(after));
  EXPECT_LE(std::llabs(after - before), before / 20) << "bytes after warm-up " << before << ", after " << kCycles
                                                      << " cycles " << after;
  for (const auto& leftover : Leftovers(s, baseline)) ADD_FAILURE() << leftover;
  platform::Log::SetConsoleOutput(true);
}

}  // namespace
