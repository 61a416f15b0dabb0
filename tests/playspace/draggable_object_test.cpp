/*
 * Drives draggable objects with a scripted pointer in a stepped physics world and checks taps,
 * drags, throws, sounds and drops into a zone. Tests spawn an object, step the world, then press,
 * move and release through inherited helpers, and read the outcome from transforms, bodies, events
 * and captured log lines. A frame is 1/64 s, so frame counts stand for exact durations: Steps(20)
 * is 0.3125 s. Table tests run their rows in one world, so rows undo their freezes and locks and
 * clear away their objects or let them settle. A second fixture adds a trigger zone for the drop
 * tests.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "core/engine/RoundEvents.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioMixer.h"
#include "platform/physics/Collision.h"
#include "platform/fx/ParticleSystem.h"
#include "playspace/DropZone.h"
#include "playspace/FollowPositionOnly.h"
#include "presentation/audio/AudioManager.h"
#include "tests/playspace/DraggableObjectFixture.h"

namespace playspacetest {
namespace {

using platform::LogType;

class DraggableObjectTest : public DraggableObjectFixture {
 protected:
  platform::RigidBody& Body(DraggableObject& o) { return *o.Object().GetComponent<platform::RigidBody>(); }
  // Lets the pick-up rise (0.25 s) finish while the pointer stays pressed.
  void WaitForRise() { Steps(20); }
};

TEST_F(DraggableObjectTest, ShortStillPressIsATapAndDropsInPlace) {
  struct Case {
    float travelPixels;
    int frames;  // from the press frame to the release frame, 1/64 s each
    bool tap;
  };
  const Case cases[] = {
      {0, 1, true}, {100, 2, true}, {101, 2, false}, {0, 19, true} /* 0.297 s */, {0, 20, false} /* 0.3125 s */,
  };
  float x = -3;
  for (const Case& c : cases) {
    DraggableObject& ball = SpawnBall({x, 0.5f, 0}, "ball");
    x += 1.5f;
    Step();
    int taps = 0;
    auto sub = ball.OnTapped->Subscribe([&](DraggableObject&) { ++taps; });
    PressOn(ball);
    ASSERT_TRUE(ball.IsBeingDragged());
    // The travel counts while pressed, so it is made a frame before the release.
    if (c.travelPixels > 0) Pointer().MoveTo(pointerScreen + Vec2(c.travelPixels, 0));
    // Runs frames - 1 steps: a 1-frame row goes straight from press to release, a 20-frame row
    // holds for 19 steps first.
    for (int i = 1; i < c.frames; ++i) Step();
    ReleasePointer();
    const std::string label = std::to_string(c.travelPixels) + " px, " + std::to_string(c.frames) + " frames";
    EXPECT_EQ(taps, c.tap ? 1 : 0) << label;
    EXPECT_FALSE(ball.IsBeingDragged()) << label;
    EXPECT_FALSE(Body(ball).IsKinematic()) << label;
    if (c.tap) {
      EXPECT_LT(glm::length(Body(ball).Velocity()), 1e-4f) << label;
    }
    Steps(40);  // settle before the next case
  }
}

// Pointer travel is mapped onto a horizontal plane at the held height, so a drag changes x and z
// and leaves y at 1.0.
TEST_F(DraggableObjectTest, HeldObjectFollowsThePointerOnItsPlaneInsideTheRegion) {
  DraggableObject& ball = SpawnBall();
  Step();
  PressOn(ball);
  EXPECT_TRUE(logs.Contains("Started dragging apple"));
  EXPECT_EQ(DraggableObject::CurrentlyDragging(), &ball);
  WaitForRise();
  const Vec3 start = ball.GetTransform().Position();
  EXPECT_NEAR(start.y, 1.0f, 1e-3f);

  DragBy({2, 0, 1}, 1.0f);
  Vec3 p = ball.GetTransform().Position();
  EXPECT_NEAR(p.x, start.x + 2, 1e-2f);
  EXPECT_NEAR(p.z, start.z + 1, 1e-2f);
  EXPECT_NEAR(p.y, 1.0f, 1e-3f);

  // The pointer asks for start.x + 22; x stops at the edge, 4, while z keeps the 1 unit gained by
  // the first drag.
  DragBy({20, 0, 0}, 1.0f);  // far past the right edge of the region
  p = ball.GetTransform().Position();
  EXPECT_NEAR(p.x, 4, 1e-3f);
  EXPECT_NEAR(p.z, start.z + 1, 1e-2f);

  ReleasePointer();
  EXPECT_TRUE(logs.Contains("Stopped dragging apple"));
  EXPECT_EQ(DraggableObject::CurrentlyDragging(), nullptr);
}

