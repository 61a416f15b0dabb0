/*
 * Runs the arrow's bob, the panel's scale-in and the preview's pulse in a small scene and compares
 * positions and scales with the values their eases should give. Initialize hands the controller
 * its settings, the runner and the two objects, and has to come before any show call. Time moves
 * only by stepping whole frames, so samples are exact to within a small tolerance. The tests also
 * cover interruption: showing again, hiding midway, and losing a target or the controller itself.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/anim/Tweens.h"
#include "platform/base/Math.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "presentation/tutorial/TutorialAnimationController.h"
#include "tests/presentation/tutorial/TutorialFixture.h"
#include "tests/support/LogCapture.h"

using platform::Vec3;
using Quorvel::Tutorial::TutorialAnimationController;

namespace {

// The arrow and panel hang under the controller's object, as in the main scene.
class TutorialAnimationTest : public tutorialtest::TutorialFixture {
 protected:
  // Also called from inside a test after ResetWorld, to rebuild the scene and renew the pointers
  // below, which would otherwise dangle.
  void SetUp() override {
    TutorialFixture::SetUp();
    // The arrow tests read the controller's log lines, some of which are written only in debug
    // mode.
    settings->debugMode = true;
    runner = &MakeRunner();
    arrow = &world->CreateObject("TutorialArrow", &runner->Object());
    // A height other than zero tells a return to the stored rest position from a plain reset to
    // the origin.
    arrow->GetTransform().SetLocalPosition(Vec3(0, 2, 0));
    arrow->SetActive(false);
    panel = &world->CreateObject("TutorialBackgroundPanel", &runner->Object());
    panel->SetActive(false);
    // The animation component sits on an object of its own, so a test can destroy it while the
    // arrow and the panel live on.
    animation = &world->CreateObject("TutorialAnimationController").AddComponent<TutorialAnimationController>();
    animation->Initialize(settings, runner, arrow, panel);
  }

  float ArrowY() const { return arrow->GetTransform().LocalPosition().y; }

  tutorialtest::Runner* runner = nullptr;
  platform::SceneObject* arrow = nullptr;
  platform::SceneObject* panel = nullptr;
  TutorialAnimationController* animation = nullptr;
};

TEST_F(TutorialAnimationTest, ArrowBobsDownAndBackFromItsRestPosition) {
  testsupport::LogCapture log;
  animation->ShowArrow();
  EXPECT_TRUE(arrow->ActiveSelf());
  // Sine in-out, 1 s each leg: halfway at 0.5 s, down at 1 s, back at 2 s.
  struct Sample {
    double t;
    // The arrow drops by 0.5 from 2 to 1.5. A sine in-out is half done at half time, which gives 2
    // - 0.25 = 1.75 at 0.5 s, and 3 s is the bottom of the second round.
    float y;
  } samples[] = {{0.5, 1.75f}, {1.0, 1.5f}, {1.5, 1.75f}, {2.0, 2.0f}, {3.0, 1.5f}};
  double at = 0;
  for (const auto& s : samples) {
    SCOPED_TRACE(s.t);
    // StepFor takes a duration, so only the gap since the last sample is stepped.
    StepFor(s.t - at);
    at = s.t;
    EXPECT_NEAR(ArrowY(), s.y, 0.01f);
  }
  EXPECT_TRUE(log.Contains("[TutorialAnimationController] AnimateArrow() - First time showing arrow, stored original "
                           "local position: (0.00, 2.00, 0.00)"));
  EXPECT_TRUE(log.Contains("[TutorialAnimationController] AnimateArrow() - Starting oscillation: originalY=2, "
                           "targetY=1.5, height=0.5, duration=1, ease=InOutSine"));
}

// The rest position is stored on the first show only. Were it read again here, the arrow at about
// 1.75 would become the new top and sink further with each show.
TEST_F(TutorialAnimationTest, ShowingTheArrowAgainStartsFromTheRestPositionWithoutDrift) {
  animation->ShowArrow();
  StepFor(0.5);
  ASSERT_LT(ArrowY(), 1.9f);
  animation->ShowArrow();
  EXPECT_FLOAT_EQ(ArrowY(), 2.0f);
  EXPECT_EQ(animation->originalArrowLocalPosition, Vec3(0, 2, 0));
  // A full leg of 1 s from the second show, so the old bob has been replaced and not just
  // continued.
  StepFor(1.0);
  EXPECT_NEAR(ArrowY(), 1.5f, 0.01f);
  StepFor(1.0);
  EXPECT_NEAR(ArrowY(), 2.0f, 0.01f);
}

// Hiding always stops the bob and turns the arrow off; the state of the runner decides only
// whether the height goes back to 2 or stays where it was caught.
TEST_F(TutorialAnimationTest, HideArrowPutsItBackOnlyWhileTheControllerIsActive) {
  struct Case {
    const char* name;
    bool runnerActive;
    bool backAtRest;
  } cases[] = {{"controller active", true, true}, {"controller inactive", false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ResetWorld();
    SetUp();
    animation->ShowArrow();
    StepFor(0.5);
    const float mid = ArrowY();
    ASSERT_LT(mid, 1.9f);
    // Must come before HideArrow, which looks at the runner's state at the moment of the call.
    runner->Object().SetActive(c.runnerActive);
    animation->HideArrow();
    EXPECT_FALSE(arrow->ActiveSelf());
    EXPECT_FLOAT_EQ(ArrowY(), c.backAtRest ? 2.0f : mid);
    EXPECT_FALSE(platform::Tweens::IsTweening(*arrow));
  }
}

TEST_F(TutorialAnimationTest, ArrowStepsWithoutArrowRunnerOrSettingsDoNothing) {
  testsupport::LogCapture log;
  // Initialize may be called again and replaces all four references, which lets one controller go
  // through each missing piece.
  animation->Initialize(settings, nullptr, arrow, panel);
  animation->ShowArrow();
  EXPECT_FALSE(arrow->ActiveSelf());

  animation->Initialize(settings, runner, nullptr, panel);
  animation->ShowArrow();
  animation->HideArrow();
  EXPECT_TRUE(log.Contains("[TutorialAnimationController] ShowArrow() - arrowObject is null"));

  animation->Initialize(nullptr, runner, arrow, panel);
  // Without settings there is no debug flag to read from them, so the component's own flag turns
  // the log line on.
  animation->debugMode = true;
  animation->ShowArrow();
  EXPECT_FALSE(arrow->ActiveSelf());
  EXPECT_TRUE(log.Contains("[TutorialAnimationController] AnimateArrow() - arrowObject or config is null"));
}

TEST_F(TutorialAnimationTest, PanelScalesInWithAnOvershootAndHidesFlat) {
  animation->ShowBackgroundPanel();
  EXPECT_TRUE(panel->ActiveSelf());
  // Only the height starts at zero; width and depth are already full, so the panel unfolds
  // upright.
  EXPECT_EQ(panel->GetTransform().LocalScale(), Vec3(1, 0, 1));
  float highest = 0;
  // Twenty frames have to cover the whole ease, since the scale must be exactly 1 afterwards. The
  // highest value is kept along the way because the overshoot falls between start and end.
  for (int i = 0; i < 20; ++i) {
    Step();
    highest = std::max(highest, panel->GetTransform().LocalScale().y);
  }
  EXPECT_GT(highest, 1.02f);  // out-back goes past the end before settling
  EXPECT_EQ(panel->GetTransform().LocalScale(), Vec3(1, 1, 1));

  animation->ShowBackgroundPanel();
  Step();
  animation->HideBackgroundPanel();
  EXPECT_FALSE(panel->ActiveSelf());
  EXPECT_EQ(panel->GetTransform().LocalScale(), Vec3(0));
  // Hidden one frame into its entry. A tween left running would lift the scale from zero again
  // during this second.
  StepFor(1);
  EXPECT_EQ(panel->GetTransform().LocalScale(), Vec3(0));
}

TEST_F(TutorialAnimationTest, PreviewPulsesAroundItsOwnScale) {
  auto& preview = world->CreateObject("Preview");
  preview.GetTransform().SetLocalScale(Vec3(2));
  animation->StartPreviewPulseAnimation(&preview);
  EXPECT_EQ(animation->currentPreviewObject.Get(), &preview);
  struct Sample {
    double t;
    // The pulse grows by 15 percent of the object's own scale: 2 * 1.15 = 2.3 after 0.6 s, back at
    // 2 after 1.2 s, and 2.15 halfway up.
    float scale;
  } samples[] = {{0.3, 2.15f}, {0.6, 2.3f}, {1.2, 2.0f}, {1.8, 2.3f}};
  double at = 0;
  for (const auto& s : samples) {
    SCOPED_TRACE(s.t);
    StepFor(s.t - at);
    at = s.t;
    EXPECT_NEAR(preview.GetTransform().LocalScale().x, s.scale, 0.01f);
  }
  animation->StopPreviewPulseAnimation(&preview);
  EXPECT_FALSE(animation->currentPreviewObject);
  // Stopping freezes the preview at its current size, here near the peak of 2.3, and does not put
  // back the original 2.
  const Vec3 held = preview.GetTransform().LocalScale();
  StepFor(0.5);
  EXPECT_EQ(preview.GetTransform().LocalScale(), held);
}

TEST_F(TutorialAnimationTest, StopAllAnimationsHaltsArrowPanelAndPreview) {
  auto& preview = world->CreateObject("Preview");
  animation->ShowArrow();
  animation->ShowBackgroundPanel();
  animation->StartPreviewPulseAnimation(&preview);
  StepFor(0.1);
  animation->StopAllAnimations();
  EXPECT_FALSE(animation->currentPreviewObject);
  for (auto* o : {arrow, panel, &preview}) EXPECT_FALSE(platform::Tweens::IsTweening(*o)) << o->Name();

  // Destroying the controller stops them too, and gone targets are simply skipped.
  animation->ShowArrow();
  animation->StartPreviewPulseAnimation(&preview);
  // The preview goes first, while its pulse is still running, so the controller meets a dead
  // target when it is destroyed next.
  world->Destroy(&preview);
  world->Destroy(&animation->Object());
  StepFor(0.5);
  EXPECT_FALSE(platform::Tweens::IsTweening(*arrow));
}

}  // namespace
