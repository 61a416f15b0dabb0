/*
 * Plays the hand's drag, reverse drag, tap and hide gestures on stepped frames and checks
 * position, opacity, rotation, active state and log lines at chosen moments. Each test starts with
 * a hand made from the shipped prefab and sharing the fixture's settings, which a test may change
 * before it shows a gesture. Timed checks call Begin right after the gesture and then StepTo with
 * times counted from there. StepFor, used by the later tests, leaves that count alone.
 */
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/Math.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "presentation/tutorial/TutorialHelpingHand.h"
#include "tests/presentation/tutorial/TutorialFixture.h"
#include "tests/support/LogCapture.h"

using platform::Vec3;
using Quorvel::Tutorial::HandAnimationState;
using Quorvel::Tutorial::TutorialHelpingHand;

namespace {

// Angle in degrees between two rotations. The dot product of unit quaternions is the cosine of
// half the angle, hence the doubling: for 30 degrees it is cos 15 = 0.966, and acos gives 15 back.
// The absolute value makes q and -q, which are the same rotation, compare as equal, and the cap at
// 1 keeps rounding from turning acos into NaN.
float AngleBetween(platform::Quat a, platform::Quat b) {
  float d = std::min(1.0f, std::abs(glm::dot(glm::normalize(a), glm::normalize(b))));
  return glm::degrees(2.0f * std::acos(d));
}

// The shipped hand template, made as the controller makes it.
class TutorialHandTest : public tutorialtest::TutorialFixture {
 protected:
  void SetUp() override {
    // The base set-up comes first because the world and the settings used below belong to it.
    TutorialFixture::SetUp();
    settings->debugMode = true;
    MakeHand();
  }

  // Also called in the middle of a test to get a fresh hand; it replaces the hand pointer and
  // resets the clock, so anything read from the old hand must be read before.
  void MakeHand() {
    handTemplate = &LoadTemplate("Prefabs/tutorial/TutorialHelpingHand.prefab");
    hand = world->Instantiate(*handTemplate).GetComponent<TutorialHelpingHand>();
    ASSERT_NE(hand, nullptr);
    hand->config = settings;
    Step();
    elapsed = 0;
  }

  // Steps to `t` seconds after the last gesture began.
  void StepTo(double t) {
    // Takes whole frames and stops at the last one not past t; the 1e-9 keeps summed rounding from
    // dropping a frame that lands on t. With a frame of 1/60 s, 0.15 means nine steps. A t already
    // behind takes none, so times must rise between calls to Begin.
    while (elapsed + kFrame <= t + 1e-9) {
      Step();
      elapsed += kFrame;
    }
  }
  void Begin() { elapsed = 0; }

  float Alpha() const { return hand->handRenderer->GetMaterial()->GetColor().a; }
  Vec3 Position() const { return hand->GetTransform().Position(); }
  platform::SceneObject& Picture() const { return *hand->handVisual.Get(); }

