// The tutorial in the main scene with the packed default content: one-round levels from the
// sample start documents, the round engine and the modes calling it, the scripted child's
// drags, drops, taps and presses reaching it, on the manual clock.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/engine/GameEngine.h"
#include "core/engine/RoundEvents.h"
#include "core/input/PlayerInputController.h"
#include "core/modes/CountingPhaseState.h"
#include "platform/audio/AudioClip.h"
#include "platform/base/Time.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"
#include "platform/scene/World.h"
#include "platform/ui/Button.h"
#include "playspace/DraggableObject.h"
#include "playspace/DropZone.h"
#include "presentation/audio/AudioManager.h"
#include "presentation/overlays/UI_TutorialOverlay.h"
#include "presentation/tutorial/TutorialController.h"
#include "presentation/tutorial/TutorialHelpingHand.h"
#include "presentation/tutorial/TutorialObjectTracker.h"
#include "presentation/tutorial/TutorialTimingController.h"
#include "presentation/ui/UI_SubmitButton.h"
#include "tests/support/HeadlessChild.h"
#include "tests/support/HeadlessWorld.h"
#include "tests/support/LogCapture.h"
#include "tests/support/Examples.h"

using platform::Vec3;
using Quorvel::Engine::RoundEvents;
using Quorvel::Tutorial::HandAnimationState;
using Quorvel::Tutorial::TutorialConfig;
using Quorvel::Tutorial::TutorialController;
using Quorvel::Tutorial::TutorialEndCondition;
using Quorvel::Tutorial::TutorialHelpingHand;
using Quorvel::Tutorial::TutorialState;
using Quorvel::Tutorial::TutorialTimingController;

namespace {

constexpr double kFrame = testsupport::HeadlessWorld::kFrame;
constexpr double kSlack = 2 * kFrame + 1e-6;  // a wait ends on the first frame at or past it

using testsupport::ReadExample;

// A start document with only round `index` of the sample, changed by `edit`.
std::string OneRound(const std::string& sample, std::size_t index,
                     const std::function<void(nlohmann::json&)>& edit = {}) {
  nlohmann::json doc = nlohmann::json::parse(ReadExample(sample));
  nlohmann::json& rounds = doc["activity_info"]["rounds"];
  nlohmann::json round = rounds.at(index);
  if (edit) edit(round);
  rounds = nlohmann::json::array({round});
  return doc.dump();
}

double Now() { return platform::Time::GameTime(); }

bool Near(Vec3 a, Vec3 b) { return glm::length(a - b) < 1e-3f; }

class TutorialRoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(game.Boot(error)) << error;
    ASSERT_NE(TutorialController::Instance(), nullptr) << "the main scene holds the tutorial";
    ASSERT_TRUE(game.StepUntil([] { return TutorialController::Instance()->config != nullptr; }, 5.0))
        << "the settings record loads from the content";
    child = std::make_unique<testsupport::HeadlessChild>(game);
  }

  TutorialController& Tutorial() { return *TutorialController::Instance(); }
  TutorialTimingController& Timing() { return *Tutorial().runtimeTimingController.Get(); }
  TutorialHelpingHand* Hand() { return Tutorial().activeHelpingHand.Get(); }

  void Configure(const std::function<void(TutorialConfig&)>& edit) {
    auto settings = std::make_shared<TutorialConfig>(*Tutorial().config);
    edit(*settings);
    Tutorial().config = settings;
  }

  // Starts the level and steps until the mode's guidance line; the game time of that frame.
  double StartUntilLogged(const std::string& document, const std::string& line) {
    std::string error;
    EXPECT_TRUE(game.StartLevel(document, error)) << error;
    EXPECT_TRUE(game.StepUntil([&] { return log.Contains(line); }, 30.0)) << "no line: " << line;
    return Now();
  }

  // Steps (the child idle) until `done`; the game time then, or -1.
  template <class F>
  double StepUntil(F&& done, double seconds) {
    return game.StepUntil(done, seconds) ? Now() : -1.0;
  }
  // The child acts each frame until `done`.
  template <class F>
  bool ActUntil(F&& done, double seconds) {
    return game.StepUntil(
        [&] {
          if (done()) return true;
          child->Act();
          return false;
        },
        seconds);
  }
  void StepFor(double seconds) {
    const double end = Now() + seconds;
    game.StepUntil([&] { return Now() >= end - 1e-9; }, seconds + 1.0);
  }

  DropZone& FirstZone() { return *game.Engine()->GetActiveDropZones().at(0); }
  std::vector<DraggableObject*> Objects() { return game.Engine()->GetSpawnedDraggableObjects(); }
  bool ArrowShown() { return Tutorial().arrowObject->ActiveSelf(); }
  bool PanelShown() { return Tutorial().tutorialBackgroundPanel->ActiveSelf(); }
  std::size_t LiveHands() { return game.World().FindAll<TutorialHelpingHand>(true).size(); }

  // Starts dragging `item` into the first zone and steps until it is held.
  bool PickUp(DraggableObject& item) {
    platform::Ref<DraggableObject> ref(&item);
    child->DragItemTo(item, FirstZone().GetTransform().Position());
    return ActUntil([&] { return ref && ref->IsBeingDragged(); }, 5.0);
  }

  testsupport::LogCapture log;
  testsupport::HeadlessWorld game;
  std::unique_ptr<testsupport::HeadlessChild> child;
};

