// The answer input controller: attempts against the limit of three with their voices and texts,
// the round events, the delayed hide that waits for silence, the confirm hook, and the equation
// panel's reset that never wipes a later answer.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "core/engine/RoundEvents.h"
#include "core/input/PlayerInputController.h"
#include "presentation/audio/AudioManager.h"
#include "presentation/overlays/UI_TutorialOverlay.h"
#include "presentation/ui/AnswerTexts.h"
#include "tests/presentation/ui/AnswerInputFixture.h"
#include "tests/support/TriggerRecorder.h"

using namespace platform;
using namespace answertest;
using Quorvel::Config::LearningObjectiveType;
using Quorvel::Config::LevelData;
using Quorvel::Config::RoundData;
using Quorvel::Engine::RoundEvents;
using Quorvel::Engine::UI::IEquationPanel;
using Quorvel::Engine::UI::PlayerInputController;

namespace {

// An equation panel that keeps its text and records what it was asked.
class FakePanel : public Component, public IEquationPanel {
  QV_COMPONENT(FakePanel)
 public:
  // The text is the only record of the blanks: each '?' in it is one blank, so the count is worked
  // out from it and cannot drift from what the panel shows.
  std::string text;
  // One entry per recorded call, with the argument after a space, as in "Replace 2 vfx". Called()
  // compares whole entries, so changing a format here means changing the tests that look for it.
  std::vector<std::string> calls;

