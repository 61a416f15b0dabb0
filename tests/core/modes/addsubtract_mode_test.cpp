// The add/subtract mode on its own: the target from the start count and the delta, when the
// confirm button comes up from PK on, and the easier levels' pause after the target is reached.
#include <gtest/gtest.h>

#include "core/input/PlayerInputController.h"
#include "core/modes/Type1BasicAddSubtract.h"
#include "tests/core/modes/ModeTestSupport.h"

using namespace modetest;
using Quorvel::Config::BasicOperationMode;
using Quorvel::Config::PlayerDifficultyLevel;
using Quorvel::Config::RoundData;
using Quorvel::Engine::RoundResult;
using Quorvel::Engine::Modes::Type1BasicAddSubtract;

namespace {

// The flag is derived from the count, so the two cannot disagree: a start of 0 means no objects in
// the zone.
std::shared_ptr<RoundData> Round(BasicOperationMode mode, int delta, int start) {
  auto round = std::make_shared<RoundData>();
  round->basicOperationMode = mode;
  round->targetDelta = delta;
  round->startWithObjectsInDropZone = start > 0;
  round->startObjectsCount = start;
  return round;
}

// Add and Subtract use the size of the delta and ignore its sign: Add with -3 from 2 gives 5,
// Subtract with -1 from 4 gives 3. AutoFromDelta takes the direction from the sign. Subtracting 3
// from 2 stops at 0, and the smallest int, which has no positive counterpart, must also end at 0.
TEST(AddSubtractTarget, TheDeltasSignFollowsTheOperationAndTheTargetNeverGoesBelowZero) {
  struct Case {
    BasicOperationMode mode;
    int delta, start, target;
    bool adding;
  };
  const Case cases[] = {
      {BasicOperationMode::Add, -3, 2, 5, true},       {BasicOperationMode::Add, 3, 0, 3, true},
      {BasicOperationMode::Subtract, 3, 2, 0, false},  {BasicOperationMode::Subtract, -1, 4, 3, false},
      {BasicOperationMode::AutoFromDelta, 2, 4, 6, true}, {BasicOperationMode::AutoFromDelta, -2, 4, 2, false},
      {BasicOperationMode::AutoFromDelta, 0, 3, 3, false},  // no change reads as taking away
      {BasicOperationMode::AutoFromDelta, -2147483647 - 1, 1, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.delta) + " from " + std::to_string(c.start));
    auto round = Round(c.mode, c.delta, c.start);
    EXPECT_EQ(Type1BasicAddSubtract::TargetCount(*round), c.target);
    EXPECT_EQ(Type1BasicAddSubtract::IsAddition(*round), c.adding);
  }
}

class AddSubtractModeTest : public ModeFixture {
 protected:
  void SetUp() override {
    ModeFixture::SetUp();
    auto& inputObject = world->CreateObject("PlayerInputController");
    confirmPanel = &inputObject.CreateChild("ConfirmPanel");
    confirmPanel->SetActive(false);
    input = &inputObject.AddComponent<Quorvel::Engine::UI::PlayerInputController>();
    input->confirmPanel = platform::Ref<platform::SceneObject>(confirmPanel);
  }
  // The start objects are dropped before the mode is initialized and its routine runs, so the
  // round begins with them already in the zone. The mode gets a pointer to the fixture's list of
  // zones, not a copy, so that list must outlast it.
  Type1BasicAddSubtract& Start(PlayerDifficultyLevel difficulty, std::shared_ptr<RoundData> round) {
    zone = &MakeZone("zone", {0, 0, 4});
    level->playerDifficultyLevel = difficulty;
    for (int i = 0; i < round->startObjectsCount; ++i) items.push_back(&Drop(*zone));
    mode = std::make_unique<Type1BasicAddSubtract>(ZoneList());
    mode->Initialize(std::make_shared<Quorvel::Engine::LevelContext>(level, nullptr, camera, std::vector<platform::Vec3>{}),
                     round);
    host->StartRoutine(mode->RunRound());
    Steps(3);
    return *mode;
  }
  // Takes out the object added last and needs at least one in items. The object leaves the zone
  // but is not destroyed.
  void TakeOne() {
    auto* item = items.back();
    items.pop_back();
    zone->RemoveDroppedItem(item);
    Step();
  }
  void AddOne() {
    items.push_back(&Drop(*zone));
    Step();
  }

  platform::SceneObject* confirmPanel = nullptr;
  Quorvel::Engine::UI::PlayerInputController* input = nullptr;
  DropZone* zone = nullptr;
  std::vector<DraggableObject*> items;
  std::unique_ptr<Type1BasicAddSubtract> mode;
};

// The direction of the change matters, not reaching the target: with -2 from 4 the target is 2,
// yet the button is up at 3. shownAfter holds one entry per move.
TEST_F(AddSubtractModeTest, FromPKTheConfirmButtonComesUpOnceTheCountMovesTheOperationsWay) {
  struct Case {
    int delta, start;
    std::vector<int> moves;  // +1 adds an object, -1 takes one out
    std::vector<bool> shownAfter;
  };
  const Case cases[] = {
      {2, 4, {+1}, {true}},          // shown at 5
      {-2, 4, {+1, -1, -1}, {false, false, true}},  // shown at 3, not at 5 or back at 4
      {0, 3, {+1, -1, -1}, {false, false, true}},   // start equals the target: only after a move down
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.delta) + " from " + std::to_string(c.start));
    // The input and its confirm panel are shared by the cases, unlike the zone and the mode, so a
    // button shown by the last case has to be hidden here.
    confirmPanel->SetActive(false);
    Start(PlayerDifficultyLevel::PK, Round(BasicOperationMode::AutoFromDelta, c.delta, c.start));
    EXPECT_FALSE(confirmPanel->ActiveSelf());
    for (std::size_t m = 0; m < c.moves.size(); ++m) {
      if (c.moves[m] > 0)
        AddOne();
      else
        TakeOne();
      EXPECT_EQ(confirmPanel->ActiveSelf(), c.shownAfter[m]) << "after move " << m + 1;
    }
    host->StopAllRoutines();  // the routine before its mode, as the round engine's frame holds them
    mode.reset();
    world->Destroy(&zone->Object());
    for (auto* item : items) world->Destroy(&item->Object());
    items.clear();
    zones.clear();
    Step();
  }
}

// One object plus two makes the target 3. It is held for a single step before the count drops to
// 2, and the round still ends correct, so reaching the target once is enough.
TEST_F(AddSubtractModeTest, BelowPKTheTargetReachedForAMomentEndsTheRoundCorrectAfterThePause) {
  auto& mode = Start(PlayerDifficultyLevel::TT, Round(BasicOperationMode::Add, 2, 1));
  AddOne();
  EXPECT_EQ(mode.GetRoundResult(), RoundResult::InProgress);
  AddOne();  // 3: the target
  TakeOne();  // and straight out again
  // The cast drops any part frame, so this stops short of 2.25 s; the six further steps carry the
  // round past it.
  Steps(static_cast<int>(2.2 / kFrame));
  EXPECT_EQ(mode.GetRoundResult(), RoundResult::InProgress) << "the pause is 2.25 s";
  Steps(6);
  EXPECT_EQ(mode.GetRoundResult(), RoundResult::Correct);
  EXPECT_FALSE(confirmPanel->ActiveSelf()) << "no confirm below PK";
}

}  // namespace