// The held height is the larger of the start height and the drag height of 1.0, limited by the
// range's maximum: 0.5 gives 1.0, 1.5 stays 1.5, and 0.5 under a maximum of 0.8 gives 0.8. The row
// at 1.5 is kinematic so that it does not fall before the press.
TEST_F(DraggableObjectTest, PickUpRisesToTheDragHeightClampedToTheRange) {
  struct Case {
    const char* label;
    float startY;
    bool kinematic;
    float maxHeight;
    float expectedY;
  };
  const Case cases[] = {
      {"below rises to the drag height", 0.5f, false, 3, 1.0f},
      {"above keeps its height", 1.5f, true, 3, 1.5f},
      {"the range caps the rise", 0.5f, false, 0.8f, 0.8f},
  };
  float x = -3;
  for (const Case& c : cases) {
    DraggableObject& ball = SpawnBall({x, c.startY, 0}, "ball");
    x += 3;
    Body(ball).SetKinematic(c.kinematic);
    ball.SetVisibleArea(ball.VisibleAreaCorners(), 0.5f, c.maxHeight);
    Step();
    PressOn(ball);
    WaitForRise();
    EXPECT_NEAR(ball.GetTransform().Position().y, c.expectedY, 1e-3f) << c.label;
    ReleasePointer();
    // The flag the body had before the pick-up comes back, not a fixed value.
    EXPECT_EQ(Body(ball).IsKinematic(), c.kinematic) << c.label;
    Steps(40);
  }
}

// The throw speed comes from recent movement: 0.1 units per 1/64 s is 6.4 units per second, and
// 1.0 per frame would be 64 but is capped at 20. Fifteen still frames (0.234 s) push the flick out
// of the samples, so that release has no speed.
TEST_F(DraggableObjectTest, ReleaseThrowsWithTheSampledSpeed) {
  struct Case {
    const char* label;
    float stepPerFrame;  // units of drag-plane travel per 1/64 s
    int stillFrames;     // frames held still before the release
    bool kinematicBefore;
    float expectedSpeed;
  };
  const Case cases[] = {
      {"moderate flick", 0.1f, 0, false, 6.4f},
      {"fast flick is capped", 1.0f, 0, false, 20.0f},
      {"slow release drops dead", 0.1f, 15, false, 0.0f},
      {"a kinematic object is not thrown", 0.1f, 0, true, 0.0f},
  };
  for (const Case& c : cases) {
    // Starting at x = -40 leaves room for the longest path, 3 + 12 * 1.0 units, which ends near
    // -25. A clamp at the region's edge would cut the measured speed.
    DraggableObject& ball = SpawnBall({-40, 0.5f, 0}, "ball", 50);
    Body(ball).SetKinematic(c.kinematicBefore);
    Step();
    PressOn(ball);
    WaitForRise();
    DragBy({3, 0, 0}, 1.0f);  // well past the tap distance, long before the sample window
    // The 3-unit move would read as a huge speed, so 12 quiet frames (0.1875 s) let it age out
    // before the flick.
    Steps(12);
    for (int i = 0; i < 12; ++i) DragBy({c.stepPerFrame, 0, 0}, 1.0f);
    for (int i = 0; i < c.stillFrames; ++i) Step();
    ReleasePointer();
    EXPECT_EQ(Body(ball).IsKinematic(), c.kinematicBefore) << c.label;
    if (c.kinematicBefore) {
      const Vec3 released = ball.GetTransform().Position();
      Steps(10);
      EXPECT_NEAR(glm::distance(ball.GetTransform().Position(), released), 0, 1e-4f) << c.label;
    } else {
      const Vec3 v = Body(ball).Velocity();
      EXPECT_NEAR(v.x, c.expectedSpeed, 0.05f) << c.label;
      EXPECT_NEAR(v.z, 0, 0.05f) << c.label;
    }
    world->Destroy(&ball.Object());
    Step();
  }
}