// An add round asks for drag guidance as it starts: after 2 s the guidance, the arrow and the
// preview 0.4 s later, the hand 0.6 s later, looping from the object the child should move to
// the zone's target point.
TEST_F(TutorialRoundTest, AddRoundShowsDragGuidanceFromTheObjectToTheZoneOnItsDelays) {
  const double asked = StartUntilLogged(OneRound("addsubtract_tt_market.json", 0),
                                        "Type1BasicAddSubtract: Add mode detected - showing drag tutorial");
  EXPECT_EQ(Tutorial().currentState, TutorialState::Inactive);

  const double triggered = StepUntil([&] { return Tutorial().currentState == TutorialState::DragGuidance; }, 5.0);
  EXPECT_NEAR(triggered, asked + 2.0, kSlack);
  EXPECT_FALSE(PanelShown()) << "the add round asks for no panel";
  const double arrow = StepUntil([&] { return ArrowShown(); }, 2.0);
  EXPECT_NEAR(arrow, asked + 2.4, kSlack);
  EXPECT_EQ(Tutorial().targetPreviewContainer->ChildCount(), 1u) << "the preview copy stands in its container";
  const double hand = StepUntil([&] { return Hand() != nullptr; }, 2.0);
  EXPECT_NEAR(hand, asked + 2.6, kSlack);

  ASSERT_NE(Hand(), nullptr);
  EXPECT_EQ(Hand()->currentState, HandAnimationState::DragGuidance);
  const Vec3 object = Objects().at(0)->GetTransform().Position();
  EXPECT_TRUE(Near(Hand()->sourcePosition, object + Vec3(0, TutorialHelpingHand::kSourceLift, 0)));
  EXPECT_TRUE(Near(Hand()->targetPosition, FirstZone().GetTutorialTarget().Position()));
  EXPECT_TRUE(Hand()->Object().IsDescendantOf(Tutorial().Object()));
}

// The child's drag start hides the guidance (hand, arrow, preview) and arms no restart (only a
// drop does, under the drop end conditions); the hidden hand is gone once its fade-out has ended.
TEST_F(TutorialRoundTest, TheChildsDragEndsTheGuidanceAndTheHiddenHandIsDestroyed) {
  StartUntilLogged(OneRound("addsubtract_tt_market.json", 0), "Add mode detected - showing drag tutorial");
  ASSERT_GT(StepUntil([&] { return Hand() != nullptr; }, 5.0), 0);
  platform::Ref<TutorialHelpingHand> shown(Hand());

  ASSERT_TRUE(PickUp(*Objects().at(1)));
  EXPECT_EQ(Hand(), nullptr);
  EXPECT_FALSE(ArrowShown());
  EXPECT_EQ(Tutorial().targetPreviewContainer->ChildCount(), 0u);
  EXPECT_EQ(Tutorial().currentState, TutorialState::DragGuidance) << "the state names the last guidance";
  const double hidden = Now();
  ASSERT_TRUE(game.StepUntil([&] { return !shown; }, 2.0));
  EXPECT_LE(Now() - hidden, Tutorial().config->dragFadeOutDuration + kSlack) << "the hand goes after its fade-out";

  StepFor(15.0);
  EXPECT_EQ(LiveHands(), 0u) << "a drag start arms no restart";
  std::string error;
  ASSERT_TRUE(child->PlayLevel(120.0, error)) << error;
  EXPECT_EQ(Tutorial().currentState, TutorialState::Inactive) << "the round's clean-up resets the tutorial";
}

