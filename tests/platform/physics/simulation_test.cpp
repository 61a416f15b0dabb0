// Fixed steps and the motion of bodies.
#include <cmath>

#include "platform/base/Time.h"
#include "tests/platform/physics/PhysicsFixture.h"

using namespace platform;
using physicstest::PhysicsFixture;

namespace {

// Adds nothing to the fixture. The suite exists so that these tests report under their own name,
// and the shared helpers such as Ball, StaticBox, Ticks and Sim come from the base.
class SimulationTest : public PhysicsFixture {};

// A step lasts 0.02 s. A frame adds its scaled time to what was left over, runs the whole steps
// that fit and keeps the remainder: 0.05 s gives two steps and 0.01 s over, and 0.01 s more then
// completes a third. Four frames of 0.015625 s make 0.0625 s, which is three steps and 0.0025 s.
TEST_F(SimulationTest, RunsAsManyFixedStepsAsTheFrameTimeHolds) {
  struct Frame {
    double seconds;
    std::uint64_t stepsAfter;  // total so far
  };
  struct Case {
    const char* name;
    double timeScale;
    std::vector<Frame> frames;
    // Unused time after the last frame, less than one step. It is zero after a capped stall,
    // because the time beyond the cap is thrown away instead of being caught up later.
    double pendingAfter;
  };
  const Case cases[] = {
      {"0.05 s runs two steps and carries 0.01", 1, {{0.05, 2}}, 0.01},
      {"the carry completes a step in the next frame", 1, {{0.05, 2}, {0.01, 3}}, 0.0},
      {"short frames wait for a whole step", 1, {{0.01, 0}, {0.01, 1}, {0.005, 1}}, 0.005},
      {"64 fps frames", 1, {{0.015625, 0}, {0.015625, 1}, {0.015625, 2}, {0.015625, 3}}, 0.0025},
      {"exact steps leave nothing over", 1, {{0.02, 1}, {0.02, 2}, {0.02, 3}}, 0.0},
      {"game time drives it: half speed", 0.5, {{0.04, 1}, {0.04, 2}}, 0.0},
      {"paused game time runs no step", 0, {{0.05, 0}, {0.05, 0}}, 0.0},
      {"a long stall is capped and the rest dropped", 1, {{2.0, PhysicsWorld::kMaxStepsPerFrame}}, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The expected totals count from zero, so each case needs a world that has not stepped yet.
    ResetWorld();
    Time::SetTimeScale(c.timeScale);
    PhysicsWorld& p = Sim();
    for (const Frame& f : c.frames) {
      Step(f.seconds);
      EXPECT_EQ(p.StepCount(), f.stepsAfter);
    }
    // Sums such as 0.05 - 2 × 0.02 are not exact in binary, hence a tolerance instead of equality.
    EXPECT_NEAR(p.PendingTime(), c.pendingAfter, 1e-9);
    // The scale is set through a static call and not on the world, so it is put back by hand.
    Time::SetTimeScale(1);
  }
}

TEST_F(SimulationTest, DroppedShapesComeToRestOnTheFloor) {
  struct Case {
    const char* name;
    ColliderShape::Kind kind;
    Vec3 scale;
    // The floor's top is at y = 0, so this is the distance from the origin to the lowest point:
    // half the scaled height for a box, the radius for a sphere or for a capsule on its side.
    float restHeight;  // of the object's origin
  };
  const Case cases[] = {
      {"unit box", ColliderShape::Kind::Box, Vec3(1), 0.5f},
      {"box scaled by 2", ColliderShape::Kind::Box, Vec3(2), 1.0f},
      {"sphere of radius 0.5", ColliderShape::Kind::Sphere, Vec3(1), 0.5f},
      {"capsule lying along x", ColliderShape::Kind::Capsule, Vec3(1), 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetWorld();
    // One unit thick and centred at -0.5, which puts the top face at y = 0.
    StaticBox("floor", Vec3(0, -0.5f, 0), Vec3(20, 1, 20));
    SceneObject& o = world->CreateObject("dropped");
    o.GetTransform().SetPosition(Vec3(0, 3, 0));
    o.GetTransform().SetLocalScale(c.scale);
    switch (c.kind) {
      case ColliderShape::Kind::Box: o.AddComponent<BoxCollider>(); break;
      case ColliderShape::Kind::Sphere: o.AddComponent<SphereCollider>(); break;
      case ColliderShape::Kind::Capsule: o.AddComponent<CapsuleCollider>().direction = CapsuleDirection::X; break;
    }
    RigidBody& rb = o.AddComponent<RigidBody>();
    Ticks(10);
    EXPECT_LT(Y(o), 3.0f) << "it falls";
    // 200 steps make 4 s in all. A free fall of 2.5 m takes about 0.7 s, so the rest is time to
    // settle.
    Ticks(190);
    EXPECT_NEAR(Y(o), c.restHeight, 0.03f);
    EXPECT_NEAR(glm::length(rb.Velocity()), 0.0f, 0.05f);
  }
}

// A mass of 2 and a push of 2 tell the modes apart: dividing by the mass gives 1, leaving it out
// gives 2, and the continuous modes also multiply by the 0.02 s step.
TEST_F(SimulationTest, ForceModesChangeTheVelocityByTheirOwnRule) {
  struct Case {
    ForceMode mode;
    float velocityAfterOneStep;  // of a 2 kg body pushed with 2 along x
    float velocityBeforeTheStep;
  };
  const Case cases[] = {
      {ForceMode::Force, 0.02f, 0.0f},         // 2 N / 2 kg × 0.02 s
      {ForceMode::Acceleration, 0.04f, 0.0f},  // 2 m/s² × 0.02 s
      {ForceMode::Impulse, 1.0f, 1.0f},        // 2 N·s / 2 kg, at once
      {ForceMode::VelocityChange, 2.0f, 2.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    ResetWorld();
    SceneObject& o = Ball("ball", Vec3(0));
    RigidBody& rb = BodyOf(o);
    rb.SetMass(2);
    rb.AddForce(Vec3(2, 0, 0), c.mode);
    // Impulse and VelocityChange act inside AddForce, while Force and Acceleration wait for the
    // step and so still read zero here.
    EXPECT_NEAR(rb.Velocity().x, c.velocityBeforeTheStep, 1e-5f);
    Ticks(1);
    EXPECT_NEAR(rb.Velocity().x, c.velocityAfterOneStep, 1e-5f);
    Ticks(1);
    EXPECT_NEAR(rb.Velocity().x, c.velocityAfterOneStep, 1e-5f) << "continuous modes last one step";
  }
}

// Ten steps are 0.2 s, so gravity of -20 gives -4 m/s. The body's own switch wins over whatever
// the world is set to.
TEST_F(SimulationTest, GravityFollowsTheWorldSettingAndTheBodySwitch) {
  struct Case {
    const char* name;
    bool useGravity;
    std::optional<Vec3> worldGravity;
    float velocityAfterTenSteps;
  };
  const Case cases[] = {
      {"default gravity", true, std::nullopt, -9.81f * 0.2f},
      {"gravity switched off", false, std::nullopt, 0.0f},
      {"stronger world gravity", true, Vec3(0, -20, 0), -4.0f},
      {"switched off ignores the world", false, Vec3(0, -20, 0), 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetWorld();
    // Also shows that the gravity set by an earlier case went away with its world.
    EXPECT_EQ(Physics::Gravity(), Vec3(0, -9.81f, 0));
    SceneObject& o = Ball("ball", Vec3(0, 10, 0), 0.25f, true);
    BodyOf(o).SetUseGravity(c.useGravity);
    if (c.worldGravity) Physics::SetGravity(*c.worldGravity);
    Ticks(10);
    EXPECT_NEAR(BodyOf(o).Velocity().y, c.velocityAfterTenSteps, 1e-3f);
  }
}

TEST_F(SimulationTest, ConstraintsHoldFrozenAxes) {
  SceneObject& o = Ball("ball", Vec3(0, 5, 0), 0.25f, true);
  RigidBody& rb = BodyOf(o);
  // Set before the velocities, since the setters below already drop the frozen parts: (1, 3, 0) is
  // stored as (1, 0, 0).
  rb.SetConstraints(RigidBodyConstraints::FreezePositionY | RigidBodyConstraints::FreezeRotation);
  rb.SetVelocity(Vec3(1, 3, 0));
  rb.SetAngularVelocity(Vec3(0, 2, 0));
  EXPECT_EQ(rb.Velocity(), Vec3(1, 0, 0));
  EXPECT_EQ(rb.AngularVelocity(), Vec3(0));
  Ticks(50);
  EXPECT_FLOAT_EQ(Y(o), 5.0f) << "gravity cannot move a frozen axis";
  // The free axis still moves: 1 m/s over 50 steps of 0.02 s is 1 m.
  EXPECT_NEAR(Pos(o).x, 1.0f, 1e-3f);
  EXPECT_NEAR(EulerAngles(o.GetTransform().Rotation()).y, 0.0f, 1e-3f);
}

TEST_F(SimulationTest, AngularVelocityIsInRadiansPerSecond) {
  SceneObject& o = Ball("ball", Vec3(0));
  RigidBody& rb = BodyOf(o);
  // Any angular drag would slow the spin and leave the turn short of 90 degrees.
  rb.SetAngularDrag(0);
  // A quarter turn per second, held for the one second that 50 steps last.
  rb.SetAngularVelocity(Vec3(0, 3.14159265f / 2, 0));
  Ticks(50);
  EXPECT_NEAR(EulerAngles(o.GetTransform().Rotation()).y, 90.0f, 0.5f);
}

TEST_F(SimulationTest, DragSlowsByOnePlusDragTimesStepEachStep) {
  SceneObject& o = Ball("ball", Vec3(0));
  RigidBody& rb = BodyOf(o);
  rb.SetDrag(1);
  rb.SetVelocity(Vec3(10, 0, 0));
  Ticks(50);
  // The velocity is divided by 1 + 1 × 0.02 in each step, giving about 3.72 after 50. Continuous
  // decay, 10/e, would give 3.68, which the tolerance of 0.01 tells apart.
  EXPECT_NEAR(rb.Velocity().x, 10.0f / std::pow(1.02f, 50.0f), 0.01f);
}

TEST_F(SimulationTest, KinematicBodiesIgnoreGravityAndVelocityButPushDynamicOnes) {
  StaticBox("floor", Vec3(0, -0.5f, 0), Vec3(20, 1, 20));
  SceneObject& crate = world->CreateObject("crate");
  crate.GetTransform().SetPosition(Vec3(0, 0.5f, 0));
  crate.AddComponent<BoxCollider>();
  crate.AddComponent<RigidBody>();

  SceneObject& pusher = world->CreateObject("pusher");
  pusher.GetTransform().SetPosition(Vec3(-2, 0.5f, 0));
  pusher.AddComponent<BoxCollider>();
  RigidBody& k = pusher.AddComponent<RigidBody>();
  k.SetKinematic(true);
  k.SetVelocity(Vec3(0, 5, 0));
  // A kinematic body does not store a velocity; it reads zero straight after the write.
  EXPECT_EQ(k.Velocity(), Vec3(0));
  Ticks(25);
  EXPECT_FLOAT_EQ(Y(pusher), 0.5f) << "no gravity, no velocity";
  // The boxes start with a gap of 1 m between their faces. The pusher covers 2 m, so it reaches
  // the crate halfway and shoves it for the rest.
  for (int i = 0; i < 50; ++i) {
    pusher.GetTransform().Translate(Vec3(0.04f, 0, 0));  // 2 m/s through the transform
    // Stepping after every small move lets the simulation see a steady push instead of one 2 m
    // jump into the crate.
    Ticks(1);
  }
  EXPECT_GT(Pos(crate).x, 0.4f) << "the crate was shoved along";
  EXPECT_NEAR(Pos(pusher).x, 0.0f, 1e-4f) << "the pusher goes exactly where it is put";
}

TEST_F(SimulationTest, TransformWritesMoveDynamicBodiesKeepingTheirVelocity) {
  SceneObject& o = Ball("ball", Vec3(0));
  RigidBody& rb = BodyOf(o);
  rb.SetVelocity(Vec3(1, 0, 0));
  Ticks(5);
  o.GetTransform().SetPosition(Vec3(0, 10, 0));
  Ticks(1);
  // The write replaces the 0.1 m already travelled, and the next step then adds 1 m/s × 0.02 s
  // from the new place.
  EXPECT_NEAR(Pos(o).x, 0.02f, 1e-4f);
  EXPECT_FLOAT_EQ(Y(o), 10.0f);
  rb.Teleport(Vec3(5, 5, 5));
  // Teleport shows in the transform before any step runs, unlike MovePosition.
  EXPECT_EQ(Pos(o), Vec3(5, 5, 5));
  Ticks(1);
  EXPECT_NEAR(Pos(o).x, 5.02f, 1e-4f);
  EXPECT_NEAR(rb.Velocity().x, 1.0f, 1e-5f);
}

TEST_F(SimulationTest, MovePositionLandsBeforeTheNextStep) {
  SceneObject& o = Ball("mover", Vec3(0));
  RigidBody& rb = BodyOf(o);
  rb.SetKinematic(true);
  rb.MovePosition(Vec3(1, 2, 3));
  // The target is only stored here; the next step carries the body to it.
  EXPECT_EQ(Pos(o), Vec3(0)) << "not at once";
  Ticks(1);
  EXPECT_EQ(Pos(o), Vec3(1, 2, 3));
}

TEST_F(SimulationTest, ContinuousDetectionStopsFastBodiesAtThinWalls) {
  struct Case {
    CollisionDetectionMode mode;
    bool passesThrough;
  };
  const Case cases[] = {
      {CollisionDetectionMode::Discrete, true},
      {CollisionDetectionMode::Continuous, false},
      {CollisionDetectionMode::ContinuousSpeculative, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    ResetWorld();
    // The wall is 0.1 thick, from x = -0.05 to 0.05.
    StaticBox("wall", Vec3(0), Vec3(0.1f, 10, 10));
    SceneObject& o = Ball("bullet", Vec3(-3.5f, 0, 0), 0.1f);
    BodyOf(o).SetCollisionDetectionMode(c.mode);
    // Step ends fall at x = -0.5, 2.5 and 5.5, so none touches the wall and Discrete never notices
    // it. Starting elsewhere could end a step inside the wall and spoil that case.
    BodyOf(o).SetVelocity(Vec3(150, 0, 0));  // 3 m a step
    Ticks(3);
    EXPECT_EQ(Pos(o).x > 0.5f, c.passesThrough) << Pos(o).x;
  }
}

TEST_F(SimulationTest, SettingsWrittenBeforeTheBodyIsSimulatedAreKept) {
  SceneObject& o = world->CreateObject("sleeper");
  // Switched off before the components are added, so the settings below are written while the body
  // is not being simulated.
  o.SetActive(false);
  o.AddComponent<SphereCollider>();
  RigidBody& rb = o.AddComponent<RigidBody>();
  rb.SetUseGravity(false);
  rb.SetVelocity(Vec3(0, 0, 2));
  Ticks(5);
  EXPECT_EQ(Pos(o), Vec3(0)) << "inactive objects are not simulated";
  o.SetActive(true);
  Ticks(5);
  // Five steps of 0.02 s at 2 m/s. Only the steps after activation count.
  EXPECT_NEAR(Pos(o).z, 0.2f, 1e-4f);
  o.SetActive(false);
  o.SetActive(true);
  EXPECT_NEAR(rb.Velocity().z, 2.0f, 1e-5f) << "the velocity survives a switch off and on";
}

}  // namespace
