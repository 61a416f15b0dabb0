/*
 * Plays rounds of Type5Groups, in which objects carry values and the child then says how much they
 * make together. A round waits until the values in the zones add up to targetCount, freezes the
 * objects, moves the camera over the zones and asks for the total, with three attempts. At PS and
 * TT a third wrong answer leads to counting every unit aloud; at K it does not. Tests set up the
 * shared round before Begin, answer through the input, and read game time and log lines to follow
 * the phases.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/input/PlayerInputController.h"
#include "core/modes/GameModeFactory.h"
#include "core/modes/Type3ComposeDecompose.h"
#include "core/modes/Type4TenFrame.h"
#include "core/modes/Type5Groups.h"
#include "platform/audio/AudioClip.h"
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
using Quorvel::Engine::Modes::GameModeCameraController;
using Quorvel::Engine::Modes::Type5Groups;
using Quorvel::Engine::UI::PlayerInputController;

namespace {

constexpr double kClip = 0.3;  // every number clip of the level lasts this long

class GroupsModeTest : public modetest::ModeRunFixture<Type5Groups> {
 protected:
  void SetUp() override {
    ModeRunFixture::SetUp();
    tuning->cameraTransitionDuration = 0.25f;
    // Made here rather than in Begin, so that a test can fill in the target and equation before
    // the mode starts.
    round = std::make_shared<RoundData>();
    level->learningObjectiveType = LearningObjectiveType::Groups;
    // The clip for a number sits at that number's own index. Numbers above ten get none, which the
    // case with 12 units relies on.
    for (int n = 1; n <= 10; ++n)
      level->countingVoClips[static_cast<std::size_t>(n)] = platform::AudioClip::Create(
          "Number" + std::to_string(n), 1, 1000, std::vector<float>(static_cast<std::size_t>(kClip * 1000), 0.1f));
    left = &MakeZone("left", {-2, 0, 4});
    right = &MakeZone("right", {2, 0, 4});
  }
  void Begin(PlayerDifficultyLevel difficulty) { BeginMode(difficulty); }
  // The attempt under way lets go of the pad on its next frame; the next one takes it up again.
  bool UntilAsked(PlayerInputController& input) {
    Step();
    return StepUntil([&] { return input.OnSingleNumberSubmitted->ListenerCount() > 0; }, 900);
  }
  // Answers on the pad, one attempt each, each press once it is judged (a number pressed while
  // the panel resets is held until then); the game time of the last judgement.
  double Answer(PlayerInputController& input, const std::vector<int>& numbers) {
    for (int n : numbers) {
      EXPECT_TRUE(UntilAsked(input));
      // Read before the press, so the wait below ends with the judgement of this number and not of
      // an earlier one.
      const int judged = input.NumAttempts();
      input.InvokeSingleNumber(n);
      EXPECT_TRUE(StepUntil([&] { return input.NumAttempts() > judged; }, 600));
    }
    return platform::Time::GameTime();
  }
  void Settle(int frames = 3000) {
    for (int i = 0; i < frames && run.IsRunning(); ++i) Step();
  }
  // Returns the counted numbers as text, in the order they were logged. The prefix is 36
  // characters long, so substr(36) leaves the number alone; a change to the prefix needs a change
  // to that figure.
  static std::vector<std::string> Spoken(const testsupport::LogCapture& log) {
    std::vector<std::string> out;
    for (const auto& line : log.lines)
      if (line.text.rfind("Type2Counting: Playing counting VO: ", 0) == 0) out.push_back(line.text.substr(36));
    return out;
  }

  DropZone* left = nullptr;
  DropZone* right = nullptr;
};

// The sum must be equal to the target, not just reach it: 5 + 5 = 10 keeps the phase waiting, and
// swapping one five for a 3 gives 8 and lets it end.
TEST_F(GroupsModeTest, TheDragPhaseWaitsUntilTheValuesAddUpToTheTargetExactly) {
  auto& input = AddInput(false);
  round->targetCount = 8;
  Begin(PlayerDifficultyLevel::PS);
  auto& five = Drop(*left, 5);
  Drop(*right, 5);
  Steps(60);
  EXPECT_EQ(input.OnSingleNumberSubmitted->ListenerCount(), 0u) << "10 is not 8";
  EXPECT_FALSE(GameModeCameraController::IsAnyInTransitionPosition());
  left->RemoveDroppedItem(&five);
  Drop(*left, 3);
  ASSERT_TRUE(UntilAsked(input));
  // The freeze and the camera flag are both static, so the round has to undo them itself; the
  // checks at the end of the test look for that.
  EXPECT_TRUE(DraggableObject::AreDraggableObjectsFrozen());
  EXPECT_TRUE(GameModeCameraController::IsAnyInTransitionPosition()) << "the camera is over the zones";
  EXPECT_FALSE(CountingPhaseState::IsActive()) << "no tap counting";
  Answer(input, {8});
  Settle();
  EXPECT_FALSE(run.IsRunning());
  EXPECT_EQ(mode->GetRoundResult(), RoundResult::Correct);
  EXPECT_FALSE(DraggableObject::AreDraggableObjectsFrozen());
  EXPECT_FALSE(GameModeCameraController::IsAnyInTransitionPosition()) << "the camera is back";
}

TEST_F(GroupsModeTest, BelowKTheThirdWrongAnswerIsFollowedByCountingEveryUnitAloud) {
  struct Case {
    std::vector<int> groups;  // values, alternately in the left and the right zone
    // Counts log lines, not clips: for a group of 12 the numbers 11 and 12 are logged as well,
    // though they have no clip.
    int spokenUpTo;
    double duration;  // from the phase's start to its end
  };
  // A unit with a clip takes 0.3 + 0.25 = 0.55 s and each group adds 0.5 s. That makes 3.75 s for
  // {3, 2}, 3.15 s for {2, 0, 1} and 5.5 + 0.5 + 0.5 = 6.5 s for {12}.
  const Case cases[] = {
      // 1, 2, 3 for the first group, then 4, 5 for the second.
      {{3, 2}, 5, 5 * (kClip + 0.25) + 2 * 0.5},
      // A group worth nothing is highlighted and let go, then the group pause.
      {{2, 0, 1}, 3, 3 * (kClip + 0.25) + 3 * 0.5},
      // Past ten there is no clip: each such unit takes the unit pause alone.
      {{12}, 12, 10 * (kClip + 0.25) + 2 * 0.25 + 0.5},
  };
  for (auto difficulty : {PlayerDifficultyLevel::PS, PlayerDifficultyLevel::TT}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::to_string(static_cast<int>(difficulty)) + " " + std::to_string(c.spokenUpTo));
      Restart();
      testsupport::LogCapture log;
      auto& input = AddInput(false);
      int total = 0;
      for (int v : c.groups) total += v;
      round->targetCount = total;
      // Dropped before Begin, so the target is already met when the drag phase first looks.
      for (std::size_t i = 0; i < c.groups.size(); ++i) Drop(i % 2 == 0 ? *left : *right, c.groups[i]);
      Begin(difficulty);
      // All three lie above the total, for instance 6, 7 and 8 for {3, 2}, so the attempts run out
      // and the counting follows.
      const double last = Answer(input, {total + 1, total + 2, total + 3});
      ASSERT_TRUE(StepUntil([&] { return log.Contains("Type5Groups: Starting PS highlighting phase"); }, 900));
      EXPECT_NEAR(platform::Time::GameTime() - last, 4.5, 2 * kFrame) << "after the final feedback";
      const double started = platform::Time::GameTime();
      ASSERT_TRUE(StepUntil([&] { return log.Contains("Type5Groups: PS highlighting phase complete"); }, 3000));
      // Waits end on whole frames, so the slack grows with the number of groups: 18 frames for two
      // groups, 20 for three.
      EXPECT_NEAR(platform::Time::GameTime() - started, c.duration, (c.groups.size() * 2 + 14) * kFrame);
      std::vector<std::string> expected;
      for (int n = 1; n <= c.spokenUpTo; ++n) expected.push_back(std::to_string(n));
      // The count runs on from one group to the next instead of starting again at 1.
      EXPECT_EQ(Spoken(log), expected);
      EXPECT_EQ(log.CountContaining("Type5Groups: Highlighting object"), static_cast<int>(c.groups.size()));
      Settle();
      EXPECT_FALSE(run.IsRunning());
      EXPECT_EQ(mode->GetRoundResult(), RoundResult::Incorrect);
    }
  }
}

// Each press is judged at once, without a submit. Three wrong answers end the round as incorrect,
// and K goes without the spoken count that PS and TT get.
TEST_F(GroupsModeTest, AtKWithoutAnEquationThePadAloneAsksAndNothingIsCountedAloud) {
  testsupport::LogCapture log;
  auto& input = AddInput(true);
  round->targetCount = 4;
  round->equationString = "";
  Drop(*left, 2);
  Drop(*right, 2);
  Begin(PlayerDifficultyLevel::K);
  Answer(input, {1, 2, 3});
  Settle();
  EXPECT_FALSE(run.IsRunning());
  EXPECT_EQ(mode->GetRoundResult(), RoundResult::Incorrect);
  EXPECT_FALSE(log.Contains("highlighting phase"));
  EXPECT_TRUE(Spoken(log).empty());
  EXPECT_TRUE(panel->written.empty()) << "the panel took no part";
  EXPECT_EQ(input.NumAttempts(), 3);
}

// With an equation, a press only fills the blank and the panel's submit has it judged. Until then
// the number can be cleared, so the wrong 4 costs nothing.
TEST_F(GroupsModeTest, AtKWithAnEquationTheAnswerGoesInWithThePanelsSubmit) {
  testsupport::LogCapture log;
  auto& input = AddInput(true);
  round->targetCount = 5;
  round->equationString = "2 + 3 = ?";
  Drop(*left, 2);
  Drop(*right, 3);
  Begin(PlayerDifficultyLevel::K);
  ASSERT_TRUE(UntilAsked(input));
  EXPECT_EQ(panel->text, "2 + 3 = ?");
  const char* warning = "Type5Groups: Submit button clicked but no answer has been selected yet";
  panel->PressSubmit();
  EXPECT_EQ(log.Count(LogType::Warning, warning), 1);
  input.InvokeSingleNumber(4);
  EXPECT_EQ(panel->text, "2 + 3 = 4");
  panel->PressClear();
  EXPECT_EQ(panel->text, "2 + 3 = ?");
  // Clearing must also forget the number itself, not just its text, or this submit would judge the
  // 4.
  panel->PressSubmit();
  EXPECT_EQ(log.Count(LogType::Warning, warning), 2);
  // A few frames give a wrongly started judgement time to show up in the attempt count.
  Steps(5);
  EXPECT_EQ(input.NumAttempts(), 0) << "no attempt used";
  input.InvokeSingleNumber(5);
  panel->PressSubmit();
  Settle();
  EXPECT_EQ(mode->GetRoundResult(), RoundResult::Correct);
  EXPECT_EQ(input.NumAttempts(), 1);
}

// Empty zones already add up to 0, so nothing has to be dropped. The answer 0 must count as a real
// answer and not as none given yet.
TEST_F(GroupsModeTest, ATargetOfZeroEndsTheDragPhaseAtOnceAndAsksForZero) {
  auto& input = AddInput(false);
  round->targetCount = 0;
  Begin(PlayerDifficultyLevel::PS);
  Answer(input, {0});
  Settle();
  EXPECT_EQ(mode->GetRoundResult(), RoundResult::Correct);
}

TEST_F(GroupsModeTest, TheFactoryMakesTheThreeModesOfThisObjectiveFamily) {
  using Quorvel::Engine::Modes::CreateGameMode;
  // The created mode lives only to the end of this statement, so the pointer is good for the
  // comparison with null and must not be kept.
  EXPECT_NE(dynamic_cast<Type5Groups*>(CreateGameMode(LearningObjectiveType::Groups, ZoneList()).get()), nullptr);
  EXPECT_NE(dynamic_cast<Quorvel::Engine::Modes::Type4TenFrame*>(
                CreateGameMode(LearningObjectiveType::TenFrame, ZoneList()).get()),
            nullptr);
  EXPECT_NE(dynamic_cast<Quorvel::Engine::Modes::Type3ComposeDecompose*>(
                CreateGameMode(LearningObjectiveType::ComposeDecompose, ZoneList()).get()),
            nullptr);
}

}  // namespace