  void OnReactivated() override { calls.push_back("OnReactivated"); }
  void SetEquationText(const std::string& t) override {
    text = t;
    calls.push_back("SetEquationText " + t);
  }
  // Fills the leftmost '?', whatever index SetActiveQuestionMark was given. "3 + ? = 5" with 2
  // becomes "3 + 2 = 5"; a second call finds no blank, leaves the text alone and returns false,
  // yet is still recorded.
  bool ReplaceActiveQuestionMarkWithNumber(int n, bool vfx, const std::optional<std::string>&) override {
    calls.push_back("Replace " + std::to_string(n) + (vfx ? " vfx" : ""));
    auto p = text.find('?');
    if (p == std::string::npos) return false;
    text.replace(p, 1, std::to_string(n));
    return true;
  }
  // The index is checked against the number of blanks but not kept: with one blank, 0 gives true
  // and 1 gives false.
  bool SetActiveQuestionMark(int i) override {
    calls.push_back("SetActiveQuestionMark " + std::to_string(i));
    return GetQuestionMarkCount() > i;
  }
  int GetQuestionMarkCount() const override { return static_cast<int>(std::count(text.begin(), text.end(), '?')); }
  void RefreshQuestionMarkEffects() override { calls.push_back("RefreshQuestionMarkEffects"); }
  void HighlightQuestionMark() override { calls.push_back("HighlightQuestionMark"); }
  void StopQuestionMarkHighlight() override { calls.push_back("StopQuestionMarkHighlight"); }
  void DestroyHelpingHand() override { calls.push_back("DestroyHelpingHand"); }
  void PlayCorrectNumbersVFX(std::span<const int>) override { calls.push_back("PlayCorrectNumbersVFX"); }
  void SetPanelToDefaultMaterial() override { calls.push_back("Default"); }
  void SetPanelToAnswerProvidedMaterial() override { calls.push_back("AnswerProvided"); }
  void SetPanelToAnswerCorrectMaterial() override { calls.push_back("AnswerCorrect"); }
  void SetPanelToIncorrectMaterial() override { calls.push_back("Incorrect"); }
  void SetBlendShapeValue(float) override {}
  void AnimateUIObjectDisappearance() override { calls.push_back("AnimateUIObjectDisappearance"); }
};

// Owns the waiting routines that the tests start, so they hang on an object apart from the
// controller and the panels it hides.
class Host : public Component {
  QV_COMPONENT(Host)
};

// Builds the input objects and wires them to the controller, then counts the events it raises. The
// equation panel is made but left unassigned, so tests work without one until they call
// UseEquationPanel.
class PlayerInputControllerTest : public AnswerInputFixture {
 protected:
  void SetUp() override {
    AnswerInputFixture::SetUp();
    auto& container = world->CreateObject("MainInputContainer");
    auto& padPanel = container.CreateChild("SingleNumberPanel");
    // The panels start inactive, so a later ActiveSelf() of true can only come from the controller
    // showing them.
    padPanel.SetActive(false);
    pad = &BuildPad(&padPanel, 6, false);
    auto& confirm = container.CreateChild("ConfirmPanel");
    confirm.SetActive(false);
    auto& button = confirm.CreateChild("ConfirmButton");
    button.GetTransform().SetPosition(Vec3(0, -3, 0));
    button.AddComponent<BoxCollider>();
    button.AddComponent<UI_SubmitButton>();
    auto& eq = container.CreateChild("EquationPanel");
    eq.SetActive(false);
    panel = &eq.AddComponent<FakePanel>();

    auto& o = world->CreateObject("PlayerInputController");
    ctrl = &o.AddComponent<PlayerInputController>();
    ctrl->singleNumberPanel = Ref<SceneObject>(&padPanel);
    ctrl->confirmPanel = Ref<SceneObject>(&confirm);
    ctrl->numberSelection = Ref<UI_NumberSelection>(pad);
    host = &world->CreateObject("Host").AddComponent<Host>();

    level = std::make_shared<LevelData>();
    level->learningObjectiveType = LearningObjectiveType::Counting;
    // Each clip's name carries its index, which lets a test spell the expected voice for the
    // answer 3 as "count_3".
    for (int i = 0; i < 6; ++i) level->countingVoClips[i] = MakeClip("count_" + std::to_string(i));
    round = std::make_shared<RoundData>();
    round->correctVo = MakeClip("correct");
    round->incorrectAnswerVoTryAgain = MakeClip("tryAgain");
    round->incorrectAnswerVoNotRight = MakeClip("notRight");
    round->incorrectAnswerVoAnswer = MakeClip("answerIs");
    round->tapCorrectVo = MakeClip("tapCorrect");
    // Tests go on changing level and round after this call, for instance by setting
    // round->correctVo to null, and expect the controller to notice. It has to keep working on
    // these same objects.
    ctrl->ConfigureForRound(level, round);

    // The round events are static and outlive the fixture, while the handlers capture it. Each
    // subscription therefore goes into subs, which TearDown clears.
    subs += RoundEvents::OnNumberInputShown.Subscribe([this](const auto&) { ++shown; });
    subs += RoundEvents::OnNumberInputHidden.Subscribe([this](const auto&) { ++hidden; });
    subs += RoundEvents::OnCorrectAnswer.Subscribe([this](const auto&) { ++correctEvents; });
    subs += RoundEvents::OnIncorrectAnswer.Subscribe([this](const auto&) { ++incorrectEvents; });
    subs += ctrl->OnSingleNumberSubmitted->Subscribe([this](int n) { submitted.push_back(n); });
  }
  void TearDown() override {
    // Subscriptions go before the base teardown, while the controller whose event one of them
    // listens to still exists.
    subs.Clear();
    AnswerInputFixture::TearDown();
  }
  // Gives a table case a new world inside one test. The counters are reset by hand because the
  // fixture object itself lives on. SetUp makes a new level, round, pad and controller, so a case
  // must change or borrow them only after this call, and a test's own entries in subs are gone
  // too.
  void Fresh() {
    TearDown();
    shown = hidden = correctEvents = incorrectEvents = 0;
    submitted.clear();
    SetUp();
  }
  void ShowPad() {
    // The last argument asks for a reset: with true the attempts start from 0 and the shown event
    // is raised, with false neither happens.
    ctrl->ShowSingleNumberUI(3, 3, false, true);
    WaitUntilShown(*pad);
  }
  void UseEquationPanel() {
    ctrl->equationPanel = Ref<SceneObject>(&panel->Object());
    // Configures a second time because the call in SetUp ran before the controller had an equation
    // panel.
    ctrl->ConfigureForRound(level, round);
    ctrl->ShowEquationUI("3 + ? = 5", 3, false, true);
  }
  // Matches the whole entry, so "Replace 2" would not find "Replace 2 vfx".
  bool Called(const std::string& call) const {
    return std::find(panel->calls.begin(), panel->calls.end(), call) != panel->calls.end();
  }

