// A level played by the scripted child in the main scene with the default content, seen from
// the overlays: the objective popup each round and the help button after it, the help button
// hidden at the level's end, and the end overlay whose animation ends the level.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/config/CidConfigLoader.h"
#include "core/engine/GameEngine.h"
#include "core/engine/RoundEvents.h"
#include "platform/base/Time.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/FadeGroup.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text2D.h"
#include "presentation/camera/CameraTransitionController.h"
#include "presentation/overlays/GlyphraArchCurve.h"
#include "presentation/overlays/UI_EndGameOverlay.h"
#include "presentation/overlays/UI_TutorialOverlay.h"
#include "tests/support/HeadlessChild.h"
#include "tests/support/HeadlessWorld.h"
#include "tests/support/LogCapture.h"
#include "tests/support/Examples.h"

namespace {

using Quorvel::Engine::RoundEvents;
// The watcher samples once a frame, so the timing checks below allow a few frames of this length.
constexpr double kFrame = testsupport::HeadlessWorld::kFrame;

using testsupport::ReadExample;

// After every frame: when the popup window was switched on, first grew, and went off again,
// with its text; when the help button was fully shown or fully hidden; when the end overlay's
// container came on.
class OverlayWatcher : public platform::Component {
  QV_COMPONENT(OverlayWatcher)
 public:
  // Game times in seconds for one showing of the window; -1 means the moment has not been seen.
  struct Popup {
    double on = -1, grown = -1, off = -1, helpShown = -1;
    std::string text;
  };
  OverlayWatcher() = default;
  OverlayWatcher(const OverlayWatcher&) = default;

  // Compares each frame with the one before to find the moments of change, so a recorded time is
  // that of the first frame in which the change was visible, not the exact instant it was made.
  void OnLateUpdate() override {
    platform::World& world = *GetWorld();
    const double now = platform::Time::GameTime();
    auto* popup = world.FindFirst<UI_TutorialOverlay>();
    auto* endOverlay = world.FindFirst<UI_EndGameOverlay>();
    // Frames in which the overlays or their references are not there yet are skipped whole,
    // leaving the recorded state as it was.
    if (!popup || !endOverlay || !popup->textWindow || !popup->helpButtonGroup) return;
    platform::SceneObject* window = &popup->textWindow->Object();
    platform::SceneObject* help = &popup->helpButtonGroup->Object();
    platform::SceneObject* end = endOverlay->endGameOverlayMainContainer.Get();
    if (!end) return;
    const bool on = window->ActiveSelf();
    // Only the change from off to on opens a new entry; a window that stays on adds nothing.
    if (on && !*wasOn) {
      popups->push_back({now});
      if (auto* label = window->GetComponentInChildren<platform::Text2D>(true)) popups->back().text = label->Text();
    }
    if (!popups->empty()) {
      Popup& p = popups->back();
      // The window can be on while still scaled to zero, so its first growth is timed apart from
      // its activation.
      if (on && p.grown < 0 && window->GetTransform().LocalScale().x > 0) p.grown = now;
      if (!on && *wasOn) p.off = now;
      const auto* group = help->GetComponent<platform::FadeGroup>();
      // Requiring the window to have gone off first keeps a button still visible from before the
      // popup from counting as shown after it.
      if (p.off >= 0 && p.helpShown < 0 && group->Alpha() >= 1 && group->interactable) p.helpShown = now;
    }
    *wasOn = on;
    const auto* group = help->GetComponent<platform::FadeGroup>();
    *helpHidden = group->Alpha() <= 0 && !group->interactable;
    if (*helpHidden && *helpHiddenSince < 0) *helpHiddenSince = now;
    // Showing the button clears the time, so what remains is the start of the current hidden
    // stretch. Hidden at 10, shown at 13 and hidden at 40 leaves 40, not 10.
    if (!*helpHidden) *helpHiddenSince = -1;
    if (end->ActiveSelf() && *endShownAt < 0) *endShownAt = now;
  }

  platform::Transient<std::vector<Popup>> popups;
  platform::Transient<bool> wasOn;
  platform::Transient<bool> helpHidden;
  platform::Transient<double> helpHiddenSince;
  platform::Transient<double> endShownAt;
  // Zero would be a valid game time, so the "not seen" marks are set to -1 explicitly.
  void OnCreate() override { *endShownAt = *helpHiddenSince = -1; }
};

class OverlaysLevelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(game.Boot(error)) << error;
  }
  testsupport::HeadlessWorld game;
};