// A drag start during the 2 s wait cancels the request: nothing is shown.
TEST_F(TutorialRoundTest, ADragStartDuringTheWaitCancelsTheRequest) {
  StartUntilLogged(OneRound("addsubtract_tt_market.json", 0), "Add mode detected - showing drag tutorial");
  ASSERT_TRUE(PickUp(*Objects().at(0)));
  StepFor(4.0);
  EXPECT_EQ(Tutorial().currentState, TutorialState::Inactive);
  EXPECT_EQ(LiveHands(), 0u);
  EXPECT_FALSE(ArrowShown());
}

// A subtract round with its objects in the zone: the hand moves the first placed object out to
// the fixed point after 2 s, at once, without arrow or panel.
TEST_F(TutorialRoundTest, SubtractRoundShowsReverseDragFromAPlacedObjectToTheFixedPoint) {
  const double asked = StartUntilLogged(OneRound("addsubtract_tt_market.json", 2),
                                        "Subtract mode detected - showing reverse drag tutorial");
  const double triggered = StepUntil([&] { return Hand() != nullptr; }, 5.0);
  EXPECT_NEAR(triggered, asked + 2.0, kSlack);
  EXPECT_EQ(Tutorial().currentState, TutorialState::DragGuidance);
  EXPECT_TRUE(Tutorial().isReverseDragTutorial);
  ASSERT_NE(Hand(), nullptr);
  EXPECT_EQ(Hand()->currentState, HandAnimationState::ReverseDragGuidance);
  EXPECT_TRUE(Near(Hand()->targetPosition, Vec3(0, 0, 2.7f)));
  std::vector<DraggableObject*> placed = FirstZone().GetDroppedItems();
  ASSERT_FALSE(placed.empty());
  EXPECT_TRUE(Near(Hand()->sourcePosition, placed.front()->GetTransform().Position() + Vec3(0, 0.5f, 0)));
  StepFor(1.0);
  EXPECT_FALSE(ArrowShown());
  EXPECT_FALSE(PanelShown());
}

// With no guidance asked for (an add round whose mode shows none), the idle monitor asks for
// drag guidance with arrow, preview and panel after 5 s without input.
TEST_F(TutorialRoundTest, IdleChildGetsDragGuidanceWithThePanel) {
  const double start = StartUntilLogged(OneRound("addsubtract_tt_market.json", 1), "mode detected - no drag tutorial");
  const double triggered = StepUntil([&] { return Tutorial().currentState == TutorialState::DragGuidance; }, 10.0);
  ASSERT_GT(triggered, 0);
  // The first check past 5 s of idleness (checks every 0.5 s from 2 s on), then the 2 s wait.
  EXPECT_GE(triggered, start + 5.0 + 2.0 - kSlack);
  EXPECT_LE(triggered, start + 5.5 + 2.0 + kSlack);
  EXPECT_TRUE(PanelShown());
  EXPECT_TRUE(game.StepUntil([&] { return ArrowShown() && Hand() != nullptr; }, 1.0));
}

// Under the drop end conditions the child's drop arms the restart: the drag phase comes back
// 10 s after the drop, with the flags of the last request.
class TutorialDropRestartTest : public TutorialRoundTest,
                                public ::testing::WithParamInterface<TutorialEndCondition> {
 protected:
  void ExpectTheGuidanceBackAfterADrop();
};

TEST_P(TutorialDropRestartTest, TheDragGuidanceComesBackAfterTheDrop) {
  Configure([&](TutorialConfig& s) { s.dragGuidanceEndCondition = GetParam(); });
  ExpectTheGuidanceBackAfterADrop();
}

// The settings the game ships with bring the guidance back after a drop too.
TEST_F(TutorialDropRestartTest, TheShippedSettingsBringTheGuidanceBackAfterADrop) { ExpectTheGuidanceBackAfterADrop(); }

