// Several numbers for one equation on the pad and the shipped equation panel: filling the
// blanks, submitting, clearing, judging two answers in either order, and the reveal at the limit.
#include <gtest/gtest.h>

#include "core/config/RoundData.h"
#include "core/engine/RoundEvents.h"
#include "core/input/PlayerInputController.h"
#include "tests/presentation/ui/EquationPanelFixture.h"

using namespace platform;
using namespace answertest;
using Quorvel::Engine::RoundEvents;
using Quorvel::Engine::UI::PlayerInputController;

namespace {

// Builds a pad and an equation panel under one container and wires both into a
// PlayerInputController. Tests drive it by raising the pad's and panel's own events, then read two
// records: events for each judgement and completed for each finished input.
class EquationInputTest : public EquationPanelFixture {
 protected:
  void SetUp() override {
    EquationPanelFixture::SetUp();
    auto& container = world->CreateObject("MainInputContainer");
    auto& padPanel = container.CreateChild("SingleNumberPanel");
    // The pad's parent and the panel both start inactive, so a test that finds them active knows
    // that starting the input showed them.
    padPanel.SetActive(false);
    pad = &BuildPad(&padPanel, 10, false);
    pad->Object().GetTransform().SetLocalPosition(Vec3(0, -4, 0));
    panel = &LoadPanel(&container);
    panel->Object().SetActive(false);
    auto& inputObject = world->CreateObject("PlayerInputController");
    input = &inputObject.AddComponent<PlayerInputController>();
    input->singleNumberPanel = Ref<SceneObject>(&padPanel);
    input->numberSelection = Ref<UI_NumberSelection>(pad);
    input->equationPanel = Ref<SceneObject>(&panel->Object());
    // The clips carry distinct names so that a test can compare the played sequence by name.
    auto round = std::make_shared<Quorvel::Config::RoundData>();
    round->correctVo = MakeClip("AnswerCorrect");
    round->incorrectAnswerVoTryAgain = MakeClip("AnswerTryAgain");
    round->incorrectAnswerVoNotRight = MakeClip("AnswerNotRight");
    round->incorrectAnswerVoAnswer = MakeClip("AnswerIs");
    input->ConfigureForRound(nullptr, round);
    subs += RoundEvents::OnCorrectAnswer.Subscribe([this](const auto&) { events.push_back("correct"); });
    subs += RoundEvents::OnIncorrectAnswer.Subscribe([this](const auto&) { events.push_back("incorrect"); });
  }
  void TearDown() override {
    // The handlers capture this and hang on events that belong to RoundEvents, not to the fixture,
    // so they must go before the fixture does.
    subs.Clear();
    EquationPanelFixture::TearDown();
  }

  void Start(std::vector<int> answers, const std::string& equation, bool showPanel = true) {
    input->StartEquationNumberInput(
        std::move(answers), equation, [this](const std::vector<int>& given) { completed.push_back(given); }, 3, true,
        showPanel, true);
    Wait(0.6);  // blank 0 is highlighted after half a second
  }
  // A number picked on the pad, as its tile reports it.
  void Pick(int n) {
    pad->OnButtonClicked->Raise(n);
    Wait(0.6);
  }
  // Advances a single step, so a test can see the judgement before waiting for the completion
  // callback.
  void Submit() {
    panel->OnSubmitButtonClicked->Raise();
    Step();
  }
  void Clear() {
    panel->OnCancelButtonClicked->Raise();
    Step();
  }

  // Plain pointers to objects created in the test world; the fixture does not delete them.
  UI_NumberSelection* pad = nullptr;
  UI_EquationPanel* panel = nullptr;
  PlayerInputController* input = nullptr;
  // One entry per completion callback, holding the numbers in the order they fill the blanks.
  std::vector<std::vector<int>> completed;
  std::vector<std::string> events;
  platform::SubscriptionSet subs;
};

// With two answers {4, 3} passes for {3, 4}, but {3, 3} does not, since each answer has to be
// matched once. With three, {2, 1, 3} fails for {1, 2, 3} because position counts. A different
// length, such as {3} for {3, 4}, is wrong rather than an error.
TEST(EquationInputMatch, TwoAnswersMaySwapAndLongerOnesMustMatchInPlace) {
  struct Case {
    std::vector<int> correct, given;
    bool right;
  };
  const Case cases[] = {{{3, 4}, {3, 4}, true},   {{3, 4}, {4, 3}, true},     {{3, 4}, {3, 3}, false},
                        {{1, 2, 3}, {1, 2, 3}, true}, {{1, 2, 3}, {2, 1, 3}, false}, {{7}, {7}, true},
                        {{7}, {1}, false},        {{3, 4}, {3}, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.given));
    EXPECT_EQ(PlayerInputController::EquationInputsMatch(c.correct, c.given), c.right);
  }
}

