/*
 * Throws bodies that enter the trigger. OnTriggerEnter filters by active flag, layer and cooldown;
 * Launch then varies direction and strength, applies them, records the time and creates the
 * effect. The recorded times are what LastLaunchTime looks up and CooldownAllows judges by. The
 * base direction is normalized once in OnStart, so a later change to launchDirection has no effect
 * on launches by itself.
 */
#include "playspace/props/SpringLauncher.h"

#include "platform/base/Random.h"
#include "platform/base/Time.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsFields.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"

namespace Quorvel::Engine {

void SpringLauncher::Register() {
  platform::ComponentRegistry::Instance()
      .Register<SpringLauncher>("SpringLauncher")
      .Field("launchForce", &SpringLauncher::launchForce)
      .Field("launchDirection", &SpringLauncher::launchDirection)
      .Field("isActive", &SpringLauncher::isActive)
      .Field("angleVariation", &SpringLauncher::angleVariation)
      .Field("forceVariation", &SpringLauncher::forceVariation)
      .Field("randomizeDirection", &SpringLauncher::randomizeDirection)
      .Field("addAngularVelocity", &SpringLauncher::addAngularVelocity)
      .Field("angularVelocityStrength", &SpringLauncher::angularVelocityStrength)
      .Field("angularVelocityDirection", &SpringLauncher::angularVelocityDirection)
      .Field("angularVariation", &SpringLauncher::angularVariation)
      .Field("useForceInsteadOfVelocity", &SpringLauncher::useForceInsteadOfVelocity)
      .Field("affectedLayers", &SpringLauncher::affectedLayers)
      .Field("cooldownTime", &SpringLauncher::cooldownTime)
      .Field("launchParticlePrefab", &SpringLauncher::launchParticlePrefab)
      .Field("particleSpawnPoint", &SpringLauncher::particleSpawnPoint)
      .Field("destroyParticleAfterDuration", &SpringLauncher::destroyParticleAfterDuration)
      .Field("particleDuration", &SpringLauncher::particleDuration)
      .Field("showDebugGizmos", &SpringLauncher::showDebugGizmos)
      .Field("gizmoColor", &SpringLauncher::gizmoColor)
      .Field("trajectoryPreviewPoints", &SpringLauncher::trajectoryPreviewPoints);
}

void SpringLauncher::OnStart() { currentDirection = platform::NormalizeSafe(launchDirection); }

double SpringLauncher::LastLaunchTime(const platform::RigidBody& body) const {
  auto it = lastLaunchTime->find(&body);
  return it == lastLaunchTime->end() || it->second.body.Get() != &body ? -1.0 : it->second.time;
}

bool SpringLauncher::CooldownAllows(const platform::RigidBody& body) const {
  // Without a cooldown the recorded time does not matter, so the lookup is skipped.
  if (cooldownTime <= 0) return true;
  const double last = LastLaunchTime(body);
  // A negative time means no launch on record. With a cooldown of 0.1, a body launched at 5.0 is
  // refused at 5.05 and accepted at 5.2.
  return last < 0 || platform::Time::GameTime() - last >= cooldownTime;
}

void SpringLauncher::OnTriggerEnter(platform::Collider& other) {
  if (!isActive || !IsLayerAffected(other.Object().Layer())) return;
  platform::RigidBody* body = other.Object().GetComponent<platform::RigidBody>();
  if (body && CooldownAllows(*body)) Launch(*body);
}

void SpringLauncher::Launch(platform::RigidBody& body) {
  auto& random = platform::Random::Shared();
  platform::Vec3 dir = currentDirection;
  if (randomizeDirection && angleVariation > 0) {
    const float x = random.Range(-angleVariation, angleVariation);
    const float y = random.Range(-angleVariation, angleVariation);
    const float z = random.Range(-angleVariation, angleVariation);
    // A rotation keeps the vector's length, so the spread alters where the body goes but not how
    // hard it is thrown.
    dir = platform::Euler(x, y, z) * dir;
  }
  float force = launchForce;
  // Scales around the base value: force 10 with variation 0.2 ends up between 8 and 12.
  if (forceVariation > 0) force *= 1 + random.Range(-forceVariation, forceVariation);
  // Leaves before the time is recorded, so a kinematic body starts no cooldown and shows no
  // effect.
  if (body.IsKinematic()) return;

  // An impulse adds to the motion the body already has and moves heavy bodies less; setting the
  // velocity replaces that motion and ignores mass.
  if (useForceInsteadOfVelocity)
    body.AddForce(dir * force, platform::ForceMode::Impulse);
  else
    body.SetVelocity(dir * force);

  if (addAngularVelocity) {
    platform::Vec3 spin = platform::NormalizeSafe(angularVelocityDirection) * angularVelocityStrength;
    // Each axis is scaled by its own factor, so an axis at zero stays at zero. Direction (0, 0, 1)
    // with strength 5 and variation 0.5 spins about z alone, between 2.5 and 7.5.
    if (angularVariation > 0)
      for (int i = 0; i < 3; ++i) spin[i] *= 1 + random.Range(-angularVariation, angularVariation);
    body.SetAngularVelocity(spin);
  }
  (*lastLaunchTime)[&body] = Launched{platform::Ref<platform::RigidBody>(&body), platform::Time::GameTime()};
  MakeLaunchEffect();
}

void SpringLauncher::MakeLaunchEffect() {
  platform::SceneObject* effectTemplate = launchParticlePrefab.Get();
  platform::World* world = GetWorld();
  if (!effectTemplate || !world) return;
  const platform::SceneObject* at = particleSpawnPoint.Get();
  // The effect starts from this pose as it is at the moment of launch.
  const platform::Transform& pose = at ? at->GetTransform() : Object().GetTransform();
  platform::SceneObject& effect = world->Instantiate(*effectTemplate, pose.Position(), pose.Rotation());
  // The template is an inactive object, so the copy is switched on before its particles are
  // played.
  effect.SetActive(true);
  if (auto* particles = effect.GetComponent<platform::ParticleSystem>()) particles->Play();
  // No handle to the effect is kept, so with the flag off this class never removes it.
  if (destroyParticleAfterDuration) world->Destroy(&effect, particleDuration);
}

}  // namespace Quorvel::Engine
