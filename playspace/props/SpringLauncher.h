#pragma once

#include <unordered_map>

#include "platform/base/Math.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/Layers.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace Quorvel::Engine {

// A trigger volume that throws every rigid body entering it, with random spread and spin, at
// most once per `cooldownTime` per body, and an optional launch effect. Scenery.
class SpringLauncher : public platform::Component {
  QV_COMPONENT(SpringLauncher)
 public:
  SpringLauncher() = default;
  SpringLauncher(const SpringLauncher&) = default;
  static void Register();

  float launchForce = 10;
  platform::Vec3 launchDirection{0, 1, 0};
  bool isActive = true;
  float angleVariation = 15;  // degrees per axis
  float forceVariation = 0.2f;  // fraction
  bool randomizeDirection = true;
  bool addAngularVelocity = true;
  float angularVelocityStrength = 5;
  platform::Vec3 angularVelocityDirection{0, 0, 1};
  float angularVariation = 0.5f;  // fraction per axis
  bool useForceInsteadOfVelocity = true;  // an impulse rather than a set velocity
  platform::LayerMask affectedLayers = platform::LayerMask::Everything();
  float cooldownTime = 0.1f;  // seconds between two launches of one body
  platform::Ref<platform::SceneObject> launchParticlePrefab;  // an inactive object of the scene used as a template
  platform::Ref<platform::SceneObject> particleSpawnPoint;  // the launcher itself when null
  bool destroyParticleAfterDuration = true;
  float particleDuration = 3;
  bool showDebugGizmos = true;
  platform::Color gizmoColor{1, 0, 0, 1};
  int trajectoryPreviewPoints = 20;

  void SetActive(bool active) { isActive = active; }
  bool IsLayerAffected(int layer) const { return affectedLayers.Contains(layer); }
  platform::Vec3 CurrentDirection() const { return currentDirection; }
  // Game time of the body's last launch; negative when it was never launched.
  double LastLaunchTime(const platform::RigidBody& body) const;

  void OnStart() override;
  void OnTriggerEnter(platform::Collider& other) override;

 private:
  bool CooldownAllows(const platform::RigidBody& body) const;
  void Launch(platform::RigidBody& body);
  void MakeLaunchEffect();

  struct Launched {
    platform::Ref<platform::RigidBody> body;  // reads null once the body is gone, so a new body at its address starts fresh
    double time = 0;
  };
  // Kept for the scene's life: a body is never forgotten while it exists.
  platform::Transient<std::unordered_map<const platform::RigidBody*, Launched>> lastLaunchTime;
  platform::Vec3 currentDirection{0, 0, 0};
};

}  // namespace Quorvel::Engine