  platform::SceneObject* handTemplate = nullptr;
  TutorialHelpingHand* hand = nullptr;
  double elapsed = 0;
};

// Compares axis by axis, so a failure names the component that is off.
void ExpectNear(Vec3 a, Vec3 b, float tolerance = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST_F(TutorialHandTest, DragLoopMovesFromAboveTheObjectToTheTargetVisibleOnlyWhileMoving) {
  settings->dragRotation = Vec3(0, 30, 0);
  testsupport::LogCapture log;
  hand->ShowDragGuidance(Vec3(1, 0, 1), Vec3(3, 0, 1));
  Begin();
  EXPECT_EQ(hand->currentState, HandAnimationState::DragGuidance);
  EXPECT_TRUE(hand->Object().ActiveSelf());
  // Checked before any step: the gesture turns the hand when it is called, not on its first frame.
  EXPECT_LT(AngleBetween(hand->GetTransform().Rotation(), platform::Euler(0, 30, 0)), 0.01f);

  // One loop: fade in 0.3, move 1.5, fade out 0.3, pause 0.5 = 2.6 s; then it starts over.
  struct Sample {
    double t;
    bool atSource, atTarget;
    float alphaMin, alphaMax;
  } samples[] = {
      {0.0, true, false, 0, 0},     {0.2, true, false, 0.01f, 0.99f}, {1.0, false, false, 1, 1},
      {2.3, false, true, 0, 0},     {2.5, false, true, 0, 0},         {2.75, true, false, 0.01f, 0.99f},
      {3.8, false, false, 1, 1},    {4.95, false, true, 0, 0},
  };
  // Times past 2.6 fall in the second loop: 2.75 is 0.15 s into its fade-in, 3.8 is 1.2 s in and
  // still moving, 4.95 is 2.35 s in and pausing at the target. The source stands 0.5 above the
  // given object, while the target gets no lift.
  for (const auto& s : samples) {
    SCOPED_TRACE(s.t);
    StepTo(s.t);
    if (s.atSource) ExpectNear(Position(), Vec3(1, 0.5f, 1));
    if (s.atTarget) ExpectNear(Position(), Vec3(3, 0, 1));
    // Mid-move only the range between the ends is checked, which leaves the easing of the move
    // free.
    if (!s.atSource && !s.atTarget) {
      EXPECT_GT(Position().x, 1.01f);
      EXPECT_LT(Position().x, 2.99f);
    }
    EXPECT_GE(Alpha(), s.alphaMin - 1e-4f);
    EXPECT_LE(Alpha(), s.alphaMax + 1e-4f);
  }
  // The last sample is at 4.95 s and the second loop ends at 5.2, so only the first loop has been
  // reported.
  EXPECT_EQ(log.CountContaining("[TutorialHelpingHand] Animation step completed"), 1u);
  // The message gives the object's own position, without the 0.5 lift.
  EXPECT_TRUE(log.Contains("[TutorialHelpingHand] Showing looping drag guidance from (1.00, 0.00, 1.00) to (3.00, 0.00, 1.00)"));
  // The template keeps its own colour: only the copy fades.
  for (auto* r : handTemplate->GetComponentsInChildren<platform::MeshRenderer>(true))
    EXPECT_FLOAT_EQ(r->SharedMaterial()->GetColor().a, r->Object().Name() == "TapVFX" ? 0.55f : 1.0f);
}

TEST_F(TutorialHandTest, EveryPartOfTheHandFadesWithItsRenderer) {
  hand->ShowDragGuidance(Vec3(0), Vec3(1, 0, 0));
  Begin();
  // Halfway through the 0.3 s fade-in, where a part left at full or zero opacity would stand out.
  StepTo(0.15);
  const float alpha = Alpha();
  ASSERT_GT(alpha, 0.0f);
  ASSERT_LT(alpha, 1.0f);
  for (auto* r : Picture().GetComponentsInChildren<platform::MeshRenderer>(true)) {
    SCOPED_TRACE(r->Object().Name());
    EXPECT_FLOAT_EQ(r->SharedMaterial()->GetColor().a, alpha);
  }
}

TEST_F(TutorialHandTest, ReverseDragIsTheSameLoopUnderItsOwnState) {
  testsupport::LogCapture log;
  hand->ShowReverseDragGuidance(Vec3(2, 0, 0), settings->reverseDragHandDestination);
  Begin();
  EXPECT_EQ(hand->currentState, HandAnimationState::ReverseDragGuidance);
  ExpectNear(Position(), Vec3(2, 0.5f, 0));
  // 2.3 s lies in the pause at the destination; 2.7 s is 0.1 s into the second loop, back above
  // the object.
  StepTo(2.3);
  ExpectNear(Position(), Vec3(0, 0, 2.7f));
  StepTo(2.7);
  ExpectNear(Position(), Vec3(2, 0.5f, 0));
  EXPECT_EQ(log.CountContaining("[TutorialHelpingHand] Reverse drag animation step completed"), 1u);
  EXPECT_TRUE(log.Contains("[TutorialHelpingHand] Showing reverse drag guidance from (2.00, 0.00, 0.00) to (0.00, 0.00, 2.70)"));
}

TEST_F(TutorialHandTest, TapPunchesOnceThenRocksUntilHidden) {
  settings->tapPositionOffset = Vec3(0, 0.2f, 0);
  testsupport::LogCapture log;
  hand->ShowTapGuidance(Vec3(2, 0, 1));
  Begin();
  EXPECT_EQ(hand->currentState, HandAnimationState::TapGuidance);
  ExpectNear(Position(), Vec3(2, 0.5f, 1));
  // The offset from the settings shifts the picture inside the hand, while the hand itself stays
  // 0.5 above the tapped point.
  ExpectNear(Picture().GetTransform().LocalPosition(), Vec3(0, 0.2f, 0));
  EXPECT_LT(AngleBetween(Picture().GetTransform().Rotation(), platform::Euler(40, 0, 0)), 0.01f);

  bool punched = false;
  // Looks at each frame because the punch is brief and ends at the scale it began with; a single
  // sample could miss it.
  while (elapsed < 0.55) {
    StepTo(elapsed + kFrame);
    punched = punched || std::abs(Picture().GetTransform().LocalScale().x - 1) > 0.05f;
  }
  EXPECT_TRUE(punched);
  EXPECT_FLOAT_EQ(Alpha(), 1.0f);
  // From the end of the punch on, the scale stays put while the picture rocks about Z.
  // The rocking starts at 0.6 s: out to 15 degrees at 1.6, back at 2.6, out again at 3.6.
  StepTo(0.7);
  float most = 0;
  std::vector<std::pair<double, float>> checks = {{1.6, 15}, {2.6, 0}, {3.6, 15}};
  while (elapsed < 5) {
    StepTo(elapsed + kFrame);
    ExpectNear(Picture().GetTransform().LocalScale(), Vec3(1));
    // The largest swing over the whole run, so going beyond 15 degrees between the checked times
    // fails too.
    most = std::max(most, AngleBetween(Picture().GetTransform().Rotation(), platform::Euler(40, 0, 0)));
    // Each entry is tested on the first frame at or past its time and then removed, so the list
    // must stay in time order.
    if (!checks.empty() && elapsed >= checks.front().first) {
      EXPECT_LT(AngleBetween(Picture().GetTransform().Rotation(), platform::Euler(40, 0, checks.front().second)), 0.5f)
          << checks.front().first;
      checks.erase(checks.begin());
    }
  }
  EXPECT_NEAR(most, 15, 0.5f);
  EXPECT_EQ(log.CountContaining("[TutorialHelpingHand] Tap animation sequence started"), 1u);

  hand->Hide();
  // Taken after Hide with no frame between; a rocking that went on would have turned the picture
  // within the next second.
  const platform::Quat held = Picture().GetTransform().Rotation();
  StepTo(elapsed + 1);
  EXPECT_LT(AngleBetween(Picture().GetTransform().Rotation(), held), 0.01f);
}

TEST_F(TutorialHandTest, HideFadesOutThenDeactivatesAndANewGestureCancelsIt) {
  hand->ShowDragGuidance(Vec3(1, 0, 1), Vec3(3, 0, 1));
  Begin();
  StepTo(1.0);
  const Vec3 where = Position();
  hand->Hide();
  EXPECT_EQ(hand->currentState, HandAnimationState::Idle);
  // Restarts the count at the hide, so 0.15 is the middle of the fade-out and 0.35 just past its
  // end.
  Begin();
  StepTo(0.15);
  EXPECT_GT(Alpha(), 0.0f);
  EXPECT_LT(Alpha(), 1.0f);
  EXPECT_TRUE(hand->Object().ActiveSelf());
  StepTo(0.35);
  EXPECT_FLOAT_EQ(Alpha(), 0.0f);
  EXPECT_FALSE(hand->Object().ActiveSelf());
  EXPECT_TRUE(hand->IsAlive());  // hidden, not destroyed
  ExpectNear(Position(), where);

  // The hand is inactive here, so the gesture also has to switch it on again.
  hand->ShowTapGuidance(Vec3(0));
  hand->Hide();
  Begin();
  StepTo(0.1);
  hand->ShowTapGuidance(Vec3(0));
  Begin();
  // Well past the 0.3 s at which the interrupted fade-out would have switched the hand off.
  StepTo(1.0);
  EXPECT_TRUE(hand->Object().ActiveSelf());
  EXPECT_FLOAT_EQ(Alpha(), 1.0f);
}

TEST_F(TutorialHandTest, AHandWithoutRendererShowsNothingAndHidesAtOnce) {
  auto& bare = world->CreateObject("BareHand");
  bare.SetActive(false);
  auto& handOnly = bare.AddComponent<TutorialHelpingHand>();
  handOnly.config = settings;
  testsupport::LogCapture log;
  handOnly.ShowDragGuidance(Vec3(1, 0, 1), Vec3(3, 0, 1));
  // A refused gesture must leave the hand as it was: still inactive and not moved to the source.
  EXPECT_FALSE(bare.ActiveSelf());
  ExpectNear(bare.GetTransform().Position(), Vec3(0));
  EXPECT_TRUE(log.Contains("[TutorialHelpingHand] Cannot start drag animation - handRenderer or material is null"));
  handOnly.ShowTapGuidance(Vec3(1, 0, 1));
  EXPECT_TRUE(log.Contains("[TutorialHelpingHand] Cannot start tap animation - handRenderer or material is null"));
  handOnly.SetMaterialAlpha(0.5f);
  EXPECT_TRUE(log.Contains(
      "[TutorialHelpingHand] SetMaterialAlpha() - handRenderer is null! Please assign Hand Renderer in inspector."));

  bare.SetActive(true);
  // No step follows: with no renderer to fade, the hand is switched off within the call.
  handOnly.Hide();
  EXPECT_FALSE(bare.ActiveSelf());
}

TEST_F(TutorialHandTest, TapEffectIsOnForHalfASecondOfGameTime) {
  auto& vfx = *hand->tapVFX.Get();
  EXPECT_FALSE(vfx.ActiveSelf());
  hand->TriggerTapVFX();
  EXPECT_TRUE(vfx.ActiveSelf());
  StepFor(0.45);
  EXPECT_TRUE(vfx.ActiveSelf());
  // 0.55 s in all, just past the half second.
  StepFor(0.1);
  EXPECT_FALSE(vfx.ActiveSelf());
}

TEST_F(TutorialHandTest, GesturesStopQuietlyWhenTheHandOrItsPartsGo) {
  hand->ShowDragGuidance(Vec3(1, 0, 1), Vec3(3, 0, 1));
  StepFor(0.5);
  // 0.5 s is inside the move, and the 3 s that follow outlast a full 2.6 s loop.
  world->Destroy(&hand->handRenderer->Object());
  StepFor(3);
  EXPECT_TRUE(hand->Object().ActiveSelf());
  hand->Hide();
  EXPECT_FALSE(hand->Object().ActiveSelf());

  MakeHand();
  hand->ShowTapGuidance(Vec3(1, 0, 1));
  StepFor(0.8);
  // At 0.8 s the rocking, which starts at 0.6, is under way. The hand pointer must not be used
  // from here until MakeHand replaces it; the test only has to step on without failing.
  world->Destroy(&hand->Object());
  StepFor(3);

  MakeHand();
  hand->ShowTapGuidance(Vec3(1, 0, 1));
  StepFor(0.8);
  // Only the picture that is being rocked goes; the hand's own object has to stay active.
  world->Destroy(hand->handVisual.Get());
  StepFor(3);
  EXPECT_TRUE(hand->Object().ActiveSelf());
}

}  // namespace
