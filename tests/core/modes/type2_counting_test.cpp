/*
 * Plays counting rounds frame by frame, from dropping objects through tapping them to a question
 * about their number. The drag phase ends once the first zone holds enough objects, and then taps
 * on the objects in the zones are counted. At TT the round ends there, while at PK and K it goes
 * on to the question. Several checks read process-wide state, such as the counting phase and the
 * drag freeze, which a finished round has to leave switched off. The remaining tests call the
 * count, sum and speech methods directly or ask the factory for modes.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/input/PlayerInputController.h"
#include "platform/audio/AudioClip.h"
#include "core/modes/CountingPhaseState.h"
#include "core/modes/GameModeFactory.h"
#include "core/modes/Type1BasicAddSubtract.h"
#include "core/modes/Type2Counting.h"
#include "core/modes/Type6Fluency.h"
#include "tests/core/modes/ModeTestSupport.h"

using platform::LogType;
using platform::Vec3;
using Quorvel::Config::LearningObjectiveType;
using Quorvel::Config::PlayerDifficultyLevel;
using Quorvel::Config::RoundData;
using Quorvel::Engine::LevelContext;
using Quorvel::Engine::RoundResult;
using Quorvel::Engine::Modes::GameModeCameraController;
using Quorvel::Engine::Modes::Type2Counting;
using Quorvel::Engine::UI::PlayerInputController;

namespace {

// Owns the mode while the host runs its routine, so release has a fixed order: stop the routine,
// free the mode, then take down the world.
class CountingModeTest : public modetest::ModeFixture {
 protected:
  void SetUp() override {
    ModeFixture::SetUp();
    // Both times are set before a mode is built, so the camera move and the pause after a wrong
    // answer fit the frame counts used in the tests.
    tuning->cameraTransitionDuration = 0.25f;
    tuning->incorrectAttemptDelay = 0.5f;
    round = std::make_shared<RoundData>();
  }
  void TearDown() override {
    // The routine runs the mode's own code and must not outlive it. The check covers the test that
    // destroys the host object, which may leave no owner to stop.
    if (hostRef) hostRef->StopAllRoutines();
    mode.reset();
    ModeFixture::TearDown();
  }

  // A clean world for the next table case.
  void Restart() {
    // Follows the same order as TearDown. SetUp then makes a new round record, so a case sets its
    // target after this call, not before.
    if (hostRef) hostRef->StopAllRoutines();
    mode.reset();
    ModeFixture::TearDown();
    SetUp();
  }

  PlayerInputController& AddInput() { return world->CreateObject("Input").AddComponent<PlayerInputController>(); }

  void Begin(PlayerDifficultyLevel difficulty) {
    // The level must carry the difficulty and the objective before Initialize receives it. Tests
    // also make their zones and set the round's target before they call Begin.
    level->playerDifficultyLevel = difficulty;
    level->learningObjectiveType = LearningObjectiveType::Counting;
    mode = std::make_unique<Type2Counting>(ZoneList());
    mode->Initialize(std::make_shared<LevelContext>(level, nullptr, camera, std::vector<Vec3>{}), round);
    run = host->StartRoutine(mode->RunRound());
  }

  // Frames until the counting phase has its objects (the camera move is then under way).
  void UntilCounting() {
    for (int i = 0; i < 200 && !CountingPhaseState::IsActive(); ++i) Step();
    // A failed assertion returns from this helper alone; the calling test goes on to its next
    // line.
    ASSERT_TRUE(CountingPhaseState::IsActive());
  }
  // Raises the event on the object itself, so neither a pointer position nor the camera's aim
  // matters.
  void Tap(DraggableObject& item) { item.OnTapped->Raise(item); }
  void Settle(int frames = 400) {
    for (int i = 0; i < frames && run.IsRunning(); ++i) Step();
  }

  std::shared_ptr<RoundData> round;
  std::unique_ptr<Type2Counting> mode;
  platform::RoutineHandle run;
};

TEST_F(CountingModeTest, RequiredCountComesFromTheTargetOrTheManipulatives) {
  struct Case {
    int targetCount;
    std::vector<int> kinds;  // count of each manipulative kind
    int expected;
  };
  // A positive target wins, as 5 does over nine manipulatives. Otherwise the kinds are added up, 4
  // + 3 = 7, and the result is at least 1, which is what no kinds or a single kind with a count of
  // 0 give.
  const Case cases[] = {{0, {4, 3}, 7}, {0, {}, 1}, {5, {9}, 5}, {-2, {0}, 1}};
  for (const auto& c : cases) {
    auto r = std::make_shared<RoundData>();
    r->targetCount = c.targetCount;
    for (int n : c.kinds) r->manipulatives.push_back({nullptr, n, "apple", true});
    Type2Counting counting(ZoneList());
    counting.Initialize(std::make_shared<LevelContext>(level, nullptr, camera, std::vector<Vec3>{}), r);
    EXPECT_EQ(counting.CalculateTargetCount(), c.expected) << c.targetCount;
  }
}

TEST_F(CountingModeTest, AtTTEveryObjectInTheZonesMustBeTappedOnceAndTheRoundIsCorrect) {
  round->targetCount = 2;
  auto& left = MakeZone("left", {-2, 0, 4});
  auto& right = MakeZone("right", {2, 0, 4});
  Begin(PlayerDifficultyLevel::TT);
  Steps(5);
  auto& a = Drop(right);  // only the first zone ends the drag phase
  auto& b = Drop(right);
  Steps(5);
  // The right zone already holds the required two, yet counting has not begun, because the left
  // zone is the first one and is still empty.
  EXPECT_FALSE(CountingPhaseState::IsActive());
  auto& c = Drop(left);
  auto& d = Drop(left);
  UntilCounting();
  // Lies in no zone, so a tap on it must not count.
  auto& outside = world->CreateObject("stray").AddComponent<DraggableObject>();
  Steps(30);  // camera over the zones
  EXPECT_TRUE(GameModeCameraController::IsAnyInTransitionPosition());

  // More objects than required lie in the zones: all four are counted.
  Tap(a);
  // The second tap on the same object adds nothing, so a, c and d bring the count to 3.
  Tap(a);
  Tap(outside);
  Tap(c);
  Tap(d);
  EXPECT_EQ(mode->CurrentTapCount(), 3);
  Steps(10);
  // Three taps are already more than the target of 2, but b is still untapped, so the phase has to
  // go on.
  EXPECT_TRUE(CountingPhaseState::IsActive());
  Tap(b);
  EXPECT_EQ(mode->CurrentTapCount(), 4);
  Settle();
  EXPECT_FALSE(run.IsRunning());
  EXPECT_FALSE(CountingPhaseState::IsActive());
  EXPECT_FALSE(GameModeCameraController::IsAnyInTransitionPosition());
  EXPECT_EQ(mode->GetRoundResult(), RoundResult::Correct);
  EXPECT_TRUE(DropZone::enableSumVO);
  // The object outlives the phase, so both the tap handler and its counting mark must be gone from
  // it.
  EXPECT_EQ(a.OnTapped->ListenerCount(), 0u);
  EXPECT_FALSE(a.IsInCountingPhase());
}

TEST_F(CountingModeTest, AtPKTheNumberQuestionAllowsThreeAnswersAgainstTheRequiredCount) {
  struct Case {
    std::vector<int> answers;
    RoundResult expected;
  };
  const Case cases[] = {{{3}, RoundResult::Correct}, {{4, 3}, RoundResult::Correct},
                        {{1, 2, 4}, RoundResult::Incorrect}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answers.size());
    Restart();
    auto& input = AddInput();
    round->targetCount = 3;
    auto& zone = MakeZone("zone", {0, 0, 4});
    // Four objects lie in the zone for a target of 3. The answer is held against the target, so 3
    // is right and 4, the number really lying there, is wrong.
    std::vector<DraggableObject*> items{&Drop(zone), &Drop(zone), &Drop(zone), &Drop(zone)};
    Begin(PlayerDifficultyLevel::PK);
    UntilCounting();
    Steps(30);
    for (auto* item : items) Tap(*item);
    for (int i = 0; i < 200 && input.OnSingleNumberSubmitted->ListenerCount() == 0; ++i) Step();
    // Objects cannot be dragged while the question is open; the freeze is shared by all of them
    // and must be lifted again by the end of the round.
    EXPECT_TRUE(DraggableObject::AreDraggableObjectsFrozen());
    for (int answer : c.answers) {
      for (int i = 0; i < 200 && input.OnSingleNumberSubmitted->ListenerCount() == 0; ++i) Step();
      // Exactly one listener shows that the attempts do not overlap.
      ASSERT_EQ(input.OnSingleNumberSubmitted->ListenerCount(), 1u);
      input.InvokeSingleNumber(answer);
      Step();
      // The handler goes within a frame of the answer, right or wrong. After a wrong one, the wait
      // at the top of the loop sits out the pause until the next attempt listens.
      EXPECT_EQ(input.OnSingleNumberSubmitted->ListenerCount(), 0u);
    }
    Settle(1000);
    EXPECT_FALSE(run.IsRunning());
    EXPECT_EQ(mode->GetRoundResult(), c.expected);
    EXPECT_FALSE(DraggableObject::AreDraggableObjectsFrozen());
  }
}

// With nothing to ask through, the run still ends, but no verdict is reached: the result stays
// InProgress and the freeze must not be left on.
TEST_F(CountingModeTest, WithoutAnInputControllerTheQuestionIsSkippedWithAWarning) {
  testsupport::LogCapture log;
  round->targetCount = 1;
  auto& zone = MakeZone("zone", {0, 0, 4});
  auto& item = Drop(zone);
  Begin(PlayerDifficultyLevel::K);
  UntilCounting();
  Steps(30);
  Tap(item);
  Settle();
  EXPECT_FALSE(run.IsRunning());
  EXPECT_EQ(mode->GetRoundResult(), RoundResult::InProgress);
  EXPECT_EQ(log.Count(LogType::Warning, "PlayerInputController not found"), 1);
  EXPECT_FALSE(DraggableObject::AreDraggableObjectsFrozen());
}

// The owner goes in two ways, first by stopping its routines and then by destroying its object, at
// two different phases of a round.
TEST_F(CountingModeTest, StoppingTheOwnerRemovesEveryHandlerTheModeAdded) {
  // During the counting phase: the tap handlers.
  round->targetCount = 1;
  auto& zone = MakeZone("zone", {0, 0, 4});
  auto& item = Drop(zone);
  auto& other = Drop(zone);
  Begin(PlayerDifficultyLevel::TT);
  UntilCounting();
  Steps(30);
  ASSERT_EQ(item.OnTapped->ListenerCount(), 1u);
  host->StopAllRoutines();
  mode.reset();
  // A handler left behind would call into the freed mode here.
  Tap(item);  // reaches nobody
  EXPECT_EQ(item.OnTapped->ListenerCount(), 0u);
  EXPECT_EQ(other.OnTapped->ListenerCount(), 0u);

  // During the number question: the attempt's handler.
  Restart();
  auto& input = AddInput();
  round->targetCount = 1;
  auto& z = MakeZone("zone", {0, 0, 4});
  auto& only = Drop(z);
  Begin(PlayerDifficultyLevel::PK);
  UntilCounting();
  Steps(30);
  Tap(only);
  for (int i = 0; i < 200 && input.OnSingleNumberSubmitted->ListenerCount() == 0; ++i) Step();
  ASSERT_EQ(input.OnSingleNumberSubmitted->ListenerCount(), 1u);
  // The owner is destroyed this time, not told to stop, and the handler of the open attempt still
  // has to go.
  world->Destroy(&host->Object());
  Step();
  mode.reset();
  EXPECT_EQ(input.OnSingleNumberSubmitted->ListenerCount(), 0u);
  input.InvokeSingleNumber(1);  // reaches nobody
}

TEST_F(CountingModeTest, NumbersAreSpokenFromTheLevelsClipsWithinOneToTen) {
  testsupport::LogCapture log;
  level->countingVoClips[1] = platform::AudioClip::Create("one", 1, 8000, std::vector<float>(80, 0.1f));
  // This entry exists but holds no clip, which sets a missing clip for a valid number apart from a
  // number outside the range.
  level->countingVoClips[3] = nullptr;
  Type2Counting counting(ZoneList());
  counting.Initialize(std::make_shared<LevelContext>(level, nullptr, camera, std::vector<Vec3>{}), round);
  struct Case {
    int count;
    const char* line;
  };
  const Case cases[] = {{1, "Played audio for number 1"},
                        {3, "No audio clip available for count: 3"},
                        {11, "Invalid count (11)"},
                        {0, "Invalid count (0)"}};
  for (const auto& c : cases) {
    // Cleared for each case, so that a line left by an earlier number cannot satisfy the check.
    log.Clear();
    counting.PlayCountingVO(c.count);
    EXPECT_TRUE(log.Contains(c.line)) << c.count;
  }
}

TEST_F(CountingModeTest, ZoneSumsCountObjectsAndAddTheirValues) {
  auto& a = MakeZone("a", {-2, 0, 4});
  auto& b = MakeZone("b", {2, 0, 4});
  Drop(a, 2);
  Drop(a, 3);
  Drop(b, 5);
  Type2Counting counting(ZoneList());
  // The first sum counts objects, two in a and one in b; the second adds their values, 2 + 3 + 5 =
  // 10.
  EXPECT_EQ(counting.SumAllDropZones(), 3);
  EXPECT_EQ(counting.SumAllDropZonesValues(), 10);
  // An empty list reference has to give a sum of zero instead of failing.
  Type2Counting withoutList(Quorvel::Engine::Modes::DropZoneListRef{});
  EXPECT_EQ(withoutList.SumAllDropZones(), 0);
}

TEST_F(CountingModeTest, TheFactoryMakesEachObjectivesModeAndAddSubtractForTheRest) {
  testsupport::LogCapture log;
  using Quorvel::Engine::Modes::CreateGameMode;
  // The mode made here lives only for this statement, so the cast pointer is compared with null
  // and not kept.
  EXPECT_NE(dynamic_cast<Type2Counting*>(CreateGameMode(LearningObjectiveType::Counting, ZoneList()).get()), nullptr);
  EXPECT_NE(dynamic_cast<Quorvel::Engine::Modes::Type6Fluency*>(
                CreateGameMode(LearningObjectiveType::Fluency, ZoneList()).get()),
            nullptr);
  // Outside 2 to 6, 0 and values no objective has included.
  for (int value : {0, 1, 7, -1, 99}) {
    SCOPED_TRACE(value);
    auto mode = CreateGameMode(static_cast<LearningObjectiveType>(value), ZoneList());
    EXPECT_NE(dynamic_cast<Quorvel::Engine::Modes::Type1BasicAddSubtract*>(mode.get()), nullptr);
  }
  // The log has been captured since the start of the test, so this covers the fallback values as
  // well as the two named objectives.
  EXPECT_FALSE(log.Contains("is not available"));
}

}  // namespace