TEST_F(DraggableObjectTest, AThrowLandsWhereItsSpeedSays) {
  DraggableObject& ball = SpawnBall({-10, 0.5f, 0}, "ball", 50);
  Step();
  PressOn(ball);
  WaitForRise();
  DragBy({3, 0, 0}, 1.0f);
  Steps(12);
  for (int i = 0; i < 12; ++i) DragBy({0.1f, 0, 0}, 1.0f);
  ReleasePointer();
  const Vec3 released = ball.GetTransform().Position();
  const float speed = Body(ball).Velocity().x;
  ASSERT_NEAR(speed, 6.4f, 0.05f);
  // Free fall from the drag height until the ball's bottom meets the floor.
  const float flight = std::sqrt(2 * (released.y - 0.5f) / 9.81f);
  int frames = 0;
  // Stops just above the rest height of 0.5, so rolling on the floor adds no distance. The
  // 200-frame limit ends the loop if the ball stays up.
  while (ball.GetTransform().Position().y > 0.52f && frames < 200) {
    Step();
    ++frames;
  }
  EXPECT_NEAR(ball.GetTransform().Position().x, released.x + speed * flight, 0.15f);
}

// Values 0 and 1 stay silent although clips are loaded. From 2 on a pick-up tries to speak, and a
// missing clip is logged instead.
TEST_F(DraggableObjectTest, PickUpSaysNumbersFromTwoOn) {
  struct Case {
    int value;
    bool withClips;
    const char* expected;  // fragment of the line, or null for none
  };
  const Case cases[] = {
      {0, true, nullptr},
      {1, true, nullptr},
      {2, false, "DraggableObject: No counting VO clip found for number 2"},
      {3, true, "DraggableObject: Played VO for number 3 when dragging started"},
  };
  float x = -3;
  for (const Case& c : cases) {
    // This content is shared and outlives a row; without the reset, the clips of the row before
    // would serve the row that needs them absent.
    Quorvel::Content::AddressableContent::Audio.reset();
    if (c.withClips) {
      auto audio = std::make_shared<Quorvel::Content::AudioContent>();
      for (int n = 0; n <= 5; ++n)
        audio->CountingVoClips.push_back(platform::AudioClip::Create(fmt::format("n{}", n), 1, 8000,
                                                                     std::vector<float>(800, 0.1f)));
      Quorvel::Content::AddressableContent::Audio = audio;
    }
    DraggableObject& ball = SpawnBall({x, 0.5f, 0}, "ball");
    x += 2;
    ball.numericValue = c.value;
    Step();
    logs.Clear();
    PressOn(ball);
    ReleasePointer();
    const bool said = logs.Contains("Played VO for number") || logs.Contains("No counting VO clip");
    if (c.expected) {
      EXPECT_TRUE(logs.Contains(c.expected)) << c.value;
    } else {
      EXPECT_FALSE(said) << c.value;
    }
    Steps(20);
  }
}

// Three ways to hold an object must block dragging, yet let a tap through once the counting phase
// is on. A row brings its own undo, because the zone's lock and the global freeze outlive the ball
// and would reach the next row.
TEST_F(DraggableObjectTest, FrozenAndLockedObjectsStayPutButCanBeTappedWhileCounting) {
  auto& zoneObject = world->CreateObject("Zone");
  auto& zone = zoneObject.AddComponent<DropZone>();
  struct Case {
    const char* label;
    std::function<void(DraggableObject&)> hold;
    std::function<void(DraggableObject&)> free;
  };
  const Case cases[] = {
      {"in a locked zone", [&](DraggableObject& o) { o.EnterDropZone(&zone); zone.Lock(); },
       [&](DraggableObject&) { zone.Unlock(); }},
      {"frozen", [](DraggableObject& o) { o.FreezeDrag(); }, [](DraggableObject& o) { o.UnfreezeDrag(); }},
      {"global freeze", [](DraggableObject&) { DraggableObject::FreezeDraggableObjects(); },
       [](DraggableObject&) { DraggableObject::UnfreezeDraggableObjects(); }},
  };
  float x = -3;
  for (const Case& c : cases) {
    DraggableObject& ball = SpawnBall({x, 0.5f, 0}, "ball");
    x += 3;
    Step();
    c.hold(ball);
    logs.Clear();
    PressOn(ball);
    EXPECT_FALSE(ball.IsBeingDragged()) << c.label;
    EXPECT_FALSE(logs.Contains("Started dragging")) << c.label;
    ReleasePointer();

    int taps = 0;
    auto sub = ball.OnTapped->Subscribe([&](DraggableObject&) { ++taps; });
    ball.SetCountingPhase(true);
    EXPECT_TRUE(logs.Contains("DraggableObject: ball counting phase set to True"));
    PressOn(ball);
    ReleasePointer();
    EXPECT_EQ(taps, 1) << c.label;
    EXPECT_TRUE(logs.Contains("DraggableObject: Counting phase tap detected on ball")) << c.label;
    EXPECT_FALSE(logs.Contains("Started dragging")) << c.label;
    ball.SetCountingPhase(false);
    c.free(ball);
    world->Destroy(&ball.Object());
    Step();
  }
}