void TutorialDropRestartTest::ExpectTheGuidanceBackAfterADrop() {
  // Three apples to count: one drop leaves the drag phase running.
  StartUntilLogged(OneRound("counting_tt_tubes.json", 2), "");
  ASSERT_GT(StepUntil([&] { return Hand() != nullptr; }, 15.0), 0) << "the counting mode's drag guidance";
  EXPECT_FALSE(PanelShown()) << "the counting drag phase asks for no panel";
  DropZone& zone = FirstZone();
  const int before = zone.GetDroppedItemCount();
  DraggableObject* item = nullptr;
  for (DraggableObject* o : Objects())
    if (!o->IsInDropZone()) item = o;
  ASSERT_NE(item, nullptr);
  child->DragItemTo(*item, zone.GetTransform().Position());
  ASSERT_TRUE(ActUntil([&] { return zone.GetDroppedItemCount() > before; }, 10.0));
  const double dropped = Now();
  EXPECT_EQ(Hand(), nullptr);
  const double back = StepUntil([&] { return Hand() != nullptr; }, 20.0);
  ASSERT_GT(back, 0) << "the guidance comes back";
  // The restart's 10 s, the drag phase's 2 s, then the hand's 0.6 s.
  EXPECT_NEAR(back, dropped + 10.0 + 2.0 + 0.6, kSlack);
  EXPECT_FALSE(PanelShown()) << "the restart keeps the counting mode's flags";
  std::string error;
  ASSERT_TRUE(child->PlayLevel(120.0, error)) << error;
}

INSTANTIATE_TEST_SUITE_P(DropEndConditions, TutorialDropRestartTest,
                         ::testing::Values(TutorialEndCondition::OnCorrectDrop, TutorialEndCondition::OnAnyDrop));

// Under OnAnyDrop a refused drop arms the restart too.
TEST_F(TutorialRoundTest, ARefusedDropBringsTheGuidanceBackUnderOnAnyDrop) {
  Configure([](TutorialConfig& s) { s.dragGuidanceEndCondition = TutorialEndCondition::OnAnyDrop; });
  StartUntilLogged(OneRound("counting_tt_tubes.json", 2,
                            [](nlohmann::json& r) {
                              r["target_items"] = nlohmann::json::parse(
                                  R"([{"key": "apple", "count": 3}, {"key": "block", "count": 1}])");
                              r["any_prefab_is_valid"] = false;
                              r["drop_zone_configs"] = nlohmann::json::parse(R"([{"valid_manipulative_names": ["apple"]}])");
                            }),
                   "");
  ASSERT_GT(StepUntil([&] { return Hand() != nullptr; }, 15.0), 0);
  DraggableObject* block = nullptr;
  for (DraggableObject* o : Objects())
    if (o->GetManipulativeName() == "block") block = o;
  ASSERT_NE(block, nullptr);
  double refused = -1;
  auto sub = RoundEvents::OnIncorrectDrop.Subscribe([&](const auto&) { refused = Now(); });
  child->DragItemTo(*block, FirstZone().GetTransform().Position());
  ASSERT_TRUE(ActUntil([&] { return refused >= 0; }, 10.0)) << "the zone did not refuse the block";
  EXPECT_EQ(FirstZone().GetDroppedItemCount(), 0);
  const double back = StepUntil([&] { return Hand() != nullptr; }, 20.0);
  ASSERT_GT(back, 0) << "the guidance comes back";
  EXPECT_NEAR(back, refused + 10.0 + 2.0 + 0.6, kSlack);
}

// In the counting phase the hand taps a counted object 1.8 s after the request; the child's
// counting tap hides it; the mode's clean-up after the counting leaves the tutorial inactive.
TEST_F(TutorialRoundTest, CountingPhaseShowsTapGuidanceThatTheChildsTapEnds) {
  std::string error;
  ASSERT_TRUE(game.StartLevel(OneRound("counting_tt_tubes.json", 0), error)) << error;
  ASSERT_TRUE(ActUntil([] { return CountingPhaseState::IsActive(); }, 30.0));
  const double triggered = StepUntil([&] { return Tutorial().currentState == TutorialState::TapGuidance; }, 10.0);
  ASSERT_GT(triggered, 0);
  const double hand = StepUntil([&] { return Hand() != nullptr; }, 2.0);
  EXPECT_NEAR(hand, triggered + 0.3, kSlack);
  ASSERT_NE(Hand(), nullptr);
  EXPECT_EQ(Hand()->currentState, HandAnimationState::TapGuidance);
  std::vector<DraggableObject*> placed = FirstZone().GetDroppedItems();
  ASSERT_EQ(placed.size(), 1u);
  EXPECT_TRUE(Near(Hand()->sourcePosition, placed[0]->GetTransform().Position() + Vec3(0, 0.5f, 0)));

  const int taps = child->Taps();
  ASSERT_TRUE(ActUntil([&] { return child->Taps() > taps; }, 10.0));
  // Well before the mode's own clean-up, 1 s after the last count.
  const double tapped = Now();
  ASSERT_TRUE(game.StepUntil([&] { return Hand() == nullptr; }, 2.0));
  EXPECT_LT(Now() - tapped, 0.5) << "the counting tap hides the hand";

  bool inactiveAtCompletion = false;
  auto sub = RoundEvents::OnRoundComplete.Subscribe(
      [&](const auto&) { inactiveAtCompletion = Tutorial().currentState == TutorialState::Inactive; });
  ASSERT_TRUE(child->PlayLevel(60.0, error)) << error;
  EXPECT_TRUE(inactiveAtCompletion) << "the mode cleans the tutorial up after the counting";
}

