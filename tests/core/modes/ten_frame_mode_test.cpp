/*
 * Plays the ten-frame mode as a child would: objects are dropped into ten cells, frames are
 * stepped, and numbers arrive through the input pad and, where there is one, the equation panel.
 * The first two tests call the mode's target and parsing methods directly, with no round running.
 * The others start a round, fill cells in order and step until the round ends or a question opens.
 * A question counts as open while the pad's number event has a listener, so the tests watch that
 * count instead of the mode's inner state.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/input/PlayerInputController.h"
#include "core/modes/Type4TenFrame.h"
#include "platform/base/Time.h"
#include "tests/core/modes/FakeEquationPanel.h"
#include "tests/core/modes/ModeTestSupport.h"

using platform::LogType;
using platform::Vec3;
using Quorvel::Config::LearningObjectiveType;
using Quorvel::Config::PlayerDifficultyLevel;
using Quorvel::Config::RoundData;
using Quorvel::Engine::LevelContext;
using Quorvel::Engine::RoundResult;
using Quorvel::Engine::Modes::Type4TenFrame;
using Quorvel::Engine::UI::PlayerInputController;

namespace {

// Starts from a round with a target of three and ten empty cells, which a test adjusts before it
// calls Begin. The mode, its run and the zones come from the base fixture.
class TenFrameModeTest : public modetest::ModeRunFixture<Type4TenFrame> {
 protected:
  void SetUp() override {
    ModeRunFixture::SetUp();
    round = std::make_shared<RoundData>();
    round->tenFrameTarget = 3;
    round->initialCountForObjectsInDropZone = 0;
    level->learningObjectiveType = LearningObjectiveType::TenFrame;
    // The cells sit one unit apart and centred on zero: cell0 is at x = -4.5 and cell9 at -4.5 + 9
    // = 4.5.
    for (int i = 0; i < 10; ++i) MakeZone("cell" + std::to_string(i), {-4.5f + i, 0, 4});
  }
  void Restart() override {
    ModeRunFixture::Restart();
    // Fill must start again at the first cell; with the old index, the next table case would drop
    // into later cells.
    filled = 0;
  }
  void Begin(PlayerDifficultyLevel difficulty) { BeginMode(difficulty); }
  void Fill(int count) {
    // A call goes on after the last cell filled, so Fill(1) and then Fill(3) use cells 0 to 3. At
    // most ten objects fit between two restarts, one for each cell made in SetUp.
    for (int i = 0; i < count; ++i) Drop(*zones[static_cast<std::size_t>(filled++)]);
  }
  // The attempt under way lets go of the pad on its next frame; the next one takes it up again.
  bool UntilAsked(PlayerInputController& input) {
    // Without this frame, the listener of an attempt just answered would still be counted and the
    // wait would succeed at once.
    Step();
    return StepUntil([&] { return input.OnSingleNumberSubmitted->ListenerCount() > 0; }, 600);
  }
  void Settle(int frames = 1200) {
    // Reaching the frame limit raises no failure, so a test has to check for itself that the round
    // has ended.
    for (int i = 0; i < frames && run.IsRunning(); ++i) Step();
  }

  // Index of the next cell for Fill, not the number of objects present: taking an object out does
  // not lower it.
  int filled = 0;
};

TEST_F(TenFrameModeTest, TheTargetAddsThePrefilledObjectsAndStaysWithinOneFrame) {
  struct Case {
    int target, initial, expected;
  };
  // The sum is held between 1 and 10: 7 + 2 = 9 stays, 12 + 0 and 4 + 9 = 13 come down to 10, and
  // 0 + 0 and -5 + 1 = -4 go up to 1.
  const Case cases[] = {{7, 2, 9}, {12, 0, 10}, {0, 0, 1}, {4, 9, 10}, {-5, 1, 1}};
  for (const auto& c : cases) {
    round->tenFrameTarget = c.target;
    round->initialCountForObjectsInDropZone = c.initial;
    Type4TenFrame tenFrame(ZoneList());
    tenFrame.Initialize(std::make_shared<LevelContext>(level, nullptr, camera, std::vector<Vec3>{}), round);
    EXPECT_EQ(tenFrame.TargetCount(), c.expected) << c.target << " + " << c.initial;
  }
}

// The parse has three outcomes: a list with the missing addend, a list with the round's target in
// its place, or no list. The target is 6, so a 6 marks the fallback, except for "? + 4 = 10",
// where it is the real answer.
TEST_F(TenFrameModeTest, TheOneBlankEquationGivesItsMissingAddendOrFallsBackToTheTarget) {
  round->tenFrameTarget = 6;
  Type4TenFrame tenFrame(ZoneList());
  tenFrame.Initialize(std::make_shared<LevelContext>(level, nullptr, camera, std::vector<Vec3>{}), round);
  struct Case {
    std::string equation;
    std::optional<int> answer;  // nothing: the round cannot ask
    LogType line;               // the line the parse leaves, if any
    // When this is empty the log line is not checked, and the log type beside it has no effect.
    std::string says;
  };
  // The answer is the total less the known addend: 10 - 3 = 7, or -1 - 2 = -3 with stray spaces
  // ignored. Subtraction is not solved, so "? - 3 = 4" gives the target 6 and not 7. In the third
  // overflow row each number fits, but -2147483648 - 2147483647 = -4294967295 does not.
  const Case cases[] = {
      {"3 + ? = 10", 7, LogType::Log, ""},
      {"? + 4 = 10", 6, LogType::Log, ""},
      {" ?+2= -1 ", -3, LogType::Log, ""},
      {"? - 3 = 4", 6, LogType::Warning, "is not a supported addition format"},
      {"? = 5", 6, LogType::Warning, "is not a supported addition format"},
      {"1 + 2 + ? = 9", 6, LogType::Warning, "is not a supported addition format"},
      {"x + ? = 9", 6, LogType::Warning, "is not a supported addition format"},
      {"? + ? = 10", 6, LogType::Warning, "Multiple question marks not fully implemented"},
      {"3 + 4 = ?", std::nullopt, LogType::Log, ""},
      {"3 + ? = ten", std::nullopt, LogType::Log, ""},
      {"1 + ? = 2 = 3", std::nullopt, LogType::Log, ""},
      {"3 + 4 = 7", std::nullopt, LogType::Warning, "No question marks found in equation '3 + 4 = 7'"},
      {"", std::nullopt, LogType::Log, ""},
      // Numbers past int, and an answer past int, are read without failing.
      {"? + 99999999999 = 10", 6, LogType::Error, "Error parsing equation '? + 99999999999 = 10'"},
      {"3 + ? = 99999999999", 6, LogType::Error, "Error parsing equation '3 + ? = 99999999999'"},
      {"2147483647 + ? = -2147483648", 6, LogType::Error, "Error parsing equation"},
      {"? + -2147483648 = 2147483647", 6, LogType::Error, "Error parsing equation"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.equation);
    testsupport::LogCapture log;
    auto answers = tenFrame.ParseEquationString(c.equation);
    if (c.answer) {
      ASSERT_TRUE(answers.has_value());
      // The braces make a list holding this one answer; parentheses would make a list of that many
      // zeros.
      EXPECT_EQ(*answers, std::vector<int>{*c.answer});
    } else {
      EXPECT_FALSE(answers.has_value());
    }
    if (!c.says.empty()) {
      EXPECT_EQ(log.Count(c.line, c.says), 1);
    }
    EXPECT_EQ(log.Count(LogType::Exception), 0);
  }
  // The largest answer that still fits is given as it is.
  EXPECT_EQ(tenFrame.ParseEquationString("-2147483647 + ? = 0"), std::vector<int>{2147483647});
}

TEST_F(TenFrameModeTest, BelowPKTheRoundEndsCorrectOnceTheCellsHoldExactlyTheTarget) {
  for (auto difficulty : {PlayerDifficultyLevel::TT, PlayerDifficultyLevel::PS}) {
    SCOPED_TRACE(static_cast<int>(difficulty));
    Restart();
    // The pad is present on purpose: finding no listener on it later then shows that the mode did
    // not ask, not that it had nothing to ask through.
    auto& input = AddInput(true);
    round->tenFrameTarget = 2;
    round->initialCountForObjectsInDropZone = 1;
    Fill(1);  // the prefilled one
    Begin(difficulty);
    Fill(3);  // one too many
    Steps(30);
    EXPECT_TRUE(run.IsRunning()) << "four objects for a target of three";
    // Cell 3 took the fourth object, so emptying it leaves the three in cells 0 to 2, which
    // matches 2 + 1.
    zones[3]->RemoveDroppedItem(zones[3]->GetDroppedItems().front());
    Settle();
    EXPECT_FALSE(run.IsRunning());
    EXPECT_EQ(mode->GetRoundResult(), RoundResult::Correct);
    EXPECT_EQ(input.OnSingleNumberSubmitted->ListenerCount(), 0u) << "nothing asked";
    EXPECT_TRUE(DropZone::enableSumVO);
  }
}

TEST_F(TenFrameModeTest, AtPKThreeWrongAnswersEndIncorrectWithAPauseAfterEachOfTheFirstTwo) {
  struct Case {
    std::vector<int> answers;
    RoundResult expected;
  };
  // The missing addend is 10 - 3 = 7. A 7 ends the round as correct on whichever try it comes, so
  // the cases take three, two and one attempts.
  const Case cases[] = {{{6, 5, 4}, RoundResult::Incorrect}, {{6, 7}, RoundResult::Correct}, {{7}, RoundResult::Correct}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answers.size());
    Restart();
    auto& input = AddInput(true);
    round->tenFrameTarget = 3;
    round->equationString = "3 + ? = 10";
    Begin(PlayerDifficultyLevel::PK);
    Fill(3);
    ASSERT_TRUE(UntilAsked(input));
    EXPECT_EQ(panel->text, "3 + ? = 10") << "the equation is shown";
    for (std::size_t i = 0; i < c.answers.size(); ++i) {
      ASSERT_TRUE(UntilAsked(input)) << "attempt " << i + 1;
      // A wrong answer's panel reset holds a number until the blank is back; the child waits
      // to see it in the panel before pressing submit.
      const std::size_t before = panel->written.size();
      input.InvokeSingleNumber(c.answers[i]);
      ASSERT_TRUE(StepUntil([&] { return panel->written.size() > before; }, 600));
      panel->PressSubmit();
      // Taken in the same frame as the press, so the difference below covers the whole pause.
      const double submittedAt = platform::Time::GameTime();
      EXPECT_EQ(input.NumAttempts(), static_cast<int>(i + 1));
      const bool last = i + 1 == c.answers.size();
      // No question follows the last answer, whether it was right or the third wrong one, so
      // waiting for another would fail.
      if (!last) {
        ASSERT_TRUE(UntilAsked(input));
        EXPECT_NEAR(platform::Time::GameTime() - submittedAt, 1.0, 3 * kFrame) << "the pause before the next attempt";
      }
    }
    Settle();
    EXPECT_FALSE(run.IsRunning());
    EXPECT_EQ(mode->GetRoundResult(), c.expected);
  }
}

// With a panel, choosing and submitting are separate steps: a chosen number is written into the
// equation, and the attempt is counted at the press.
TEST_F(TenFrameModeTest, SubmitWithoutANumberAndClearUseNoAttempt) {
  testsupport::LogCapture log;
  auto& input = AddInput(true);
  round->tenFrameTarget = 3;
  round->equationString = "3 + ? = 10";
  Begin(PlayerDifficultyLevel::K);
  Fill(3);
  ASSERT_TRUE(UntilAsked(input));
  panel->PressSubmit();
  EXPECT_EQ(log.Count(LogType::Warning, "Type4TenFrame: Submit button clicked but no answer has been selected yet"), 1);
  input.InvokeSingleNumber(5);
  EXPECT_EQ(panel->text, "3 + 5 = 10");
  panel->PressClear();
  EXPECT_EQ(panel->text, "3 + ? = 10") << "the panel is back to its blank";
  panel->PressSubmit();
  // The log is not cleared in between, so two means one new warning: clearing the panel also
  // dropped the chosen 5.
  EXPECT_EQ(log.Count(LogType::Warning, "Type4TenFrame: Submit button clicked but no answer has been selected yet"), 2);
  Steps(10);
  EXPECT_EQ(input.NumAttempts(), 0);
  EXPECT_TRUE(run.IsRunning());
  input.InvokeSingleNumber(7);
  panel->PressSubmit();
  Settle();
  EXPECT_EQ(mode->GetRoundResult(), RoundResult::Correct);
  EXPECT_EQ(input.NumAttempts(), 1);
}

// An equation with a question mark that cannot be solved ends the round as incorrect, while one
// with no question mark at all ends it as correct.
TEST_F(TenFrameModeTest, AtPKAnEquationWithoutAnAnswerEndsTheRoundAtOnceAndOneWithoutABlankIsCorrect) {
  struct Case {
    const char* equation;
    RoundResult expected;
    const char* line;
  };
  const Case cases[] = {
      {"3 + 4 = ?", RoundResult::Incorrect, "Type4TenFrame: Failed to parse equation string '3 + 4 = ?'"},
      {"", RoundResult::Correct, "Type4TenFrame: No question marks in equation, completing round automatically"},
      {"3 + 4 = 7", RoundResult::Correct, "Type4TenFrame: No question marks in equation, completing round automatically"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.equation);
    Restart();
    testsupport::LogCapture log;
    auto& input = AddInput(true);
    round->equationString = c.equation;
    Begin(PlayerDifficultyLevel::PK);
    Fill(3);
    bool asked = false;
    // Steps by hand instead of through Settle, so that a listener present for a single frame in
    // mid-round is noticed too.
    for (int i = 0; i < 600 && run.IsRunning(); ++i) {
      Step();
      asked = asked || input.OnSingleNumberSubmitted->ListenerCount() > 0;
    }
    EXPECT_FALSE(run.IsRunning());
    EXPECT_FALSE(asked) << "the child is not asked";
    EXPECT_EQ(mode->GetRoundResult(), c.expected);
    EXPECT_TRUE(log.Contains(c.line));
  }
}

// Without a panel there is no submit press, so a number counts as an attempt once it is entered: 5
// is wrong, then 10 - 4 = 6 is right.
TEST_F(TenFrameModeTest, WithoutAnEquationPanelThePadsNumberIsTheAnswer) {
  auto& input = AddInput(false);
  round->tenFrameTarget = 4;
  round->equationString = "4 + ? = 10";
  Begin(PlayerDifficultyLevel::PK);
  Fill(4);
  ASSERT_TRUE(UntilAsked(input));
  input.InvokeSingleNumber(5);
  ASSERT_TRUE(UntilAsked(input));
  input.InvokeSingleNumber(6);
  Settle();
  EXPECT_FALSE(run.IsRunning());
  EXPECT_EQ(mode->GetRoundResult(), RoundResult::Correct);
  EXPECT_EQ(input.NumAttempts(), 2);
}

TEST_F(TenFrameModeTest, CleanupEmptiesEveryCell) {
  Begin(PlayerDifficultyLevel::TT);
  Fill(3);
  // Three objects meet the target of three, so the round can finish before Cleanup is called on
  // it.
  Settle();
  mode->Cleanup();
  for (auto& zone : zones) EXPECT_EQ(zone->GetDroppedItemCount(), 0);
}

}  // namespace