// Freezing ends the drag inside the call, so the checks before the release need no step. The
// release that follows is short and still, which would otherwise count as a tap; a count of 0
// shows that the freeze used up the press.
TEST_F(DraggableObjectTest, GlobalFreezeDuringADragReleasesWithoutATap) {
  DraggableObject& ball = SpawnBall();
  Step();
  int taps = 0;
  auto sub = ball.OnTapped->Subscribe([&](DraggableObject&) { ++taps; });
  PressOn(ball);
  ASSERT_TRUE(ball.IsBeingDragged());
  DraggableObject::FreezeDraggableObjects();
  EXPECT_FALSE(ball.IsBeingDragged());
  EXPECT_EQ(DraggableObject::CurrentlyDragging(), nullptr);
  EXPECT_TRUE(logs.Contains("Stopped dragging apple"));
  EXPECT_TRUE(logs.Contains("DraggableObject: All draggable objects frozen - dragging disabled globally"));
  ReleasePointer();
  EXPECT_EQ(taps, 0);
}

// A freeze left by an interrupted question must not reach the next level or activity.
TEST_F(DraggableObjectTest, ResetGlobalDragStateClearsALeftoverFreeze) {
  DraggableObject& ball = SpawnBall();
  Step();
  DraggableObject::FreezeDraggableObjects();
  ASSERT_TRUE(DraggableObject::AreDraggableObjectsFrozen());
  DraggableObject::ResetGlobalDragState();
  EXPECT_FALSE(DraggableObject::AreDraggableObjectsFrozen());
  PressOn(ball);
  EXPECT_TRUE(ball.IsBeingDragged());
}

// The lit time is the particle duration plus the longest start lifetime: 0.5 + 0.25 = 0.75 s. The
// highlight must still be on after 44 frames (0.6875 s) and off after 52 (0.8125 s).
TEST_F(DraggableObjectTest, CountingTapLightsTheHighlightUntilItsParticlesEnd) {
  DraggableObject& ball = SpawnBall();
  auto& highlight = ball.Object().CreateChild("Highlight");
  auto& particles = highlight.AddComponent<platform::ParticleSystem>();
  particles.main.duration = 0.5f;
  particles.main.loop = false;
  particles.main.playOnAwake = false;
  particles.main.startLifetime = platform::MinMaxCurve::Range(0.1f, 0.25f);
  highlight.SetActive(false);
  ball.highlightObject = &highlight;
  ball.SetCountingPhase(true);
  Step();
  PressOn(ball);
  ReleasePointer();
  EXPECT_TRUE(highlight.ActiveSelf());
  EXPECT_TRUE(particles.IsPlaying());
  EXPECT_TRUE(logs.Contains("DraggableObject: Counting phase tap on apple"));
  Steps(44);  // 0.6875 s: before 0.75 s
  EXPECT_TRUE(highlight.ActiveSelf());
  Steps(8);
  EXPECT_FALSE(highlight.ActiveSelf());
  EXPECT_FALSE(ball.IsBeingDragged());
}