// A number tile press, a push-button press and a help-button click reach the tutorial as input: its idle clocks
// start again at the press.
TEST_F(TutorialRoundTest, TilePressAndConfirmPressCountAsInput) {
  struct Case {
    const char* sample;
    std::size_t round;
    std::function<bool(Quorvel::Autoplay::ScriptedChild&, Quorvel::Engine::UI::PlayerInputController&)> press;
  };
  const Case cases[] = {
      {"counting_pk_factory.json", 0,
       [](auto& c, auto& input) { return input.IsNumberSelectionActive() && c.PressPadNumber(0); }},
      {"addsubtract_pk_tubes.json", 0,
       [](auto& c, auto& input) {
         UI_SubmitButton* button = input.ConfirmButton();
         return button && button->Object().ActiveInHierarchy() && c.PressButton(*button);
       }},
      {"counting_pk_factory.json", 0,
       [](auto&, auto&) {
         auto* overlay = platform::World::Current()->FindFirst<UI_TutorialOverlay>();
         platform::Button* help = overlay ? overlay->helpButton.Get() : nullptr;
         return help && help->Click();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sample);
    testsupport::HeadlessWorld fresh;
    std::string error;
    ASSERT_TRUE(fresh.Boot(error)) << error;
    ASSERT_TRUE(fresh.StepUntil([] { return TutorialController::Instance()->config != nullptr; }, 5.0));
    testsupport::HeadlessChild player(fresh);
    ASSERT_TRUE(fresh.StartLevel(OneRound(c.sample, c.round), error)) << error;
    // The child plays up to the question (its drags and counting done), then stands still.
    auto* input = fresh.Input();
    ASSERT_TRUE(fresh.StepUntil(
        [&] {
          const bool padUp = input->IsSubscribedToNumberSelection();
          const bool confirmUp = input->ConfirmButton() && input->ConfirmButton()->Object().ActiveInHierarchy();
          if (padUp || confirmUp) return true;
          player.Act();
          return false;
        },
        60.0));
    const double idleUntil = Now() + 3.0;
    fresh.StepUntil([&] { return Now() >= idleUntil; }, 4.0);
    TutorialTimingController& timing = *TutorialController::Instance()->runtimeTimingController.Get();
    const double before = timing.lastInteractionTime;
    ASSERT_LT(before, Now() - 2.5);
    ASSERT_TRUE(fresh.StepUntil([&] { return c.press(player, *fresh.Input()); }, 5.0));
    // Only the press happens meanwhile: the child does nothing else.
    const double pressed = Now();
    for (int i = 0; i < 10 && timing.lastInteractionTime < pressed - 1e-6; ++i) fresh.Step();
    EXPECT_GE(timing.lastInteractionTime, pressed - 1e-6)
        << "the press did not reach the tutorial";
  }
}

// The voice nudge: with no input, a voice plays at the first 2 s check after 12 s of idleness
// (counted from the guidance's trigger, which restarts the clocks). The scene's number pad stands
// switched on under its hidden panel, so the round's tap-correct voice is the one chosen.
TEST_F(TutorialRoundTest, IdleChildHearsTheNudgeVoice) {
  std::vector<std::pair<double, std::string>> voices;
  auto sub = AudioManager::OnVoStarted.Subscribe(
      [&](const platform::AudioClip& clip, float) { voices.emplace_back(Now(), clip.Name()); });
  const double asked = StartUntilLogged(OneRound("addsubtract_tt_market.json", 0,
                                                 [](nlohmann::json& r) {
                                                   r["tap_correct_vo"] = "Audio/VO/CountingPhase";
                                                   r["inactivity_nudge_vo_clip_audio_path"] = "Audio/VO/AnswerIs";
                                                 }),
                                        "Add mode detected - showing drag tutorial");
  StepFor(17.0);
  std::vector<double> nudges;
  for (const auto& [at, name] : voices)
    if (name == "CountingPhase") nudges.push_back(at);
    else EXPECT_NE(name, "AnswerIs") << "the pad's case comes first";
  std::string heard;
  for (const auto& [at, name] : voices) heard += std::to_string(at) + " " + name + "\n";
  ASSERT_EQ(nudges.size(), 1u) << heard;
  // The clocks last restarted when the guidance was triggered at +2; a check every 2 s.
  EXPECT_GE(nudges[0], asked + 2.0 + 12.0 - kSlack);
  EXPECT_LE(nudges[0], asked + 16.0 + kSlack);
}

// A second tutorial in the scene destroys its own object; the first stays the instance.
TEST_F(TutorialRoundTest, ASecondControllerDestroysItsOwnObject) {
  TutorialController* first = TutorialController::Instance();
  platform::SceneObject& extra = game.World().CreateObject("SecondTutorial");
  platform::Ref<platform::SceneObject> ref(&extra);
  extra.AddComponent<TutorialController>();
  game.Step();
  EXPECT_FALSE(ref);
  EXPECT_EQ(TutorialController::Instance(), first);
}

// The settings switch off: no request shows or schedules anything, and a round start does not
// even clean up.
TEST_F(TutorialRoundTest, DisabledTutorialShowsNothing) {
  Configure([](TutorialConfig& s) { s.enableTutorial = false; });
  StartUntilLogged(OneRound("addsubtract_tt_market.json", 0), "Add mode detected - showing drag tutorial");
  StepFor(20.0);
  EXPECT_EQ(Tutorial().currentState, TutorialState::Inactive);
  EXPECT_EQ(LiveHands(), 0u);
  EXPECT_FALSE(ArrowShown());
  EXPECT_EQ(Tutorial().runtimeTimingController.Get(), nullptr) << "nothing was scheduled";
}

// Every sample level of the six modes plays to its end with the tutorial in the scene, and
// leaves nothing of it behind: no hand, arrow, preview, panel, monitor or delayed call.
class TutorialLevelTest : public ::testing::TestWithParam<const char*> {};

TEST_P(TutorialLevelTest, TheLevelEndsWithTheTutorialCleanedUp) {
  const char* sample = GetParam();
  {
    testsupport::HeadlessWorld game;
    std::string error;
    ASSERT_TRUE(game.Boot(error)) << error;
    testsupport::HeadlessChild child(game);
    int rounds = 0;
    auto sub = RoundEvents::OnRoundStart.Subscribe([&](const auto&) { ++rounds; });
    ASSERT_TRUE(game.StartLevel(ReadExample(sample), error)) << error;
    ASSERT_TRUE(child.PlayLevel(400.0, error)) << error;
    EXPECT_EQ(rounds, static_cast<int>(game.Level()->rounds.size()));

    TutorialController& tutorial = *TutorialController::Instance();
    EXPECT_EQ(tutorial.currentState, TutorialState::Inactive);
    EXPECT_EQ(tutorial.activeHelpingHand.Get(), nullptr);
    EXPECT_FALSE(tutorial.arrowObject->ActiveSelf());
    EXPECT_FALSE(tutorial.tutorialBackgroundPanel->ActiveSelf());
    EXPECT_EQ(tutorial.targetPreviewContainer->ChildCount(), 0u);
    if (TutorialTimingController* timing = tutorial.runtimeTimingController.Get()) {
      EXPECT_FALSE(timing->HasPendingDelayTimers());
      EXPECT_FALSE(timing->inactivityCoroutine->IsRunning());
      EXPECT_FALSE(timing->objectiveInactivityCoroutine->IsRunning());
      EXPECT_FALSE(timing->inactivityNudgeCoroutine->IsRunning()) << "the mode stops the voice nudge";
    }
    for (int i = 0; i < 60; ++i) game.Step();
    EXPECT_EQ(game.World().FindAll<TutorialHelpingHand>(true).size(), 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(SixModes, TutorialLevelTest,
                         ::testing::Values("addsubtract_tt_market.json", "counting_pk_factory.json",
                                           "compose_ps_tubes.json", "tenframe_tt_tubes.json",
                                           "groups_ps_factory.json", "fluency_ps_factory.json"));

}  // namespace