TEST_F(OverlaysLevelTest, EachRoundPopsUpItsObjectiveThenTheHelpButtonAndTheEndOverlayEndsTheLevel) {
  auto& watcher = game.World().CreateObject("Watcher").AddComponent<OverlayWatcher>();
  std::vector<double> roundStarts;
  double allDone = -1, signalled = -1, helpHiddenAtEnd = -1;
  bool outroRunningAtEnd = false;
  // Declared after the locals its handlers write to, so it is destroyed before them and no handler
  // outlives what it captured.
  platform::SubscriptionSet subs;
  subs += RoundEvents::OnRoundStart.Subscribe([&](const auto&) { roundStarts.push_back(platform::Time::GameTime()); });
  subs += RoundEvents::OnAllRoundsComplete.Subscribe([&](const auto&) { allDone = platform::Time::GameTime(); });
  subs += Quorvel::Engine::GameEngine::OnLevelCompletedSignal.Subscribe([&] {
    signalled = platform::Time::GameTime();
    // Sampled at the signal itself, since the watcher goes on updating and could clear or replace
    // the value before the checks run.
    helpHiddenAtEnd = *watcher.helpHiddenSince;
    auto* camera = game.World().FindFirst<CameraTransitionController>();
    outroRunningAtEnd = camera && camera->IsOutroActive();
  });
  testsupport::LogCapture log;

  auto level = Quorvel::CidConfigLoader::ParseCidJson(ReadExample("counting_tt_tubes.json"), false, {});
  ASSERT_TRUE(level);
  // A different text for each round lets the checks match every popup to its own round.
  for (std::size_t i = 0; i < level->rounds.size(); ++i) level->rounds[i]->objectiveDescription = "Objective " + std::to_string(i);
  game.Engine()->InitializeAndRun(level);
  testsupport::HeadlessChild child(game);
  std::string error;
  ASSERT_TRUE(child.PlayLevel(240, error)) << error;

  const auto& popups = *watcher.popups;
  ASSERT_EQ(roundStarts.size(), 3u);
  ASSERT_EQ(popups.size(), 3u) << "one objective popup a round";
  for (std::size_t r = 0; r < popups.size(); ++r) {
    SCOPED_TRACE("round " + std::to_string(r));
    const auto& p = popups[r];
    EXPECT_EQ(p.text, "Objective " + std::to_string(r));
    EXPECT_GT(p.on, roundStarts[r]);
    EXPECT_NEAR(p.grown - p.on, 0.5, 2 * kFrame) << "after the intro voice's delay";
    // For a window switched on at time t, growth is due at t + 0.5, switching off at t + 3.1 and
    // the full help button at t + 3.35.
    EXPECT_NEAR(p.off - p.on, 0.5 + 2.6, 2 * kFrame);
    EXPECT_NEAR(p.helpShown - p.off, 0.25, 2 * kFrame) << "then the help button";
  }

  ASSERT_GT(allDone, 0);
  // If the button were visible at the signal the value would be -1, which fails here because
  // allDone is above zero.
  EXPECT_GE(helpHiddenAtEnd, allDone) << "the help button goes as the level ends";
  EXPECT_LE(helpHiddenAtEnd - allDone, 0.2 + 2 * kFrame);
  EXPECT_NEAR(*watcher.endShownAt - allDone, 3, 2 * kFrame) << "after the end delay";
  // Together with the 3 s end delay, the signal comes about 5.5 s after the last round completes.
  EXPECT_NEAR(signalled - *watcher.endShownAt, 1.5 + 1.0, 3 * kFrame) << "when the overlay's animation has played";
  EXPECT_TRUE(log.Contains("UI_EndGameOverlay: All animations completed"));
  EXPECT_TRUE(log.Contains("UI_EndGameOverlay: Triggering TobboRaspberryPickup animation"));
  EXPECT_TRUE(outroRunningAtEnd) << "the overlay's animation moves the camera over to the mascot";
  // Without this line in the log, the level ended because the animation finished and not because
  // the wait for it ran out.
  EXPECT_FALSE(log.Contains("UI_EndGameOverlay: Animation wait timeout reached"));
  EXPECT_FALSE(log.Contains("UI_TutorialOverlay: Missing UI references"));
}

TEST_F(OverlaysLevelTest, TheMainSceneShowsTheCompletionTextOnAnArchedTitle) {
  // One frame runs first, so the overlay is looked at in a scene that is already running.
  game.Step();
  auto* end = game.World().FindFirst<UI_EndGameOverlay>();
  ASSERT_NE(end, nullptr);
  ASSERT_TRUE(end->endGameOverlayTextTop && end->endGameOverlayTextBottom);
  EXPECT_EQ(end->endGameOverlayTextTop->Text(), "Great Job!");
  EXPECT_EQ(end->endGameOverlayTextBottom->Text(), "Great Job!");
  EXPECT_NE(end->endGameOverlayTextTop->GetComponent<GlyphraArchCurve>(), nullptr);
  EXPECT_FALSE(end->endGameOverlayMainContainer->ActiveSelf());
  EXPECT_TRUE(end->characterController) << "the mascot the raspberry event starts";
}

}  // namespace