// The instance exists, hidden, before the first press. Press and release switch it on and off, it
// keeps a world offset and world scale while following, and it has to go when its owner is
// destroyed.
TEST_F(DraggableObjectTest, PickupSparkleFollowsTheHeldObjectAndDiesWithIt) {
  auto pickup = platform::SceneObject::CreateTemplate("sparkle");
  pickup->AddComponent<platform::ParticleSystem>();
  auto vfx = std::make_shared<Quorvel::Content::AddressableContent::VfxContent>();
  // The content receives a plain pointer, so the local pickup has to keep the template alive for
  // the test.
  vfx->PickupVfx = pickup.get();
  Quorvel::Content::AddressableContent::Vfx = vfx;
  Quorvel::Content::ContentRegistry::SetInitialized(true);

  DraggableObject& ball = SpawnBall();
  ball.pickupVfxWorldOffset = Vec3(0, 0.25f, 0);
  ball.pickupVfxWorldScale = 2;
  Step();
  platform::SceneObject* sparkle = ball.PickupVfxInstance();
  ASSERT_NE(sparkle, nullptr);
  EXPECT_EQ(sparkle->Name(), "sparkle_Instance");
  EXPECT_FALSE(sparkle->ActiveSelf());

  PressOn(ball);
  EXPECT_TRUE(sparkle->ActiveSelf());
  WaitForRise();
  DragBy({1, 0, 0}, 1.0f);
  const Vec3 expected = ball.GetTransform().Position() + Vec3(0, 0.25f, 0);
  EXPECT_NEAR(glm::distance(sparkle->GetTransform().Position(), expected), 0, 1e-3f);
  EXPECT_NEAR(sparkle->GetTransform().LossyScale().x, 2, 1e-4f);

  ReleasePointer();
  EXPECT_FALSE(sparkle->ActiveSelf());
  // This reference reads as false once its object is destroyed, which the raw pointer could not
  // show.
  platform::Ref<platform::SceneObject> sparkleRef(sparkle);
  world->Destroy(&ball.Object());
  Step();
  EXPECT_FALSE(sparkleRef);
}

// The follower takes the target's position and nothing else: it ignores the target's 45 degree
// turn and cancels its parent's turn and uneven scale. Its local scale is the wanted world scale
// divided by the parent's: 3 / 2 = 1.5, 3 / 0.5 = 6 and 3 / 1 = 3.
TEST_F(DraggableObjectTest, FollowerKeepsItsOwnWorldRotationAndScaleUnderAnyParent) {
  auto& target = world->CreateObject("target");
  target.GetTransform().SetPosition({1, 2, 3});
  target.GetTransform().SetRotation(platform::Euler(0, 45, 0));
  auto& parent = world->CreateObject("parent");
  parent.GetTransform().SetLocalScale({2, 0.5f, 1});
  parent.GetTransform().SetRotation(platform::Euler(0, 90, 0));
  auto& follower = parent.CreateChild("follower").AddComponent<FollowPositionOnly>();
  follower.SetTarget(&target);
  follower.SetWorldOffset({0, 1, 0});
  follower.SetWorldScale({3, 3, 3});
  Step();
  target.GetTransform().SetPosition({4, 2, 3});
  Step();
  const platform::Transform& t = follower.GetTransform();
  EXPECT_NEAR(glm::distance(t.Position(), Vec3(4, 3, 3)), 0, 1e-4f);
  // A quaternion and its negative are the same rotation, so the absolute dot product is compared
  // with 1.
  EXPECT_GT(std::abs(glm::dot(t.Rotation(), platform::Quat(1, 0, 0, 0))), 0.9999f);
  EXPECT_NEAR(t.LocalScale().x, 1.5f, 1e-4f);
  EXPECT_NEAR(t.LocalScale().y, 6.0f, 1e-4f);
  EXPECT_NEAR(t.LocalScale().z, 3.0f, 1e-4f);
}

TEST_F(DraggableObjectTest, FloorHitsInSubtractRoundsCountWhatIsLeftOutside) {
  DraggableObject::SetBasicOperationMode(Quorvel::Config::BasicOperationMode::Subtract);
  DraggableObject& ball = SpawnBall({0, 2, 0});
  DraggableObject& other = SpawnBall({5, 2, 0}, "other");
  other.Object().GetComponent<platform::RigidBody>()->SetKinematic(true);
  DraggableObject::SetTotalSpawnedObjectsCount();
  EXPECT_TRUE(logs.Contains("DraggableObject: Total spawned objects count set to 2"));
  const char* line = "DraggableObject: Floor collision in Subtract mode - Total dropzone sum: 2";
  auto fallOnce = [&] {
    // Stops at the first hit, so the spacing of the later falls is measured from there; 60 frames
    // bound the wait.
    for (int i = 0; i < 60 && logs.CountContaining("Floor collision") == 0; ++i) Step();
  };
  Step();
  fallOnce();
  EXPECT_EQ(logs.CountContaining(line), 1u);
  // Lifted at once and dropped again: within a second, so no second line.
  ball.InstantRespawnTo({0, 2, 0}, platform::Quat(1, 0, 0, 0));
  Steps(45);
  EXPECT_EQ(logs.CountContaining(line), 1u);
  ball.InstantRespawnTo({0, 2, 0}, platform::Quat(1, 0, 0, 0));
  Steps(45);
  EXPECT_EQ(logs.CountContaining(line), 2u);
}

