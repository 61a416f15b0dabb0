/*
 * Checks how a conveyor belt moves the bodies inside its trigger box, which bodies it tracks, and
 * how it scrolls its material. Each test places a belt and bodies with the fixture's helpers,
 * steps the world at 64 steps a second, and reads back velocities, counts or the scroll property.
 * In the carrying tests the belt's speed is 5 units a second.
 */
#include <gtest/gtest.h>

#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "playspace/props/ConveyorBelt.h"
#include "tests/playspace/props/PropsFixture.h"

namespace propstest {
namespace {

using Quorvel::Engine::ConveyorBelt;

class ConveyorBeltTest : public PropsFixture {};

struct CarryCase {
  const char* name;
  Vec3 direction;
  Vec3 startVelocity;
  Vec3 expectedVelocity;  // after one second on the belt
};

// A direction of length 2 still gives a speed of 5, so only its heading counts. The belt replaces
// horizontal velocity and leaves the vertical part alone.
TEST_F(ConveyorBeltTest, CarriesBodiesAlongItsDirectionAtItsSpeed) {
  const CarryCase cases[] = {
      {"longer than one", {0, 0, 2}, {0, 0, 0}, {0, 0, 5}},
      {"sideways keeps the vertical velocity", {-1, 0, 0}, {0, 1, 0}, {-5, 1, 0}},
      {"zero direction holds horizontal velocity at zero", {0, 0, 0}, {3, 0, 2}, {0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs a fresh world, or the previous belt and body would overlap the new ones.
    ResetWorld();
    auto& belt = TriggerVolume<ConveyorBelt>({0, 0, 0}, {20, 4, 20});
    belt.direction = c.direction;
    auto& body = Body({0, 0, 0});
    body.SetVelocity(c.startVelocity);
    Steps(2);  // the overlap is reported on the frame after the body appears
    ASSERT_EQ(belt.GetObjectCount(), 1);
    // Together with the 2 steps above this makes 64, one second. A body covers at most 5 units in
    // that time and stays within the box, which reaches 10 from its centre.
    Steps(62);
    const Vec3 v = body.Velocity();
    EXPECT_NEAR(v.x, c.expectedVelocity.x, 0.3f);
    EXPECT_NEAR(v.y, c.expectedVelocity.y, 0.3f);
    EXPECT_NEAR(v.z, c.expectedVelocity.z, 0.3f);
  }
}

TEST_F(ConveyorBeltTest, InForceModeItPushesAlongItsDirectionInProportionToItsMultiplier) {
  Vec3 velocity[2];
  for (int i = 0; i < 2; ++i) {
    ResetWorld();
    auto& belt = TriggerVolume<ConveyorBelt>({0, 0, 0}, {20, 4, 40});
    belt.direction = {0, 0, 3};
    belt.useForceInsteadOfVelocity = true;
    // The two runs differ only in their multiplier, 1 and then 2, so the second must end up twice
    // as fast.
    belt.forceMultiplier = static_cast<float>(i + 1);
    auto& body = Body({0, 0, 0});
    Steps(40);
    velocity[i] = body.Velocity();
  }
  // Rules out a belt that does nothing, since two zero velocities would also satisfy the ratio
  // below.
  EXPECT_GT(velocity[0].z, 1);
  EXPECT_NEAR(velocity[0].x, 0, 1e-4f);
  EXPECT_NEAR(velocity[1].z, 2 * velocity[0].z, 0.01f * velocity[0].z);
}

TEST_F(ConveyorBeltTest, OnlyAffectedLayersRideAndLeavingOrDyingForgetsTheBody) {
  auto& belt = TriggerVolume<ConveyorBelt>({0, 0, 0}, {4, 4, 4});
  belt.affectedLayers = platform::LayerMask::Of(8);
  int entered = 0, exited = 0;
  auto in = belt.OnObjectEnteredBelt->Subscribe([&](platform::RigidBody&) { ++entered; });
  auto out = belt.OnObjectExitedBelt->Subscribe([&](platform::RigidBody&) { ++exited; });
  auto& ignored = Body({0, 0, 0}, 0);
  auto& rider = Body({0, 0, 1}, 8);
  auto& doomed = Body({0, 0, -1}, 8);
  belt.SetActive(false);  // bodies still register while the belt stands
  Steps(2);
  EXPECT_EQ(belt.GetObjectCount(), 2);
  EXPECT_EQ(entered, 2);
  EXPECT_NEAR(ignored.Velocity().z, 0, 1e-4f);

  world->Destroy(&doomed.Object());
  Step();
  belt.SetActive(true);
  Step();
  EXPECT_EQ(belt.GetObjectCount(), 1) << "a body that no longer exists is dropped";

  // The rider starts at z 1 and the box ends at z 2. In 60 steps it travels about 4.7 units, which
  // takes it well clear.
  Steps(60);  // carried out of the box at 5 units a second
  EXPECT_GT(rider.Object().GetTransform().Position().z, 2.5f);
  EXPECT_EQ(belt.GetObjectCount(), 0);
  // Only the rider counts as an exit; the destroyed body was dropped without raising the event.
  EXPECT_EQ(exited, 1);
}

TEST_F(ConveyorBeltTest, ScrollsActiveFromAnArrivalUntilTheIdleDelayAfterIt) {
  auto& beltMesh = world->CreateObject("beltMesh");
  beltMesh.AddComponent<platform::MeshRenderer>().SetMaterial(platform::Material::Create("belt"));
  // The box reaches z 20, so a body starting at -10 and moving 5 units a second is still on the
  // belt after three seconds.
  auto& belt = TriggerVolume<ConveyorBelt>({0, 0, 0}, {4, 4, 40});
  belt.conveyorObject = &beltMesh;
  belt.controlMaterialSpeed = true;
  belt.useAutoSpeedControl = true;
  Step();
  auto material = beltMesh.GetComponent<platform::MeshRenderer>()->GetMaterial();
  EXPECT_EQ(material->GetVector("_ScrollSpeed"), platform::Vec4(0, 0.5f, 0, 0));

  Body({0, 0, -10});
  Steps(2);
  EXPECT_EQ(material->GetVector("_ScrollSpeed"), platform::Vec4(0, 1, 0, 0));
  Steps(183);  // 2.875 s after the arrival, the body still riding
  EXPECT_EQ(belt.CurrentScrollSpeed(), 1.0f);
  // These steps bring the time since the arrival from 184 to 194 steps, across the 192 that make 3
  // s.
  Steps(10);
  EXPECT_EQ(belt.GetObjectCount(), 1);
  EXPECT_EQ(belt.CurrentScrollSpeed(), 0.5f) << "idles 3 s after the last arrival even with a body on it";

  // The same property is now written as a single float, and a second arrival sets the active speed
  // again.
  belt.useVector2ForScrollSpeed = false;
  Body({0, 0, -12});
  Steps(2);
  EXPECT_FLOAT_EQ(material->GetFloat("_ScrollSpeed"), 1.0f);
}

TEST_F(ConveyorBeltTest, ABeltWithoutARendererWarnsAndStillCarries) {
  auto& bare = world->CreateObject("bareBelt");
  auto& belt = TriggerVolume<ConveyorBelt>({0, 0, 0}, {10, 4, 10});
  belt.conveyorObject = &bare;
  belt.controlMaterialSpeed = true;
  auto& body = Body({0, 0, 0});
  Steps(10);
  EXPECT_TRUE(logs.Contains("ConveyorBelt: No Renderer component found on bareBelt"));
  EXPECT_NEAR(body.Velocity().z, 5, 0.01f);
}

}  // namespace
}  // namespace propstest
