// The objective popup and the help button: the popup's timeline, a popup replacing a running
// one, the help button's fades and the help a click brings up for what the child is doing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/config/LevelData.h"
#include "core/config/RoundData.h"
#include "core/input/PlayerInputController.h"
#include "core/modes/CountingPhaseState.h"
#include "presentation/audio/AudioManager.h"
#include "presentation/ui/UI_NumberSelection.h"
#include "tests/presentation/overlays/OverlayFixture.h"
#include "tests/support/LogCapture.h"

using namespace overlaytest;
using Quorvel::Config::LearningObjectiveType;
using Quorvel::Config::LevelData;
using Quorvel::Config::RoundData;

namespace {

// Keeps one level and one round that tests hand to BeginRound, and records the name of each voice
// clip that starts. Tests change the level's objective and counting voice between cases, so the
// same pointers serve the whole test.
class TutorialOverlayTest : public TutorialOverlayFixture {
 protected:
  void SetUp() override {
    TutorialOverlayFixture::SetUp();
    // The event belongs to the class AudioManager, not to this world, and the handler captures
    // this fixture. The subscription set holds it so that TearDown can drop it before the fixture
    // is gone.
    voices += AudioManager::OnVoStarted.Subscribe(
        [this](const platform::AudioClip& clip, float) { spoken.push_back(clip.Name()); });
    level = std::make_shared<LevelData>();
    round = std::make_shared<RoundData>();
    round->objectiveDescription = "Put 3 apples in the basket";
    // Each voice gets its own clip name, so the recorded names tell which help was chosen and not
    // just that something was spoken.
    round->introVoClip = MakeClip("intro");
    round->tapCorrectVo = MakeClip("tapCorrect");
    round->solveEquationVo = MakeClip("solveEquation");
  }
  void TearDown() override {
    // The flag is static and would leak into the next test. A failed ASSERT leaves a test body
    // early, so the reset has to be here as well as at the end of a case.
    CountingPhaseState::SetActive(false);
    voices.Clear();
    TutorialOverlayFixture::TearDown();
  }

  // One reading of the window and the help button, taken together so that all checks of a phase
  // speak of the same frame.
  struct Look {
    bool windowActive;
    float scale, alpha, helpAlpha;
    bool helpInteractable;
  };
  Look Now() const {
    return {Window().ActiveSelf(), WindowScale(), windowGroup->Alpha(), helpGroup->Alpha(), helpGroup->interactable};
  }

