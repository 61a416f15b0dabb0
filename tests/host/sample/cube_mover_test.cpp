/*
 * Checks the motion of a cube inside a box, first as pure arithmetic and then on a live object.
 * The table test feeds Bounce one position and velocity at a time and compares the step it
 * returns. The fixture tests put the component into a world, switch it to physics and advance
 * frames, using Bounce again to predict the first one. The last test drives the mode cycle and a
 * pause button that share the same cube.
 */
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "host/sample/CubeMover.h"
#include "host/sample/CubeMoverPauseButton.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"
#include "platform/ui/Button.h"
#include "tests/support/WorldFixture.h"

using Mirelo::Tamsel::CubeMover;
using platform::Vec2;
using platform::Vec3;

namespace {

constexpr float kNear = 1e-4f;
// Full width and height around the origin, so the walls lie at x = ±3 and y = ±2. The table
// expects a bounced cube at 2.9995 or 1.9995, which is 0.0005 inside.
const Vec2 kBox{6, 4};

TEST(CubeBounce, OneStepOfTheBounce) {
  struct Case {
    const char* what;
    Vec2 position, velocity;
    float dt, speed;
    Vec2 expectPosition, expectVelocity;
  };
  // speed 0 leaves out the push, so the walls, the limits and the damping show on their own.
  const Vec2 corner(2.9995f, 1.9995f);
  // The unit vector from the corner back to the origin, scaled to length 1.25.
  const Vec2 towardsCentre = -glm::normalize(corner) * 1.25f;
  // The position moves with the velocity from before the speed limits: 30 * 0.02 gives 0.6
  // although the speed is then held to 12. The push comes earlier still, since its 3.6 already
  // moves y by 3.6 * 0.1 = 0.36. Damping by 0.9995 comes last and is left out on a bounce: 2 turns
  // into -0.94 * 2 = -1.88.
  const Case cases[] = {
      {"corner: both walls bounce, then a push of 1.25 towards the centre", {2.99f, 1.99f}, {2, 2}, 0.02f, 0,
       corner, Vec2(-1.88f, -1.88f) + towardsCentre},
      {"single wall: 0.94 of that component, reversed, and no damping", {2.99f, 0}, {2, 1}, 0.02f, 0,
       {2.9995f, 0.02f}, {-1.88f, 1}},
      {"low wall", {0, -1.99f}, {0.5f, -1}, 0.02f, 0, {0.01f, -1.9995f}, {0.5f, 0.94f}},
      {"free flight is damped", {0, 0}, {2, 1}, 0.02f, 0, {0.04f, 0.02f}, Vec2(2, 1) * 0.9995f},
      {"too slow is raised to 0.75", {0, 0}, {0.1f, 0}, 0.02f, 0, {0.002f, 0}, Vec2(0.75f, 0) * 0.9995f},
      {"at rest starts along (1, 1)", {0, 0}, {0, 0}, 0.02f, 0, {0, 0},
       glm::normalize(Vec2(1, 1)) * 0.75f * 0.9995f},
      {"too fast is held to 12", {0, 0}, {30, 0}, 0.02f, 0, {0.6f, 0}, Vec2(12, 0) * 0.9995f},
      {"the push: down a little, along the circle", {1, 0}, {2, 0}, 0.1f, 120, {1.2f, 0.36f},
       Vec2(2, 3.6f) * 0.9995f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The 100 takes the place that physicsVelocity has in the live test below.
    const CubeMover::BounceStep step = CubeMover::Bounce(c.position, c.velocity, c.dt, c.speed, 100, kBox);
    EXPECT_NEAR(step.position.x, c.expectPosition.x, kNear);
    EXPECT_NEAR(step.position.y, c.expectPosition.y, kNear);
    EXPECT_NEAR(step.velocity.x, c.expectVelocity.x, kNear);
    EXPECT_NEAR(step.velocity.y, c.expectVelocity.y, kNear);
  }
}

class CubeMoverTest : public testsupport::WorldFixture {
 protected:
  CubeMover& MakeCube() {
    auto& cube = world->CreateObject("Cube");
    return cube.AddComponent<CubeMover>();
  }
};

TEST_F(CubeMoverTest, EnteringPhysicsAtRestStartsAtItsVelocityAndStaysWithinTheLimits) {
  CubeMover& cube = MakeCube();
  Step();
  cube.SetMode(CubeMover::Mode::Physics);
  EXPECT_EQ(cube.Velocity(), CubeMover::kStartVelocity);
  auto* body = cube.Object().GetComponent<platform::RigidBody>();
  ASSERT_NE(body, nullptr);
  EXPECT_FALSE(body->UseGravity());
  EXPECT_FALSE(body->IsKinematic());
  EXPECT_FLOAT_EQ(body->Drag(), 0.05f);
  EXPECT_FLOAT_EQ(body->AngularDrag(), 0.05f);

  // The first step starts from (1.5, 0.8): the push of one frame on top, the depth dropped.
  const Vec3 p = cube.GetTransform().Position();
  // The position is read and the expected step computed before the frame runs, because afterwards
  // the cube has already moved. Taking speed and physicsVelocity from the cube keeps the
  // prediction in line with its settings.
  const CubeMover::BounceStep first = CubeMover::Bounce(Vec2(p.x, p.y), Vec2(1.5f, 0.8f), static_cast<float>(kFrame),
                                                        cube.speed, cube.physicsVelocity, kBox);
  Step();
  EXPECT_NEAR(cube.Velocity().x, first.velocity.x, kNear);
  EXPECT_NEAR(cube.Velocity().y, first.velocity.y, kNear);
  EXPECT_EQ(cube.Velocity().z, 0);

  for (int i = 0; i < 600; ++i) {
    Step();
    const float speed = glm::length(Vec2(cube.Velocity().x, cube.Velocity().y));
    // Damping follows the raise to 0.75, so the lowest speed seen is 0.75 * 0.9995 = 0.749625.
    // ASSERT stops at the first bad frame instead of reporting hundreds.
    ASSERT_GE(speed, 0.75f * 0.9995f - kNear) << "frame " << i;
    ASSERT_LE(speed, 12.0f + kNear) << "frame " << i;
    const Vec3 at = cube.GetTransform().Position();
    ASSERT_LE(std::abs(at.x), 3.0f) << "frame " << i;
    ASSERT_LE(std::abs(at.y), 2.0f) << "frame " << i;
  }
}

TEST_F(CubeMoverTest, ModesCycleAndAPauseStopsTheStepButKeepsTheMode) {
  CubeMover& cube = MakeCube();
  cube.CycleMode();
  EXPECT_EQ(cube.CurrentMode(), CubeMover::Mode::System);
  cube.CycleMode();
  EXPECT_EQ(cube.CurrentMode(), CubeMover::Mode::Physics);
  Steps(10);

  auto& holder = world->CreateObject("PauseButton");
  // The holder is inactive while it is put together, so the pause component has its cube before
  // the object becomes active.
  holder.SetActive(false);
  auto& button = holder.AddComponent<platform::Button>();
  holder.AddComponent<CubeMoverPauseButton>().cube = &cube;
  holder.SetActive(true);

  ASSERT_TRUE(button.Click());
  EXPECT_FALSE(cube.Enabled());
  EXPECT_EQ(cube.Velocity(), Vec3(0, 0, 0));
  // Time is read after the click, so the exact comparison below shows that ten frames added
  // nothing to it.
  const float pausedAt = cube.Time();
  Steps(10);
  EXPECT_EQ(cube.Time(), pausedAt) << "no step while paused";
  EXPECT_EQ(cube.CurrentMode(), CubeMover::Mode::Physics);

  ASSERT_TRUE(button.Click());
  EXPECT_TRUE(cube.Enabled());
  Steps(10);
  EXPECT_GT(cube.Time(), pausedAt);
  // Physics is followed by Visual, which closes the cycle and shows that resuming did not restart
  // it.
  cube.CycleMode();
  EXPECT_EQ(cube.CurrentMode(), CubeMover::Mode::Visual);
}

}  // namespace
