#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "platform/base/Math.h"
#include "platform/physics/Layers.h"
#include "platform/physics/RaycastHit.h"
#include "platform/scene/World.h"

namespace platform {

namespace physics_detail {
class Simulation;
}

// The physics of one world, on Bullet. In the physics phase of every frame it adds the frame's
// scaled game time to what is left over and runs as many fixed steps of kFixedStep as fit; each
// step is followed by its trigger exits, trigger enters and collision enters, in that order.
// Pairs are told in the creation order of their objects; within a pair the trigger's side hears
// first (else the older object's), and each side is told on the collider's object and, when the
// collider belongs to a body on another object, on the body's object too. Trigger pairs need a
// rigid body on at least one side, kinematic ones included.
//
// Every step first brings the physics poses and shapes up to date with the scene (see RigidBody
// for how bodies treat transform writes). Queries see the scene as of the last step or
// SyncTransforms(): transform writes and shape edits since then need a SyncTransforms() to be
// seen. Colliders and bodies that came or went since then are synced in before a query, so ray
// casts work before the first step; colliders switched off or asked to be destroyed are never
// hit.
class PhysicsWorld : public FrameService {
 public:
  static constexpr double kFixedStep = 0.02;
  // A frame may run at most this many steps; time beyond them is dropped, so a stall does not
  // snowball into ever longer frames.
  static constexpr int kMaxStepsPerFrame = 50;

  explicit PhysicsWorld(World& world);
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  void OnPhase(FramePhase phase, World& world) override;

  // One fixed step now, with its notifications (tools and benchmarks; the frame does this).
  void FixedStep();
  // Brings the physics poses and shapes up to date with the scene at once: transform writes
  // since the last step become visible to queries and count as done before the next step.
  void SyncTransforms();

  // The nearest collider the ray crosses within maxDistance (infinite: unlimited).
  std::optional<RaycastHit> Raycast(const Ray& ray, float maxDistance = std::numeric_limits<float>::infinity(),
                                    LayerMask mask = kDefaultRaycastLayers,
                                    QueryTriggers triggers = QueryTriggers::Collide);
  // Every collider the ray crosses, once each, in no particular order.
  std::vector<RaycastHit> RaycastAll(const Ray& ray, float maxDistance = std::numeric_limits<float>::infinity(),
                                     LayerMask mask = kDefaultRaycastLayers,
                                     QueryTriggers triggers = QueryTriggers::Collide);

  Vec3 Gravity() const;
  void SetGravity(Vec3 gravity);

  // Steps run since the world was made, and game time waiting for the next step.
  std::uint64_t StepCount() const;
  double PendingTime() const;

  physics_detail::Simulation& Internal() { return *sim_; }

 private:
  std::unique_ptr<physics_detail::Simulation> sim_;
  double pending_ = 0;
};

}  // namespace platform