// Adds a trigger zone at x = 3 that reaches from the floor to y = 0.6, and raises the drag height
// to 2. A held ball passes over the box without touching it, so registration comes from the fall
// after the release.
class DraggableObjectDropTest : public DraggableObjectTest {
 protected:
  void SetUp() override {
    DraggableObjectTest::SetUp();
    tuning->dragHeight = 2;  // held well above the zone's volume
    auto& zoneObject = world->CreateObject("Zone");
    zoneObject.GetTransform().SetPosition({3, 0.3f, 0});
    auto& volume = zoneObject.AddComponent<platform::BoxCollider>();
    volume.size = Vec3(2, 0.6f, 2);
    volume.SetTrigger(true);
    zone = &zoneObject.AddComponent<DropZone>();
    zone->volume = &volume;
    drops = Quorvel::Engine::RoundEvents::OnCorrectDrop.Subscribe([this](const auto&) { ++correctDrops; });
  }

  // Picks the ball up at its spawn point, carries it over the zone and lets go.
  void CarryIntoZone(DraggableObject& ball) {
    // Needs a ball that starts at x = 0, since the 3-unit move has to end over the zone's centre.
    // The 15 still frames clear the throw speed, and 60 frames (0.94 s) leave time for the fall of
    // about 0.55 s.
    PressOn(ball);
    WaitForRise();
    DragBy({3, 0, 0}, 2.0f);
    EXPECT_NEAR(ball.GetTransform().Position().x, 3, 1e-2f);
    Steps(15);  // held still: let go without a throw
    ReleasePointer();
    Steps(60);
  }

  DropZone* zone = nullptr;
  int correctDrops = 0;
  platform::Subscription drops;
};

TEST_F(DraggableObjectDropTest, ADropIntoAZoneCountsOnce) {
  DraggableObject& ball = SpawnBall({0, 0.5f, 0});
  Step();
  CarryIntoZone(ball);
  EXPECT_EQ(zone->GetDroppedItemCount(), 1);
  EXPECT_EQ(zone->GetDroppedItemValueSum(), 1);
  EXPECT_EQ(correctDrops, 1);
  EXPECT_EQ(ball.GetCurrentDropZone(), zone);
}

// The lock is set before the carry, so the zone refuses the falling ball. It must return to where
// it was spawned, with the count and the event untouched.
TEST_F(DraggableObjectDropTest, ARefusedDropGoesBackToTheSpawnPoint) {
  DraggableObject& ball = SpawnBall({0, 0.5f, 0});
  Step();
  zone->Lock();
  CarryIntoZone(ball);
  EXPECT_EQ(zone->GetDroppedItemCount(), 0);
  EXPECT_EQ(correctDrops, 0);
  EXPECT_TRUE(logs.Contains("DraggableObject: Invalid placement detected for apple, respawning instantly"));
  const Vec3 p = ball.GetTransform().Position();
  EXPECT_NEAR(p.x, 0, 0.05f);
  EXPECT_NEAR(p.z, 0, 0.05f);
  EXPECT_FALSE(ball.IsInDropZone());
}