TEST_F(EquationInputTest, NumbersFillTheBlanksInOrderAndSubmitJudgesThemTogether) {
  Start({3, 4}, "? + ? = 7");
  ASSERT_TRUE(panel->Object().ActiveSelf());
  EXPECT_TRUE(pad->Object().ActiveInHierarchy());
  // Picked in the reverse of the answer order, so the run also covers the swap on its way through
  // the panel.
  Pick(4);
  EXPECT_EQ(panel->equationString, "4 + ? = 7");
  Pick(3);
  EXPECT_EQ(panel->equationString, "4 + 3 = 7");
  EXPECT_TRUE(completed.empty()) << "with the panel the child submits";
  Submit();
  EXPECT_EQ(events, std::vector<std::string>{"correct"});
  Wait(0.5);
  ASSERT_EQ(completed.size(), 1u);
  EXPECT_EQ(completed[0], (std::vector<int>{4, 3})) << "the swapped pair is right";
  EXPECT_EQ(panel->panelRenderer->SharedMaterial(), panel->correctMaterial);
}

TEST_F(EquationInputTest, AThirdNumberReplacesTheSecondAndAnEarlySubmitIsRefused) {
  // Capture starts before the input does, so that messages logged from the start onwards are
  // caught.
  testsupport::LogCapture log;
  Start({3, 4}, "? + ? = 7");
  Pick(2);
  Submit();
  EXPECT_TRUE(log.Contains("PlayerInputController: Submit clicked but not all inputs collected yet"));
  EXPECT_TRUE(events.empty()) << "nothing judged";
  // The refused submit keeps the 2 in the first slot. 5 then fills the second, and 4, coming when
  // both are full, overwrites it: {2, 5} becomes {2, 4}.
  Pick(5);
  Pick(4);
  EXPECT_EQ(panel->equationString, "2 + 4 = 7") << "the last number written is overwritten";
  EXPECT_TRUE(log.Contains("onNumberClicked (replace last): userInputs[1] = 4"));
  Clear();
  EXPECT_EQ(panel->equationString, "? + ? = 7");
  EXPECT_EQ(panel->GetCurrentActiveQuestionMarkIndex(), 0);
  Pick(3);
  Pick(4);
  Submit();
  Wait(0.5);
  // A single entry also shows that the early submit completed nothing.
  ASSERT_EQ(completed.size(), 1u);
  EXPECT_EQ(completed[0], (std::vector<int>{3, 4})) << "clear emptied both slots";
}

TEST_F(EquationInputTest, WithoutThePanelTheLastNumberSubmits) {
  Start({3, 4}, "? + ? = 7", false);
  EXPECT_FALSE(panel->Object().ActiveSelf());
  Pick(1);
  EXPECT_TRUE(events.empty());
  // 1 + 6 does make 7, yet it is incorrect: the numbers are judged against the answers {3, 4}, not
  // by the sum.
  Pick(6);
  EXPECT_EQ(events, std::vector<std::string>{"incorrect"}) << "judged at once";
}

TEST_F(EquationInputTest, ThreeWrongAttemptsRevealTheAnswersOnThePanel) {
  Start({3, 4}, "? + ? = 7");
  // The last attempt, {5, 2}, also adds up to 7 and still counts as wrong, because only 3 and 4
  // are the answers.
  const std::vector<std::vector<int>> attempts{{1, 1}, {2, 2}, {5, 2}};
  for (std::size_t a = 0; a < attempts.size(); ++a) {
    SCOPED_TRACE("attempt " + std::to_string(a + 1));
    // After a wrong answer the blanks come back 2.5 s later; the next attempt waits for them.
    if (a > 0) {
      ASSERT_EQ(panel->panelRenderer->SharedMaterial(), panel->incorrectMaterial);
      // Leaves 0.7 s beyond the 2.5 s delay; numbers picked before the blanks return would not
      // belong to a fresh attempt.
      Wait(3.2);
      EXPECT_EQ(panel->equationString, "? + ? = 7");
    }
    for (int n : attempts[a]) Pick(n);
    Submit();
  }
  EXPECT_EQ(events, (std::vector<std::string>{"incorrect", "incorrect", "incorrect"}));
  // The answer is... then each answer's counting clip, none here without a level.
  EXPECT_EQ(audio->sequences.back(), (std::vector<std::string>{"SfxUIAnswerIncorrect", "AnswerIs", "-", "-"}));
  // Also shows that the first two wrong attempts did not call back.
  EXPECT_TRUE(completed.empty()) << "the reveal first";
  // The 2.5 s delay, half a second for each of the two blanks and 0.2 s to spare: 3.7 s in all.
  Wait(2.5 + 0.5 * 2 + 0.2);
  EXPECT_EQ(panel->equationString, "3 + 4 = 7") << "the answers written into the blanks";
  EXPECT_EQ(panel->panelRenderer->SharedMaterial(), panel->answerProvidedMaterial);
  Wait(2.0 + 1.5 + 0.5);
  ASSERT_EQ(completed.size(), 1u);
  // The callback reports what was entered, not the revealed 3 and 4.
  EXPECT_EQ(completed[0], (std::vector<int>{5, 2})) << "the third attempt's numbers";
  Wait(0.6);
  EXPECT_FALSE(panel->Object().ActiveSelf()) << "hidden once done";
}

TEST_F(EquationInputTest, NoAnswersIsAnErrorAndNoCallback) {
  testsupport::LogCapture log;
  Start({}, "? + ? = 7");
  EXPECT_EQ(log.Count(LogType::Error,
                      "PlayerInputController: StartEquationNumberInput called with invalid correctAnswers array"),
            1);
  EXPECT_FALSE(panel->Object().ActiveSelf());
  // A pick after the refused start must have no effect, which shows that no input was left half
  // started.
  Pick(3);
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(completed.empty());
}

}  // namespace