  std::shared_ptr<LevelData> level;
  std::shared_ptr<RoundData> round;
  std::vector<std::string> spoken;
  platform::SubscriptionSet voices;
};

// Walks one popup through its whole life by sampling between the turning points, so that a check
// does not depend on the exact frame in which a phase changes.
TEST_F(TutorialOverlayTest, TheObjectivePopsInLingersPopsOutAndHandsOverToTheHelpButton) {
  UI_TutorialOverlay& o = MakeOverlay();
  // Shown first, so that the hidden button checked below is the work of BeginRound and not just
  // the starting state.
  o.SetHelpVisible(true, true);
  o.BeginRound(level, round);
  // Whatever the setup triggered is collected and dropped, so the time looked up at the end can
  // only come from the fade after the popup.
  triggers->Take();
  triggers->Clear();
  EXPECT_EQ(helpGroup->Alpha(), 0) << "a round starts with the help button hidden at once";
  EXPECT_FALSE(helpGroup->interactable);
  const double start = platform::Time::GameTime();
  o.ShowObjectivePopupAfterDelay(0.5f);
  EXPECT_EQ(label->Text(), round->objectiveDescription);

  // With the defaults: in over 0.5..0.85, standing until 2.85, out until 3.1, then the help
  // button fades in over 0.25 s.
  struct Phase {
    // Seconds after the call to ShowObjectivePopupAfterDelay, not absolute game time; start is
    // added when running to it.
    double at;
    const char* what;
    bool active;
    // Ranges rather than values, because a sample inside an ease depends on its shape. The scale
    // may leave 0..1 by 0.2, which leaves room for an ease that overshoots.
    float minScale, maxScale, minAlpha, maxAlpha, minHelp, maxHelp;
    bool helpInteractable;
  };
  // For example, 0.65 is 0.15 s into the 0.35 s entry, 3.0 is 0.15 s into the 0.25 s exit, and 3.2
  // is 0.1 s into the help button's fade. The button already takes input at 3.2, while still
  // partly transparent.
  const Phase phases[] = {
      {0.45, "waiting out the delay", true, 0, 0, 0, 0, 0, 0, false},
      {0.65, "popping in", true, 0.05f, 1.2f, 0.2f, 0.99f, 0, 0, false},
      {0.9, "standing", true, 1, 1, 1, 1, 0, 0, false},
      {2.8, "still standing", true, 1, 1, 1, 1, 0, 0, false},
      {3.0, "popping out", true, -0.2f, 1.2f, 0.01f, 0.8f, 0, 0, false},
      {3.2, "gone, help fading in", false, 0, 0, 0, 0, 0.1f, 0.9f, true},
      {3.4, "help shown", false, 0, 0, 0, 0, 1, 1, true},
  };
  for (const auto& p : phases) {
    SCOPED_TRACE(p.what);
    RunTo(start + p.at);
    Look now = Now();
    EXPECT_EQ(now.windowActive, p.active);
    // Scale and alpha count only while the window is active; what they hold after it closes is
    // left open.
    if (p.active) {
      EXPECT_GE(now.scale, p.minScale - 1e-4f);
      EXPECT_LE(now.scale, p.maxScale + 1e-4f);
      EXPECT_GE(now.alpha, p.minAlpha - 1e-4f);
      EXPECT_LE(now.alpha, p.maxAlpha + 1e-4f);
    }
    EXPECT_GE(now.helpAlpha, p.minHelp - 1e-4f);
    EXPECT_LE(now.helpAlpha, p.maxHelp + 1e-4f);
    EXPECT_EQ(now.helpInteractable, p.helpInteractable);
  }
  // The delay, entry, stand, exit and fade add up: 0.5 + 0.35 + 2 + 0.25 + 0.25 = 3.35 s. Each
  // step may end up to a frame late, hence the tolerance.
  EXPECT_NEAR(triggers->TimeOf("helpButtonAppear") - start, 3.35, 2 * kFrame) << "at the end of the fade";
  EXPECT_TRUE(spoken.empty()) << "the objective popup has no voice";
}

TEST_F(TutorialOverlayTest, BeforeAnyRoundTheObjectivePopupShowsNothing) {
  UI_TutorialOverlay& o = MakeOverlay();
  o.ShowObjectivePopupAfterDelay(0);
  // A full popup without delay and the fade after it would take 2.85 s, so by 4 s anything that
  // was going to appear would have come and left its trigger.
  RunTo(4);
  EXPECT_FALSE(Window().ActiveSelf());
  EXPECT_EQ(helpGroup->Alpha(), 0);
  EXPECT_TRUE(triggers->Names().empty());
}

// Guards against two timelines driving one window. The second call must cancel the rest of the
// first, including its exit and the help button that would have followed.
TEST_F(TutorialOverlayTest, ASecondPopupStopsTheFirstWhereItStandsAndStartsFromScaleZero) {
  UI_TutorialOverlay& o = MakeOverlay();
  o.ShowPopup("first", 0, true, false, nullptr);
  // RunTo takes absolute game time. The first popup has been fully in since 0.35 and would start
  // to leave at 2.35.
  RunTo(1);
  ASSERT_FLOAT_EQ(WindowScale(), 1);
  // Called at 1 s with a delay of 0.5, so this popup enters over 1.5..1.85, stands until 3.85 and
  // is gone by 4.1.
  o.ShowPopup("second", 0.5f, false, false, nullptr);
  EXPECT_EQ(label->Text(), "second");
  EXPECT_EQ(WindowScale(), 0);
  EXPECT_EQ(windowGroup->Alpha(), 0);
  RunTo(1.45);
  EXPECT_EQ(WindowScale(), 0) << "the first popup no longer moves the window";
  // The first popup would have closed the window by 2.6, so a window standing at 3 proves that its
  // exit was cancelled too.
  RunTo(3);
  EXPECT_FLOAT_EQ(WindowScale(), 1) << "the second stands";
  RunTo(4.5);
  EXPECT_FALSE(Window().ActiveSelf());
  EXPECT_EQ(helpGroup->Alpha(), 0) << "neither the stopped popup nor this one brings the help button";
  EXPECT_TRUE(triggers->Names().empty());
}

// Takes away one reference at a time, since each of the three alone must be enough to refuse the
// popup.
TEST_F(TutorialOverlayTest, APopupWithoutItsWindowGroupOrLabelWarnsAndShowsNothing) {
  const char* missing[] = {"window", "group", "label"};
  for (const char* which : missing) {
    SCOPED_TRACE(which);
    ResetWorld();
    RegisterRoundPresentationComponents();
    UI_TutorialOverlay& o = MakeOverlay();
    const std::string which_s = which;
    // Only the overlay's reference is emptied. The objects stay in the scene, so the checks below
    // can still read the window and the label.
    if (which_s == "window") o.textWindow = {};
    if (which_s == "group") o.textWindowGroup = {};
    if (which_s == "label") o.textLabel = {};
    testsupport::LogCapture log;
    o.ShowPopup("hello", 0, true, false, nullptr);
    RunTo(platform::Time::GameTime() + 4);
    EXPECT_TRUE(log.Contains("UI_TutorialOverlay: Missing UI references; cannot show popup."));
    EXPECT_FALSE(Window().ActiveSelf());
    // The refusal comes before the text is written, so a popup that cannot be shown leaves the
    // label alone.
    EXPECT_NE(label->Text(), "hello");
    EXPECT_EQ(helpGroup->Alpha(), 0);
  }
}

TEST_F(TutorialOverlayTest, TheHelpButtonFadesInOverAQuarterSecondAndOutOverAFifth) {
  UI_TutorialOverlay& o = MakeOverlay();
  o.SetHelpVisible(true, false);
  EXPECT_TRUE(helpGroup->interactable) << "at once";
  EXPECT_TRUE(helpGroup->blocksRaycasts);
  RunTo(0.2);
  EXPECT_LT(helpGroup->Alpha(), 1);
  // TimeOf gives -1 for a trigger that has not come yet, so the appear trigger belongs to the end
  // of the fade and not to its start.
  EXPECT_EQ(triggers->TimeOf("helpButtonAppear"), -1);
  RunTo(0.27);
  EXPECT_FLOAT_EQ(helpGroup->Alpha(), 1);
  EXPECT_NEAR(triggers->TimeOf("helpButtonAppear"), 0.25, 2 * kFrame);

  o.SetHelpVisible(false, false);
  EXPECT_FALSE(helpGroup->interactable);
  EXPECT_FALSE(helpGroup->blocksRaycasts);
  RunTo(0.27 + 0.15);
  EXPECT_GT(helpGroup->Alpha(), 0);
  RunTo(0.27 + 0.22);
  EXPECT_FLOAT_EQ(helpGroup->Alpha(), 0);

  o.SetHelpVisible(true, true);
  EXPECT_FLOAT_EQ(helpGroup->Alpha(), 1) << "instant";
  o.SetHelpVisible(false, true);
  EXPECT_FLOAT_EQ(helpGroup->Alpha(), 0);
}

// Pins the order of choice: the counting phase of a counting level comes first, then the number
// pad, then the equation panel, and last the round's own objective with its intro voice.
TEST_F(TutorialOverlayTest, AHelpClickShowsTheHelpForWhatTheChildIsDoingAndBringsTheButtonBack) {
  struct Case {
    const char* name;
    LearningObjectiveType objective;
    bool countingPhase, withInput, padUp, panelUp, levelCountingVoice;
    std::string text, voice;  // voice "": none
  };
  // The shared round leaves these prompts at their defaults, so a fresh RoundData supplies the
  // expected texts without repeating their wording here.
  const RoundData texts;
  // The fourth and fifth cases show that the objective and the phase flag must both hold: with
  // either one missing, the raised pad decides. The second shows that a missing voice does not
  // hold back the text.
  const Case cases[] = {
      {"counting phase, even with the pad up", LearningObjectiveType::Counting, true, true, true, false, true,
       texts.countingPhaseTutorialText(), "countingHelp"},
      {"counting phase without a counting voice", LearningObjectiveType::Counting, true, true, false, false, false,
       texts.countingPhaseTutorialText(), ""},
      {"counting phase, no answer input in the scene", LearningObjectiveType::Counting, true, false, false, false,
       true, texts.countingPhaseTutorialText(), "countingHelp"},
      {"counting level past its counting phase, pad up", LearningObjectiveType::Counting, false, true, true, false,
       true, texts.selectNumberPrompt(), "tapCorrect"},
      {"not counting, phase flag set, pad up", LearningObjectiveType::TenFrame, true, true, true, false, true,
       texts.selectNumberPrompt(), "tapCorrect"},
      {"equation panel up, pad down", LearningObjectiveType::BasicAddSubtract, false, true, false, true, false,
       texts.selectNumberEquationPrompt(), "solveEquation"},
      {"neither up", LearningObjectiveType::BasicAddSubtract, false, true, false, false, false,
       "Put 3 apples in the basket", "intro"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ResetWorld();
    RegisterRoundPresentationComponents();
    // The record outlives ResetWorld, so voices of the previous case would otherwise be compared
    // with this one.
    spoken.clear();
    level->learningObjectiveType = c.objective;
    level->countingPhaseTutorialVo = c.levelCountingVoice ? MakeClip("countingHelp") : nullptr;
    CountingPhaseState::SetActive(c.countingPhase);
    // Left out for one case to show that the counting help needs no input controller to look at.
    if (c.withInput) {
      auto& inputObject = world->CreateObject("PlayerInputController");
      auto& input = inputObject.AddComponent<Quorvel::Engine::UI::PlayerInputController>();
      auto& pad = world->CreateObject("Pad");
      pad.SetActive(c.padUp);
      input.numberSelection = platform::Ref<UI_NumberSelection>(&pad.AddComponent<UI_NumberSelection>());
      auto& panel = world->CreateObject("EquationPanel");
      panel.SetActive(c.panelUp);
      input.equationPanel = platform::Ref<platform::SceneObject>(&panel);
    }
    UI_TutorialOverlay& o = MakeOverlay();
    o.BeginRound(level, round);
    // Has to follow BeginRound, which hides the button; a hidden button would refuse the click.
    o.SetHelpVisible(true, true);
    triggers->Take();
    triggers->Clear();
    const double clicked = platform::Time::GameTime();
    ASSERT_TRUE(button->Click()) << "the button takes clicks while shown";
    triggers->Take();
    EXPECT_EQ(triggers->Names(), std::vector<std::string>{"helpButtonIdle"});
    EXPECT_FALSE(helpGroup->interactable) << "hidden while its help shows";
    EXPECT_FALSE(button->Click());
    EXPECT_EQ(label->Text(), c.text);
    EXPECT_TRUE(Window().ActiveSelf());
    RunTo(clicked + 0.1);
    EXPECT_EQ(spoken, c.voice.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.voice});
    RunTo(clicked + 1);
    EXPECT_FLOAT_EQ(WindowScale(), 1) << "the help stands at once, no delay";
    // With no delay the popup is gone at 2.6 s and the button's fade ends at 2.85 s, just before
    // this sample.
    RunTo(clicked + 2.9);
    EXPECT_FALSE(Window().ActiveSelf());
    EXPECT_FLOAT_EQ(helpGroup->Alpha(), 1) << "and the button is back";
    EXPECT_TRUE(helpGroup->interactable);
    CountingPhaseState::SetActive(false);
  }
}

// The click hides the button before a help is looked for. With no round there is no popup, and so
// nothing that would bring the button back afterwards.
TEST_F(TutorialOverlayTest, AHelpClickBeforeAnyRoundOnlyHidesTheButton) {
  UI_TutorialOverlay& o = MakeOverlay();
  o.SetHelpVisible(true, true);
  triggers->Take();
  triggers->Clear();
  ASSERT_TRUE(button->Click());
  triggers->Take();
  EXPECT_EQ(triggers->Names(), std::vector<std::string>{"helpButtonIdle"});
  RunTo(4);
  EXPECT_FALSE(Window().ActiveSelf());
  EXPECT_FLOAT_EQ(helpGroup->Alpha(), 0);
}

}  // namespace