// Whoever picks the object up decides whose drop follows. Both rows start from a placement by
// code, which marks the object. The child's press clears the mark and the fall back in raises the
// event; a pick-up flagged as made by code keeps the mark and raises nothing.
TEST_F(DraggableObjectDropTest, AnObjectPlacedByCodeIsTheChildsOnceTheChildPicksItUp) {
  struct Case {
    const char* label;
    bool pickedUpByCode;  // the tutorial's hand, not the child
    bool childsDrop;
  };
  const Case cases[] = {{"picked up by the child", false, true}, {"picked up by code", true, false}};
  for (const Case& c : cases) {
    DraggableObject& ball = SpawnBall({3, 0.5f, 0});
    zone->ForceAddDroppedItem(&ball);
    Step();
    ASSERT_EQ(zone->GetDroppedItemCount(), 1) << c.label;
    correctDrops = 0;
    ball.SetBeingMovedProgrammatically(c.pickedUpByCode);

    // Lifted out of the zone in place and let go: it falls back in.
    PressOn(ball);
    WaitForRise();
    // The rise to y = 2 takes the ball out of the 0.6-high box, so the lift alone has to
    // deregister it.
    EXPECT_EQ(zone->GetDroppedItemCount(), 0) << c.label << ": lifted out";
    Steps(15);
    ReleasePointer();
    Steps(60);
    EXPECT_EQ(zone->GetDroppedItemCount(), 1) << c.label;
    EXPECT_EQ(ball.IsProgrammaticallyPlaced(), !c.childsDrop) << c.label;
    EXPECT_EQ(correctDrops, c.childsDrop ? 1 : 0) << c.label << ": the fall back in is the child's drop";

    // A destroyed object would keep its entry in the zone's count, so the zone is emptied first; a
    // leftover would break the next row's count of 1.
    zone->ClearDroppedItems();
    world->Destroy(&ball.Object());
    Steps(2);
  }
}

// The zone's unlock frees only the objects it still holds, so an object taken out while the zone
// was locked must be freed as it goes.
TEST_F(DraggableObjectDropTest, AnObjectTakenOutOfALockedZoneIsDraggableOnceTheZoneUnlocks) {
  // The first row spawns at x = 0 and is then moved in, so sending it back leads out of the zone.
  // The second spawns inside and is moved out by hand.
  struct Case {
    const char* label;
    bool placedByCode;  // spawned outside and placed by code, or spawned inside the volume
    std::function<void(DraggableObject&)> takeOut;
  };
  const Case cases[] = {
      {"the zone sends its objects back", true, [this](DraggableObject&) { zone->RemoveAllObjects(); }},
      {"carried out of the volume", false,
       [this](DraggableObject& o) {
         Body(o).SetKinematic(true);
         o.GetTransform().SetPosition({-2, 0.5f, 0});
       }},
  };
  for (const Case& c : cases) {
    DraggableObject& ball = SpawnBall(c.placedByCode ? Vec3(0, 0.5f, 0) : Vec3(3, 0.5f, 0));
    Step();
    if (c.placedByCode) {
      ball.InstantRespawnTo({3, 0.5f, 0}, platform::Quat(1, 0, 0, 0));
      zone->ForceAddDroppedItem(&ball);
    }
    Steps(5);
    ASSERT_EQ(zone->GetDroppedItemCount(), 1) << c.label;
    zone->Lock();
    PressOn(ball);
    EXPECT_FALSE(ball.IsBeingDragged()) << c.label << ": held by the lock";
    ReleasePointer();

    c.takeOut(ball);
    Steps(10);
    EXPECT_EQ(zone->GetDroppedItemCount(), 0) << c.label;
    zone->Unlock();
    PressOn(ball);
    EXPECT_TRUE(ball.IsBeingDragged()) << c.label;
    ReleasePointer();

    world->Destroy(&ball.Object());
    Steps(2);
  }
}

