/*
 * Puts bodies into the trigger volume of a spring launcher and checks the velocity, spin, timing
 * and effect of each throw. Most tests switch the randomness off to get exact numbers, and one
 * leaves it on to check the bounds. A launch shows in two places: the body's velocity and the
 * launch time the launcher keeps for that body, which is negative while it has none. Overlaps are
 * reported a frame late, so the tests step twice after placing a body.
 */
#include <gtest/gtest.h>

#include "platform/fx/ParticleSystem.h"
#include "playspace/props/SpringLauncher.h"
#include "tests/playspace/props/PropsFixture.h"

namespace propstest {
namespace {

using Quorvel::Engine::SpringLauncher;

class SpringLauncherTest : public PropsFixture {
 protected:
  // A launcher with no randomness, so a launch is exactly predictable.
  SpringLauncher& ExactLauncher() {
    auto& launcher = TriggerVolume<SpringLauncher>({0, 0, 0}, {2, 2, 2});
    launcher.randomizeDirection = false;
    launcher.forceVariation = 0;
    launcher.angularVariation = 0;
    return launcher;
  }
  // Moves the body out of the volume and back in, two frames each (an overlap is reported on
  // the frame after it begins).
  void Reenter(platform::RigidBody& body) {
    body.Object().GetTransform().SetPosition({0, 20, 0});
    // The velocity is cleared on both moves, so any speed seen afterwards comes from a new launch
    // and not from the last one.
    body.SetVelocity({0, 0, 0});
    Steps(2);
    body.Object().GetTransform().SetPosition({0, 0, 0});
    body.SetVelocity({0, 0, 0});
    Steps(2);
  }
};

TEST_F(SpringLauncherTest, ThrowsAlongItsDirectionWithItsForceAndSpin) {
  struct Case {
    const char* name;
    bool impulse;
    float mass;
    Vec3 expected;
  };
  // The force is 10 in both cases: as an impulse it gives 10 / 2 = 5 to a body of 2 kg, as a
  // velocity it gives the full 10.
  const Case cases[] = {
      {"impulse on 2 kg", true, 2, {0, 5, 0}},
      {"velocity ignores the mass", false, 2, {0, 10, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ResetWorld();
    auto& launcher = ExactLauncher();
    launcher.useForceInsteadOfVelocity = c.impulse;
    auto& body = Body({0, 0, 0});
    body.SetMass(c.mass);
    Steps(2);
    EXPECT_NEAR(body.Velocity().y, c.expected.y, 0.05f);
    EXPECT_NEAR(body.AngularVelocity().z, 5, 0.05f);
    EXPECT_GE(launcher.LastLaunchTime(body), 0);
  }
}

TEST_F(SpringLauncherTest, ABodyIsThrownAgainOnlyAfterTheCooldown) {
  auto& launcher = ExactLauncher();
  launcher.useForceInsteadOfVelocity = false;
  auto& body = Body({0, 0, 0});
  Steps(2);
  const double first = launcher.LastLaunchTime(body);
  ASSERT_GE(first, 0);
  Reenter(body);  // 0.0625 s later
  EXPECT_EQ(launcher.LastLaunchTime(body), first);
  EXPECT_NEAR(body.Velocity().y, 0, 1e-3f) << "no second launch inside 0.1 s";
  // These 6 frames and the 4 of the next re-entry bring the time since the first launch to about
  // 0.2 s, past the cooldown of 0.1 s.
  Steps(6);
  Reenter(body);
  EXPECT_GT(launcher.LastLaunchTime(body), first);
  EXPECT_GT(body.Velocity().y, 5);
}

TEST_F(SpringLauncherTest, KinematicAndUnaffectedBodiesAndAnIdleLauncherThrowNothing) {
  auto& launcher = ExactLauncher();
  launcher.affectedLayers = platform::LayerMask::Of(3);
  // On the affected layer, so only being kinematic can keep it from being thrown. The other body
  // is the reverse case: free to move, but on a layer outside the mask.
  auto& kinematic = Body({0, 0, 0.5f}, 3);
  kinematic.SetKinematic(true);
  auto& otherLayer = Body({0, 0, -0.5f}, 0);
  Steps(2);
  EXPECT_LT(launcher.LastLaunchTime(kinematic), 0) << "nothing recorded for a kinematic body";
  EXPECT_LT(launcher.LastLaunchTime(otherLayer), 0);
  launcher.SetActive(false);
  auto& late = Body({0.5f, 0, 0}, 3);
  Steps(2);
  EXPECT_LT(launcher.LastLaunchTime(late), 0);
}

TEST_F(SpringLauncherTest, RandomSpreadStaysWithinItsBounds) {
  auto& launcher = TriggerVolume<SpringLauncher>({0, 0, 0}, {2, 2, 2});
  launcher.useForceInsteadOfVelocity = false;
  launcher.addAngularVelocity = false;
  for (int i = 0; i < 20; ++i) Body({0, 0, 0});
  Steps(2);
  for (auto* body : world->FindAll<platform::RigidBody>()) {
    const Vec3 v = body->Velocity();
    // The default force of 10 varies by a fifth either way, which gives 8 to 12.
    const float speed = glm::length(v);
    EXPECT_GE(speed, 8 - 0.01f);
    EXPECT_LE(speed, 12 + 0.01f);
    // 15 degrees about each axis turns +y by well under 25 degrees.
    EXPECT_GT(v.y / speed, std::cos(glm::radians(25.0f)));
  }
}

TEST_F(SpringLauncherTest, EachLaunchMakesItsEffectAtTheSpawnPointForItsDuration) {
  auto& effectTemplate = world->CreateObject("puff");
  // The template does not play by itself, so an instance found playing was started by the
  // launcher.
  effectTemplate.AddComponent<platform::ParticleSystem>().main.playOnAwake = false;
  effectTemplate.SetActive(false);
  auto& point = world->CreateObject("nozzle");
  point.GetTransform().SetPosition({3, 1, 0});
  auto& launcher = ExactLauncher();
  launcher.launchParticlePrefab = &effectTemplate;
  launcher.particleSpawnPoint = &point;
  launcher.particleDuration = 1;
  Body({0, 0, 0});
  Steps(2);
  auto effects = world->FindAll<platform::ParticleSystem>();
  ASSERT_EQ(effects.size(), 1u) << "the inactive template is not found, its instance is";
  EXPECT_EQ(effects[0]->GetTransform().Position(), Vec3(3, 1, 0));
  EXPECT_TRUE(effects[0]->IsPlaying());
  // 70 frames are about 1.09 s, just past the effect's duration of 1 s, so the instance must be
  // gone.
  Steps(70);
  EXPECT_TRUE(world->FindAll<platform::ParticleSystem>().empty());
}

}  // namespace
}  // namespace propstest