  UI_NumberSelection* pad = nullptr;
  FakePanel* panel = nullptr;
  PlayerInputController* ctrl = nullptr;
  Host* host = nullptr;
  std::shared_ptr<LevelData> level;
  std::shared_ptr<RoundData> round;
  int shown = 0, hidden = 0, correctEvents = 0, incorrectEvents = 0;
  std::vector<int> submitted;
  SubscriptionSet subs;
};

TEST_F(PlayerInputControllerTest, ThreeWrongAnswersSpeakTryAgainNotRightThenTheAnswer) {
  struct Case {
    const char* name;
    LearningObjectiveType objective;
    bool forcedEven;
    bool countsAloud;
  };
  const Case cases[] = {
      {"counting", LearningObjectiveType::Counting, false, true},
      {"add/subtract", LearningObjectiveType::BasicAddSubtract, false, false},
      {"compose/decompose", LearningObjectiveType::ComposeDecompose, false, false},
      {"compose/decompose, even split", LearningObjectiveType::ComposeDecompose, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Must come before the level and round are changed, since it replaces both.
    Fresh();
    level->learningObjectiveType = c.objective;
    round->forcedEvenDistribution = c.forcedEven;
    ShowPad();
    audio->vo.clear();
    testsupport::LogCapture log;
    // The values differ because a wrong pick is greyed out and its collider disabled. None of them
    // is 3, the answer.
    const int wrong[] = {5, 1, 2};
    const char* texts[] = {"Wrong Answer! Try Again!", "That's not quite right. Try again!", "The answer is 3"};
    const char* voices[] = {"tryAgain", "notRight", "answerIs"};
    for (int attempt = 0; attempt < 3; ++attempt) {
      ctrl->TriggerIncorrectAnswer(3, wrong[attempt]);
      EXPECT_EQ(ctrl->NumAttempts(), attempt + 1);
      EXPECT_EQ(pad->headerText->Text(), texts[attempt]);
      EXPECT_FALSE(Tile(*pad, wrong[attempt]).GetComponent<Collider>()->Enabled());
      Wait(2.5);
    }
    // Stops here on a wrong count, as the loop below indexes the sequences by attempt.
    ASSERT_EQ(audio->sequences.size(), 3u);
    for (int attempt = 0; attempt < 3; ++attempt) {
      std::vector<std::string> expected{"SfxUIAnswerIncorrect", voices[attempt]};
      // Delays pair up with the clips by position: 0.3 s goes with the sound and 0.1 s with the
      // voice.
      std::vector<float> delays{0.3f, 0.1f};
      // The number is spoken only by the attempt that gives the answer away, and only for counting
      // or an even split. That third sequence then has three clips and the delays 0.3, 0.1 and
      // 0.1.
      if (attempt == 2 && c.countsAloud) {
        expected.push_back("count_3");
        delays.push_back(0.1f);
      }
      EXPECT_EQ(audio->sequences[attempt], expected);
      EXPECT_EQ(audio->sequenceDelays[attempt], delays);
    }
    EXPECT_TRUE(log.Contains("[Track] AnswerSelected values=[1] correct=False"));
    EXPECT_TRUE(log.Contains("'The answer is...' followed by number 3"));
    EXPECT_EQ(incorrectEvents, 3);

    // A fourth judged answer is past the limit: silence.
    ctrl->TriggerIncorrectAnswer(3, 4);
    EXPECT_EQ(audio->sequences.size(), 3u);
    EXPECT_EQ(ctrl->NumAttempts(), 4);
  }
}

TEST_F(PlayerInputControllerTest, ACorrectAnswerPlaysTheSoundThenTheVoiceUnlessTheVoiceIsMissing) {
  ShowPad();
  testsupport::LogCapture log;
  // The caller decides between right and wrong by the method it calls; the number passed is what
  // the tracking line reports. A right answer counts as an attempt as well.
  ctrl->TriggerCorrectAnswer(4);
  ASSERT_EQ(audio->sequences.size(), 1u);
  EXPECT_EQ(audio->sequences[0], (std::vector<std::string>{"SfxUIAnswerCorrect", "correct"}));
  EXPECT_EQ(audio->sequenceDelays[0], (std::vector<float>{0.3f, 0.1f}));
  EXPECT_EQ(pad->headerText->Text(), "CORRECT!");
  EXPECT_EQ(correctEvents, 1);
  EXPECT_EQ(ctrl->NumAttempts(), 1);
  EXPECT_TRUE(log.Contains("[Track] AnswerSelected values=[4] correct=True"));

  // Same controller and log, no fresh start: the sequence count staying at 1 shows that the second
  // answer added nothing.
  round->correctVo = nullptr;
  ctrl->TriggerCorrectAnswer(4);
  EXPECT_EQ(audio->sequences.size(), 1u);  // not even the sound
  EXPECT_EQ(log.Count(LogType::Warning, "PlayerInputController: No correct voice audio assigned in level data"), 1);
}

// The last case gives four wrong answers but expects three triggers: two calls for attention, idle
// at the limit, and nothing for the answer past it.
TEST_F(PlayerInputControllerTest, TheHelpButtonIdlesOnARightOrFinalAnswerAndCallsAttentionWhileAttemptsRemain) {
  struct Case {
    const char* name;
    bool withCorrectVoice;
    std::vector<bool> answersRight;
    std::vector<std::string> triggers;
  };
  const Case cases[] = {
      {"a right answer", true, {true}, {"helpButtonIdle"}},
      {"a right answer without its voice", false, {true}, {"helpButtonIdle"}},
      {"wrong to the limit and past it", true, {false, false, false, false},
       {"callToAttention", "callToAttention", "helpButtonIdle"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    round->correctVo = c.withCorrectVoice ? MakeClip("correct") : nullptr;
    auto& overlayObject = world->CreateObject("MainCanvas");
    auto& animator = overlayObject.AddComponent<Animator>(
        testsupport::ParameterOnlyController({"helpButtonAppear", "helpButtonIdle", "callToAttention"}));
    auto& overlay = overlayObject.AddComponent<UI_TutorialOverlay>();
    overlay.helpButtonAnimator = Ref<Animator>(&animator);
    ctrl->tutorialOverlay = Ref<UI_TutorialOverlay>(&overlay);
    // Lives inside the loop body, so it is gone before the next Fresh() takes its animator away.
    testsupport::TriggerRecorder help(animator);
    ShowPad();
    for (bool right : c.answersRight) {
      if (right)
        ctrl->TriggerCorrectAnswer(3);
      else
        ctrl->TriggerIncorrectAnswer(3, 5);
      help.Take();
      Wait(2.5);
    }
    EXPECT_EQ(help.Names(), c.triggers);
  }
}

TEST_F(PlayerInputControllerTest, ShowingAndHidingRaiseTheNumberInputEvents) {
  ctrl->ShowSingleNumberUI(3, 3, false, true);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(audio->vo, std::vector<std::string>{"tapCorrect"});
  EXPECT_TRUE(ctrl->IsNumberSelectionActive());
  WaitUntilShown(*pad);
  ctrl->TriggerIncorrectAnswer(3, 5);
  Wait(2.5);

  // A later attempt without a reset neither counts from 0 nor raises the event again.
  ctrl->ShowSingleNumberUI(3, 3, false, false);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(ctrl->NumAttempts(), 1);
  EXPECT_EQ(pad->NumAttempts(), 1);

  // The press travels from the tile through the pad to the controller, which raises
  // OnSingleNumberSubmitted.
  Press(Tile(*pad, 2).Object());
  EXPECT_EQ(submitted, std::vector<int>{2});

  ctrl->HideAll();
  EXPECT_EQ(hidden, 1);
  EXPECT_FALSE(ctrl->singleNumberPanel->ActiveSelf());
  EXPECT_FALSE(ctrl->IsSubscribedToNumberSelection());
  // Goes to the pad directly, so it would still get through if the controller were listening. The
  // unchanged list shows that hiding cut the subscription and did not merely hide the tiles.
  pad->SimulateButtonPress(3);
  EXPECT_EQ(submitted, std::vector<int>{2});
}

TEST_F(PlayerInputControllerTest, TheDelayedHideWaitsForTheVoiceToFallSilent) {
  ShowPad();
  audio->speaking = true;
  ctrl->HideAllWithDelay();
  RoutineHandle waiting = host->StartRoutine(ctrl->WaitForPanelToHide());
  // Fifty polls of 0.1 s take at least 5 s, so at 4.875 s the waiting routine must still run. The
  // check at 5.5 s leaves room for the polls that end on a later frame.
  Wait(4.875);
  EXPECT_TRUE(ctrl->singleNumberPanel->ActiveSelf());
  EXPECT_TRUE(waiting.IsRunning());
  // The wait for the panel gives up after fifty 0.1 s polls, each ending on a frame.
  Wait(0.625);
  EXPECT_FALSE(waiting.IsRunning());

  audio->speaking = false;
  // Once the voice stops the hide follows within 0.125 s; the start delay has long passed and is
  // not served again.
  Wait(0.125);
  EXPECT_FALSE(ctrl->singleNumberPanel->ActiveSelf());
  Wait(0.625);  // the confirm panel's 0.6 s, then the controller lets go of the pad
  EXPECT_EQ(hidden, 0);  // the delayed hide raises no event
  EXPECT_FALSE(ctrl->IsSubscribedToNumberSelection());
}

TEST_F(PlayerInputControllerTest, TheDelayedHideWaitsForTheGamesAudioService) {
  // Removes the fixture's recording audio before anything is shown, so the controller has to ask
  // the AudioManager whether a voice is still going.
  AnswerAudio::Uninstall();
  ShowPad();
  AudioManager* service = AudioManager::Instance();
  ASSERT_NE(service, nullptr);
  // A 2 s line in a voice sequence: queued until it has ended.
  service->PlaySequentiallyAfterDelays({platform::AudioClip::Create("line", 1, 8000, std::vector<float>(16000, 0.1f))},
                                       {0.0f});
  ctrl->HideAllWithDelay();
  // With no voice the panel would be gone by about 1.56 s, as the next test shows. Still up at
  // 1.875 s, it is being held by the 2 s line.
  Wait(1.875);
  EXPECT_TRUE(service->IsVoPlayingOrQueued());
  EXPECT_TRUE(ctrl->singleNumberPanel->ActiveSelf());
  Wait(0.5);
  EXPECT_FALSE(service->IsVoPlayingOrQueued());
  EXPECT_FALSE(ctrl->singleNumberPanel->ActiveSelf());
}

TEST_F(PlayerInputControllerTest, TheDelayedHideStartsAfterItsDelayWhenAllIsQuiet) {
  ShowPad();
  ctrl->HideAllWithDelay();
  RoutineHandle waiting = host->StartRoutine(ctrl->WaitForPanelToHide());
  // The two checks bracket the delay: still shown at 1.4375 s, hidden by 1.5625 s.
  Wait(1.4375);
  EXPECT_TRUE(ctrl->singleNumberPanel->ActiveSelf());
  Wait(0.125);
  EXPECT_FALSE(ctrl->singleNumberPanel->ActiveSelf());
  // The waiting routine notices the hidden panel only at its next 0.1 s poll, so it gets slightly
  // more than one.
  Wait(0.125);
  EXPECT_FALSE(waiting.IsRunning());
}

TEST_F(PlayerInputControllerTest, TheConfirmButtonIsHookedOnceHoweverOftenItIsShown) {
  int confirms = 0;
  subs += ctrl->OnConfirmSubmitted->Subscribe([&] { ++confirms; });
  testsupport::LogCapture log;
  ctrl->ShowConfirmUI(true);
  ctrl->ShowConfirmUI(false);
  EXPECT_EQ(log.CountContaining("[Track] ConfirmClicked"), 2u);  // showing writes the line too
  ASSERT_NE(ctrl->ConfirmButton(), nullptr);
  // Shown twice and pressed once: a second hook would make confirms 2.
  Press(ctrl->ConfirmButton()->Object());
  EXPECT_EQ(confirms, 1);
  EXPECT_EQ(audio->sfx, std::vector<std::string>{"ConfirmButtonSfx"});
  EXPECT_EQ(log.CountContaining("[Track] ConfirmClicked"), 3u);
  ctrl->HideAll();
  Press(ctrl->ConfirmButton()->Object());
  EXPECT_EQ(confirms, 1);
}

// Each case drives the pad to the third wrong answer, where the answer text appears. A text with a
// stray brace or a format such as {0:D2} is dropped whole for the default English one. Doubled
// braces stand for one literal brace, so "{{{0}}}" with 3 and 4 gives "{3 and 4}".
TEST_F(PlayerInputControllerTest, LevelTextsAreFilledLiterallyAndFallBackWhenTheyCannotBe) {
  struct Case {
    const char* roundText;  // the round's answer text; null: no round, the level's table
    const char* tableText;
    std::vector<int> answers;
    const char* expected;
  };
  const Case cases[] = {
      {"The answer is {0}", nullptr, {3}, "The answer is 3"},
      {"Oops {", nullptr, {3}, "The answer is 3"},
      {"{{{0}}} it is", nullptr, {3, 4}, "{3 and 4} it is"},
      {nullptr, "Die Antwort ist {0}", {7}, "Die Antwort ist 7"},
      {nullptr, "Answer {0:D2}", {7}, "The answer is 7"},
      {nullptr, nullptr, {1, 2, 3}, "The answer is 1 and 2 and 3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    Fresh();
    if (c.roundText) {
      round->_incorrectAnswerTextAnswer = c.roundText;
    } else {
      ctrl->ConfigureForRound(level, nullptr);
    }
    std::vector<std::optional<Quorvel::CidTextEntry>> table;
    if (c.tableText) table.push_back(Quorvel::CidTextEntry{"text_answer_is", c.tableText});
    // Runs for each case, with an empty table when the row has no table text, so that no row leans
    // on the one before it.
    Quorvel::LocalizedText::InitializeFromCid(table);
    ShowPad();
    // The same wrong number three times: the limit counts judged answers, not different values.
    for (int i = 0; i < 3; ++i) ctrl->HandleIncorrectNumberSelected(c.answers, std::vector<int>{9}, nullptr);
    EXPECT_EQ(pad->headerText->Text(), c.expected);
  }
  using Quorvel::Engine::UI::AnswersText;
  EXPECT_EQ(AnswersText(std::vector<int>{}), "");
  EXPECT_EQ(AnswersText(std::vector<int>{7}), "7");
  EXPECT_EQ(AnswersText(std::vector<int>{3, 4}), "3 and 4");
}

TEST_F(PlayerInputControllerTest, OnlyWrongValuesThatAreNotAnswersAreGreyedOut) {
  ShowPad();
  // The answers are 2 and 5, the picked values 5 and 1. The 5 belongs to both lists and stays
  // usable, so just 1 is greyed out.
  ctrl->HandleIncorrectNumberSelected(std::vector<int>{2, 5}, std::vector<int>{5, 1}, nullptr);
  EXPECT_EQ(pad->GreyedOutButtons(), std::set<int>{1});
}

// A number picked while a wrong answer's panel reset is pending reaches the mode only once the
// blanks are back, so the reset never wipes it.
TEST_F(PlayerInputControllerTest, TheNextAnswerWaitsUntilThePanelShowsItsBlanksAgain) {
  UseEquationPanel();
  // Plays the mode's part by writing each submitted number into the panel. A number handed on too
  // early would be visible there, and then wiped by the reset.
  subs += ctrl->OnSingleNumberSubmitted->Subscribe(
      [this](int n) { panel->ReplaceActiveQuestionMarkWithNumber(n, false, std::nullopt); });
  // The mode has normally written the pick before it is judged, so the test puts the 4 in by hand.
  panel->ReplaceActiveQuestionMarkWithNumber(4, false, std::nullopt);
  ctrl->TriggerIncorrectAnswer(2, 4);
  EXPECT_EQ(panel->text, "3 + 4 = 5");
  Wait(2.25);
  ctrl->InvokeSingleNumber(2);  // the pad's next press
  EXPECT_TRUE(submitted.empty());
  Wait(0.5);  // 2.75 s: the blanks are back, the number is still held
  EXPECT_EQ(panel->text, "3 + ? = 5");
  EXPECT_TRUE(submitted.empty());
  Wait(0.375);  // past 3.0 s: handed on after the reset
  EXPECT_EQ(submitted, std::vector<int>{2});
  EXPECT_EQ(panel->text, "3 + 2 = 5");
  // Long enough for a late or repeated reset to show itself by wiping the 2.
  Wait(3);
  EXPECT_EQ(panel->text, "3 + 2 = 5");

  // Without a pending reset numbers pass at once.
  ctrl->InvokeSingleNumber(1);
  EXPECT_EQ(submitted, (std::vector<int>{2, 1}));
}

TEST_F(PlayerInputControllerTest, TheThirdWrongAnswerRevealsTheAnswerInThePanel) {
  UseEquationPanel();
  for (int i = 0; i < 3; ++i) {
    ctrl->TriggerIncorrectAnswer(2, 4);
    // Waits past the 3.0 s after which held numbers are released, so each wrong answer starts with
    // no reset pending. The third is not waited for, because the times below are measured from it.
    if (i < 2) Wait(3.125);
  }
  // The first two resets also set the equation text; without this clear their entries would
  // satisfy the check below.
  panel->calls.clear();
  // Brackets the reveal between 2.4375 s and 2.5625 s after the third wrong answer.
  Wait(2.4375);
  EXPECT_FALSE(Called("Replace 2 vfx"));
  Wait(0.125);
  EXPECT_TRUE(Called("SetEquationText 3 + ? = 5"));
  EXPECT_TRUE(Called("Replace 2 vfx"));
  // Called() says nothing about order, but this does: had the blanks been restored after the 2 was
  // written, the text would again read "3 + ? = 5".
  EXPECT_EQ(panel->text, "3 + 2 = 5");
  Wait(0.5);
  EXPECT_TRUE(Called("AnswerProvided"));
  EXPECT_TRUE(ctrl->IsEquationPanelActive());  // no hide at the limit
}

}  // namespace