// The object sounds are counted as voices of long clips started on the mixer; the drop shake as
// the largest scale offset of the zone while it runs.
TEST_F(DraggableObjectDropTest, ObjectSoundsAndTheDropShakeFollowTheirRules) {
  // The 30 s clips outlast the table's waits of about 13 s, so no voice ends between two counts.
  auto longClip = [](const char* name) {
    return platform::AudioClip::Create(name, 1, 8000, std::vector<float>(8000 * 30, 0.1f));
  };
  auto content = std::make_shared<Quorvel::Content::AudioContent>();
  content->SfxCollisionFloor = longClip("floor");
  Quorvel::Content::AddressableContent::Audio = content;
  DraggableObject::SetCollisionSfx(longClip("collide"));
  // Without pick-up and drop sounds, the presses in the held rows add no voices.
  DraggableObject::SetPickupSfx(nullptr);
  DraggableObject::SetDropSfx(nullptr);
  ASSERT_NE(AudioManager::Instance(), nullptr);
  auto& mixer = world->Service<platform::AudioMixer>();

  // Kinematic and in the air, so only the collisions a row makes reach them.
  DraggableObject& ball = SpawnBall({-2, 5, 0}, "ball");
  DraggableObject& other = SpawnBall({2, 5, 0}, "other");
  for (DraggableObject* o : {&ball, &other}) o->Object().GetComponent<platform::RigidBody>()->SetKinematic(true);
  auto& floor = *world->FindObject("Floor");
  Step();

  enum class Held { None, Self, Other };
  struct SoundCase {
    const char* rule;
    double wait;  // game seconds before the hit
    bool withFloor;
    Held held;
    bool sounds;
  };
  // A silent hit does not restart the wait: after the sound at 0 s, the hit at 2.9 s is too early
  // and the one at 2.9 + 0.15 = 3.05 s is not. The two held rows come late enough, so holding is
  // what silences them. The floor has its own, shorter limit: 0.7 s after its sound is too soon,
  // 0.7 + 0.1 = 0.8 s is enough.
  const SoundCase sounds[] = {
      {"two resting objects touch", 0, false, Held::None, true},
      {"again within 3 s", 2.9, false, Held::None, false},
      {"3 s after the last sound", 0.15, false, Held::None, true},
      {"this one is held", 3.5, false, Held::Self, false},
      {"the other one is held", 0.5, false, Held::Other, false},
      {"neither held again, 3 s on", 0.5, false, Held::None, true},
      {"the floor", 3.5, true, Held::None, true},
      {"the floor again within 0.75 s", 0.7, true, Held::None, false},
      {"the floor 0.75 s after its sound", 0.1, true, Held::None, true},
      {"the floor while held", 1, true, Held::Self, false},
  };
  for (const SoundCase& c : sounds) {
    if (c.wait > 0) Step(c.wait);
    if (c.held == Held::Self) PressOn(ball);
    if (c.held == Held::Other) PressOn(other);
    ASSERT_EQ(ball.IsBeingDragged(), c.held == Held::Self) << c.rule;
    ASSERT_EQ(other.IsBeingDragged(), c.held == Held::Other) << c.rule;
    platform::Collision hit;
    hit.object = c.withFloor ? &floor : &other.Object();
    const std::size_t before = mixer.VoiceCount();
    ball.OnCollisionEnter(hit);
    EXPECT_EQ(mixer.VoiceCount() - before, c.sounds ? 1u : 0u) << c.rule;
    if (c.held != Held::None) ReleasePointer();
  }

  struct ShakeCase {
    int objects;     // registered once the drop is in
    float strength;  // shakeStrength 0.2, less 15 % per object, at least 10 % of it
  };
  // 0.2 * (1 - 0.15 * n) gives 0.17 for one object and 0.11 for three. Six objects reach 0.02, and
  // ten would go below zero, so the lower limit of 0.02 holds.
  const ShakeCase shakes[] = {{1, 0.17f}, {3, 0.11f}, {6, 0.02f}, {10, 0.02f}};
  Steps(200);  // the zone's effects are armed 3 s after it starts
  float z = 6;  // each row of objects away from the zone and the two balls
  for (const ShakeCase& c : shakes) {
    SCOPED_TRACE(c.objects);
    zone->ClearDroppedItems();
    for (int i = 0; i < c.objects; ++i) {
      DraggableObject& item = SpawnBall({-3.5f + static_cast<float>(i) * 0.75f, 5, z}, "item");
      item.Object().GetComponent<platform::RigidBody>()->SetKinematic(true);
      // The last object is entered as the child's drop, after the forced ones, so the shake that
      // follows sees the row's full count.
      if (i + 1 < c.objects)
        zone->ForceAddDroppedItem(&item);
      else
        zone->AddDroppedItem(&item, true);
    }
    z += 1.5f;
    ASSERT_EQ(zone->GetDroppedItemCount(), c.objects);
    float largest = 0;
    for (int frame = 0; frame < 40; ++frame) {
      // Read before the step, so the frame of the drop is included. Sampling once per frame can
      // miss the peak, hence the loose lower bound of half the strength.
      largest = std::max(largest, glm::length(zone->GetTransform().LocalScale() - Vec3(1)));
      Step();
    }
    EXPECT_LE(largest, c.strength * 1.001f);
    EXPECT_GE(largest, c.strength * 0.5f);
    EXPECT_EQ(zone->GetTransform().LocalScale(), Vec3(1)) << "back at rest";
    // With the 40 frames above this makes 0.94 s since the drop, so the next row's shake is not
    // suppressed.
    Steps(20);  // past the zone's 0.6 s effect cooldown
  }
}

}  // namespace
}  // namespace playspacetest
