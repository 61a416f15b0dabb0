/*
 * Plays rounds of Type3ComposeDecompose frame by frame with two drop zones and a number pad, and
 * checks the round result, the objects left in the zones and the log lines. A test calls Begin to
 * build a mode around a new round, Place to drop objects, and at PS and K also answers on the pad
 * once UntilAsked sees it listened to. EndRound or Settle then steps until the round stops. The
 * record of completed splits is static in the mode class, so it carries over from one Begin to the
 * next, and the fixture clears it around each test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/input/PlayerInputController.h"
#include "core/modes/Type3ComposeDecompose.h"
#include "platform/audio/AudioClip.h"
#include "platform/base/Time.h"
#include "presentation/ui/UI_NumberSelection.h"
#include "tests/core/modes/FakeEquationPanel.h"
#include "tests/core/modes/ModeTestSupport.h"

using platform::LogType;
using platform::Vec3;
using Quorvel::Config::LearningObjectiveType;
using Quorvel::Config::PlayerDifficultyLevel;
using Quorvel::Config::RoundData;
using Quorvel::Engine::LevelContext;
using Quorvel::Engine::RoundResult;
using Quorvel::Engine::Modes::Type3ComposeDecompose;
using Quorvel::Engine::UI::PlayerInputController;

namespace {

// Pad is set by AddInput alone, so UntilAsked and Press need an earlier AddInput call in the same
// test.
class ComposeDecomposeModeTest : public modetest::ModeRunFixture<Type3ComposeDecompose> {
 protected:
  void SetUp() override {
    ModeRunFixture::SetUp();
    tuning->type3CameraTransitionDuration = 0.25f;
    level->learningObjectiveType = LearningObjectiveType::ComposeDecompose;
    Type3ComposeDecompose::ClearAllCompletedSolutions();
    left = &MakeZone("left", {-2, 0, 4});
    right = &MakeZone("right", {2, 0, 4});
  }
  // The running mode is stopped before the record of splits is cleared, so a round still under way
  // cannot add to the record afterwards.
  void TearDown() override {
    StopMode();
    Type3ComposeDecompose::ClearAllCompletedSolutions();
    ModeRunFixture::TearDown();
  }

  // The answer input with a pad of its own, which the equation input listens to.
  PlayerInputController& AddInput(bool withPanel) {
    // The base name is qualified because this method hides it; without that the call would recurse
    // without end.
    auto& input = ModeRunFixture::AddInput(withPanel);
    pad = &world->CreateObject("Pad").AddComponent<UI_NumberSelection>();
    input.numberSelection = pad;
    return input;
  }
  // A round of `total` apples; a fresh mode object, as the round engine makes one per round.
  void Begin(PlayerDifficultyLevel difficulty, int total, bool even = false) {
    round = std::make_shared<RoundData>();
    round->manipulatives.push_back({nullptr, total, "apple", true});
    round->forcedEvenDistribution = even;
    // 300 samples at 1000 a second make a clip of 0.3 s.
    round->equationAlreadyCreatedVo = platform::AudioClip::Create("AlreadyMade", 1, 1000, std::vector<float>(300, 0.1f));
    BeginMode(difficulty);
  }
  // The result holds the left zone's objects first, then the right zone's, so with objects in
  // both, back() is one in the right zone. Nothing steps here: the drops all happen between two
  // frames.
  std::vector<DraggableObject*> Place(int inLeft, int inRight) {
    std::vector<DraggableObject*> placed;
    for (int i = 0; i < inLeft; ++i) placed.push_back(&Drop(*left));
    for (int i = 0; i < inRight; ++i) placed.push_back(&Drop(*right));
    return placed;
  }
  // A failed ASSERT here leaves this helper but not the calling test, and Cleanup is then skipped.
  // Tests that look into the zones after the round call Settle instead, so that Cleanup cannot
  // change what they count.
  void EndRound() {
    Settle();
    ASSERT_FALSE(run.IsRunning());
    mode->Cleanup();
  }
  // Running out of frames is not reported, so callers check run.IsRunning() themselves.
  void Settle(int frames = 1500) {
    for (int i = 0; i < frames && run.IsRunning(); ++i) Step();
  }
  // The equation input listens to the pad once the numbers are asked.
  bool UntilAsked(PlayerInputController&) {
    // One frame passes before the wait so that a listener left over from the attempt just judged
    // is not taken for the next question.
    Step();
    if (!StepUntil([&] { return pad->OnButtonClicked->ListenerCount() > 0; }, 900)) return false;
    for (int i = 0; i < 90; ++i) Step();  // past the first blank's mark and a wrong answer's pause
    return true;
  }
  // Raises the pad's event directly, so the number reaches whoever listens at that moment, within
  // the call.
  void Press(int n) { pad->OnButtonClicked->Raise(n); }
  int InZones() const { return left->GetDroppedItemCount() + right->GetDroppedItemCount(); }

  DropZone* left = nullptr;
  DropZone* right = nullptr;
  UI_NumberSelection* pad = nullptr;
};

// Two rules differ on purpose: a key keeps the zone order, which makes 2+3 and 3+2 separate
// solutions, while the answer check takes a pair in either order.
TEST_F(ComposeDecomposeModeTest, SolutionKeysKeepZoneOrderAndTwoAnswersMayBeSwapped) {
  EXPECT_EQ(Type3ComposeDecompose::SolutionKey({2, 3}), "2+3=5");
  EXPECT_EQ(Type3ComposeDecompose::SolutionKey({3, 2}), "3+2=5");
  EXPECT_EQ(Type3ComposeDecompose::SolutionKey({1, 0, 4}), "1+0+4=5");
  struct Case {
    std::vector<int> given, expected;
    bool right;
  };
  // Lists of different lengths do not match, even where the extra operand is 0. Three operands are
  // refused although both lists are equal, because the check handles one or two; two empty lists
  // do match.
  const Case cases[] = {{{}, {}, true},           {{4}, {4}, true},         {{4}, {5}, false},
                        {{2, 3}, {2, 3}, true},   {{3, 2}, {2, 3}, true},   {{2, 2}, {2, 3}, false},
                        {{2, 3}, {2, 3, 0}, false}, {{1, 2, 3}, {1, 2, 3}, false}};
  for (const auto& c : cases) {
    testsupport::LogCapture log;
    EXPECT_EQ(Type3ComposeDecompose::ValidateEquationAnswers(&c.given, &c.expected), c.right) << c.given.size();
    EXPECT_EQ(log.Count(LogType::Warning, "called with 3 operands, expected 1 or 2"), c.given.size() == 3 ? 1 : 0);
  }
  const std::vector<int> some{1};
  // A null list on either side gives false rather than a crash.
  EXPECT_FALSE(Type3ComposeDecompose::ValidateEquationAnswers(nullptr, &some));
  EXPECT_FALSE(Type3ComposeDecompose::ValidateEquationAnswers(&some, nullptr));
}

// Three rounds share the static record: the first registers 2+3=5, the second has that split
// refused and ends on 3+2, and the third may use 2+3 again once the record is cleared.
TEST_F(ComposeDecomposeModeTest, ASplitAlreadyMadeInTheLevelIsRefusedAndTheObjectsGoBack) {
  testsupport::LogCapture log;
  AddInput(false);
  Begin(PlayerDifficultyLevel::PK, 5);
  Place(2, 3);
  EndRound();
  EXPECT_EQ(mode->GetRoundResult(), RoundResult::Correct);
  EXPECT_TRUE(Type3ComposeDecompose::PreviousRoundsCompletedSolutions().contains("2+3=5"));

  // The next round of the level: the same split is refused, the other way round is new.
  Begin(PlayerDifficultyLevel::PK, 5);
  Place(2, 3);
  ASSERT_TRUE(StepUntil([&] { return log.Contains("Type3: Solution '2+3=5' was already completed in a previous round"); }, 60));
  // The delays below are measured from this moment, when the refusal is logged.
  const double found = platform::Time::GameTime();
  ASSERT_TRUE(StepUntil([&] { return log.Contains("Type3: Playing equation already created VO"); }, 200));
  EXPECT_NEAR(platform::Time::GameTime() - found, 1.0, 2 * kFrame) << "the voice a second after the placement";
  ASSERT_TRUE(StepUntil([&] { return log.Contains("after detecting already completed solution"); }, 600));
  // 0.5 s, the five objects 0.15 s apart, then 0.5 s.
  EXPECT_NEAR(platform::Time::GameTime() - found, 1.0 + 0.5 + 4 * 0.15 + 0.5, 4 * kFrame);
  EXPECT_EQ(InZones(), 0) << "the objects went back";
  EXPECT_FALSE(left->IsLocked());
  EXPECT_TRUE(run.IsRunning()) << "the child places again";
  Place(3, 2);
  EndRound();
  EXPECT_EQ(mode->GetRoundResult(), RoundResult::Correct);

  // A new level forgets the splits.
  Type3ComposeDecompose::ClearAllCompletedSolutions();
  Begin(PlayerDifficultyLevel::PK, 5);
  Place(2, 3);
  EndRound();
  EXPECT_EQ(mode->GetRoundResult(), RoundResult::Correct);
}

// Six objects over two zones give a share of 3. The lock comes some time after the share is
// reached, so the count has to be checked again when it falls due.
TEST_F(ComposeDecomposeModeTest, TheEvenSplitLockNeverLeavesAZoneLockedBelowItsShare) {
  AddInput(false);
  Begin(PlayerDifficultyLevel::PK, 6, true);
  auto items = Place(3, 0);
  Steps(8);  // the zone has reached its share; its lock is due 0.2 s later
  // The zone's index is entered as soon as the share is reached, ahead of the lock itself. It has
  // to be taken out again if the lock is dropped, or the zone would count as handled and stay open
  // for good.
  EXPECT_TRUE(mode->LockedContainers().contains(0));
  // Two of the three remain, one below the share.
  left->RemoveDroppedItem(items[2]);  // one bounces out before the lock
  Steps(30);
  EXPECT_FALSE(left->IsLocked()) << "a zone below its share stays open";
  EXPECT_FALSE(mode->LockedContainers().contains(0)) << "and may lock later";
  left->ForceAddDroppedItem(items[2]);
  Steps(30);
  EXPECT_TRUE(left->IsLocked()) << "at its share again, the zone locks";
  EXPECT_TRUE(run.IsRunning());
  Place(0, 3);
  EndRound();
  EXPECT_EQ(mode->GetRoundResult(), RoundResult::Correct);
}

// The right zone reaches its share of 3 and takes a fourth object before its lock falls due, so
// the split becomes 2 and 4. All six are placed, which lets the round be judged, and the left
// zone's 2 fails against 3.
TEST_F(ComposeDecomposeModeTest, AnObjectDroppedBeforeTheLockStaysAndThePKCheckRefusesTheSplit) {
  testsupport::LogCapture log;
  AddInput(false);
  Begin(PlayerDifficultyLevel::PK, 6, true);
  Place(0, 3);
  Steps(3);
  Place(2, 1);  // a fourth into the right zone within the 0.2 s
  Settle();
  ASSERT_FALSE(run.IsRunning());
  EXPECT_EQ(mode->GetRoundResult(), RoundResult::Incorrect);
  EXPECT_TRUE(log.Contains("Type3: Solution is invalid - Count: 2 != Expected: 3 (equal distribution required)"));
  EXPECT_EQ(InZones(), 0) << "an unregistered split goes back to the play field";
  EXPECT_TRUE(Type3ComposeDecompose::PreviousRoundsCompletedSolutions().empty());
}

TEST_F(ComposeDecomposeModeTest, WithoutZonesTheShareAndTheExpectedAnswerAreZero) {
  // Emptied before Begin, so the mode is built without zones and the share of 6 objects must come
  // out as 0 instead of a division by zero. With no operands to join, the equation has nothing
  // left of its equals sign.
  zones.clear();
  Begin(PlayerDifficultyLevel::PS, 6, true);
  Steps(10);
  EXPECT_EQ(mode->EvenShare(), 0);
  EXPECT_EQ(mode->GetExpectedAnswer(), 0);
  EXPECT_EQ(mode->BuildEquationString(), " = 6");
}

TEST_F(ComposeDecomposeModeTest, AnEvenSplitOverOneZoneWarnsOnEveryPoll) {
  testsupport::LogCapture log;
  // The right zone was made last, so the left one is all the mode gets.
  zones.pop_back();
  Begin(PlayerDifficultyLevel::TT, 4, true);
  Steps(40);
  // A lower bound is enough: it shows that the warning repeats from poll to poll without fixing
  // how often the mode polls.
  EXPECT_GE(log.Count(LogType::Warning, "Type3ComposeDecompose: Unsupported number of drop zones: 1"), 5);
  Place(4, 0);
  EndRound();
  EXPECT_FALSE(left->IsLocked());
  EXPECT_EQ(mode->GetRoundResult(), RoundResult::Correct);
}

// Three of four objects keep the round open; the fourth ends it. TT judges the placing alone and
// leaves the static record empty.
TEST_F(ComposeDecomposeModeTest, AtTTPlacingEverythingIsCorrectButNothingIsRegistered) {
  AddInput(false);
  Begin(PlayerDifficultyLevel::TT, 4);
  Place(1, 2);
  Steps(30);
  EXPECT_TRUE(run.IsRunning()) << "one object is still out";
  Place(1, 0);
  EndRound();
  EXPECT_EQ(mode->GetRoundResult(), RoundResult::Correct);
  EXPECT_TRUE(Type3ComposeDecompose::PreviousRoundsCompletedSolutions().empty());
}

// The expected answer is 7 / 2 = 3 in whole numbers, although the zones hold 2 and 5. Hence 2, 5
// and 7 are wrong, and a third wrong answer ends the round.
TEST_F(ComposeDecomposeModeTest, AtPSTheAnswerIsTheShareWhateverTheSplit) {
  struct Case {
    std::vector<int> answers;
    RoundResult expected;
  };
  const Case cases[] = {{{3}, RoundResult::Correct}, {{2, 3}, RoundResult::Correct}, {{5, 2, 7}, RoundResult::Incorrect}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answers.size());
    // Two cases register 2+5=7 and the last expects it to be absent, so each case must start with
    // an empty record.
    Restart();
    auto& input = AddInput(false);
    Begin(PlayerDifficultyLevel::PS, 7);
    Place(2, 5);
    for (int n : c.answers) {
      ASSERT_TRUE(UntilAsked(input));
      // The attempt count is read before the press; its rise shows that this press, not an earlier
      // one, has been judged.
      const int judged = input.NumAttempts();
      Press(n);
      ASSERT_TRUE(StepUntil([&] { return input.NumAttempts() > judged; }, 60));
    }
    Settle();
    ASSERT_FALSE(run.IsRunning());
    EXPECT_EQ(mode->GetRoundResult(), c.expected);
    EXPECT_EQ(Type3ComposeDecompose::PreviousRoundsCompletedSolutions().contains("2+5=7"),
              c.expected == RoundResult::Correct);
    EXPECT_EQ(InZones() > 0, c.expected == RoundResult::Correct) << "a wrong answer sends the objects back";
  }
}

// The numbers may fill the blanks in either order, but the placement is checked again at submit:
// an object taken out after the equation appeared makes the round incorrect even with the right
// numbers.
TEST_F(ComposeDecomposeModeTest, AtKTheZoneCountsFillTheBlanksInEitherOrder) {
  struct Case {
    std::vector<int> numbers;
    bool moveOneOut;  // after the equation appears
    RoundResult expected;
    const char* line;
  };
  const Case cases[] = {
      {{2, 3}, false, RoundResult::Correct, "Both object placement and equation answers are valid"},
      {{3, 2}, false, RoundResult::Correct, "Both object placement and equation answers are valid"},
      {{2, 3}, true, RoundResult::Incorrect, "Type3ComposeDecompose: Object placement validation failed"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.numbers[0]) + (c.moveOneOut ? " moved" : ""));
    Restart();
    testsupport::LogCapture log;
    auto& input = AddInput(true);
    Begin(PlayerDifficultyLevel::K, 5);
    auto items = Place(2, 3);
    ASSERT_TRUE(UntilAsked(input));
    EXPECT_EQ(panel->text, "? + ? = 5");
    // Place drops the right zone's objects last, so back() lies there; the zones are left with 2
    // and 2 of the 5.
    if (c.moveOneOut) right->RemoveDroppedItem(items.back());
    Press(c.numbers[0]);
    // Submitting with one blank open must not end the round: the second press still has to fill
    // that blank.
    panel->PressSubmit();
    EXPECT_TRUE(log.Contains("Submit clicked but not all inputs collected yet")) << "one blank is still open";
    Press(c.numbers[1]);
    EXPECT_EQ(panel->text, std::to_string(c.numbers[0]) + " + " + std::to_string(c.numbers[1]) + " = 5");
    panel->PressSubmit();
    Settle();
    EXPECT_FALSE(run.IsRunning());
    EXPECT_EQ(mode->GetRoundResult(), c.expected);
    EXPECT_TRUE(log.Contains(c.line));
  }
}

}  // namespace
