// The fluency mode on its own: the first non-zero value sum in the zones is judged, a wrong one
// is sent back out and retried, three attempts in all; an answer of 0 is judged too.
#include <gtest/gtest.h>

#include "core/modes/Type6Fluency.h"
#include "tests/core/modes/ModeTestSupport.h"
#include "tests/support/LogCapture.h"

using namespace modetest;
using Quorvel::Engine::RoundResult;
using Quorvel::Engine::Modes::Type6Fluency;

namespace {

class FluencyModeTest : public ModeFixture {
 protected:
  Type6Fluency& Start(int target) {
    MakeZone("zone", {0, 0, 4});
    round = std::make_shared<Quorvel::Config::RoundData>();
    round->targetCount = target;
    round->equationString = "? + 0 = " + std::to_string(target);
    mode = std::make_unique<Type6Fluency>(ZoneList());
    mode->Initialize(std::make_shared<Quorvel::Engine::LevelContext>(level, nullptr, camera,
                                                                     std::vector<platform::Vec3>{}),
                     round);
    host->StartRoutine(mode->RunRound());
    Steps(5);
    return *mode;
  }
  // Drops in one frame, then time for the judgement and the throw-back.
  void DropAll(std::vector<int> values) {
    for (int v : values) Drop(*zones.front(), v);
    Steps(150);
  }

  std::shared_ptr<Quorvel::Config::RoundData> round;
  std::unique_ptr<Type6Fluency> mode;
};

TEST_F(FluencyModeTest, TheFirstDropIsJudgedAndAWrongOneIsSentBackForAnotherTry) {
  struct Case {
    int target;
    std::vector<std::vector<int>> drops;  // each attempt's drops, landing in one frame
    RoundResult result;
    int attempts;
    bool zoneEmptyAtEnd;
  };
  const Case cases[] = {
      {7, {{7}}, RoundResult::Correct, 1, false},
      {7, {{2, 5}}, RoundResult::Correct, 1, false},  // two blocks in one frame: their sum
      {4, {{3}, {4}}, RoundResult::Correct, 2, false},
      {0, {{0}}, RoundResult::Correct, 1, false},      // a block worth 0 answers 0
      {0, {{2}, {0}}, RoundResult::Correct, 2, false},
      {5, {{1}, {2}, {3}}, RoundResult::Incorrect, 3, false},  // the last wrong drop stays
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("target " + std::to_string(c.target) + ", " + std::to_string(c.drops.size()) + " attempts");
    testsupport::LogCapture log;
    auto& fluency = Start(c.target);
    for (std::size_t a = 0; a < c.drops.size(); ++a) {
      EXPECT_EQ(fluency.GetRoundResult(), RoundResult::InProgress) << "before attempt " << a + 1;
      DropAll(c.drops[a]);
      if (a + 1 < c.drops.size()) {
        EXPECT_EQ(zones.front()->GetDroppedItemCount(), 0) << "thrown back out";
      }
    }
    EXPECT_EQ(fluency.GetRoundResult(), c.result);
    EXPECT_EQ(fluency.Attempts(), c.attempts);
    EXPECT_EQ(zones.front()->GetDroppedItemCount() == 0, c.zoneEmptyAtEnd);
    world->Destroy(&zones.front()->Object());
    Step();
    mode.reset();
    zones.clear();
  }
}

TEST_F(FluencyModeTest, ABlockWorthNothingIsNoAnswerWhenTheAnswerIsNotZero) {
  auto& fluency = Start(6);
  DropAll({0});
  EXPECT_EQ(fluency.GetRoundResult(), RoundResult::InProgress);
  EXPECT_EQ(fluency.Attempts(), 1) << "still waiting on the first attempt";
  DropAll({6});
  EXPECT_EQ(fluency.GetRoundResult(), RoundResult::Correct);
}

}  // namespace
