#pragma once

#include <cstdint>

#include "platform/base/Math.h"
#include "platform/scene/Component.h"

namespace platform {

namespace physics_detail {
struct BodyEntry;
class Simulation;
}  // namespace physics_detail

enum class ForceMode {
  Force,           // newtons, over the next step
  Impulse,         // newton-seconds, at once
  VelocityChange,  // metres per second, at once, whatever the mass
  Acceleration,    // metres per second squared, over the next step, whatever the mass
};

enum class CollisionDetectionMode {
  Discrete,
  Continuous,             // swept-sphere sweeps against everything while moving fast
  ContinuousSpeculative,  // the same sweeps: the nearest Bullet offers
};

// Axes a body may not move along or turn about.
enum class RigidBodyConstraints : std::uint32_t {
  None = 0,
  FreezePositionX = 1u << 1,
  FreezePositionY = 1u << 2,
  FreezePositionZ = 1u << 3,
  FreezeRotationX = 1u << 4,
  FreezeRotationY = 1u << 5,
  FreezeRotationZ = 1u << 6,
  FreezePosition = (1u << 1) | (1u << 2) | (1u << 3),
  FreezeRotation = (1u << 4) | (1u << 5) | (1u << 6),
  FreezeAll = FreezePosition | FreezeRotation,
};
constexpr RigidBodyConstraints operator|(RigidBodyConstraints a, RigidBodyConstraints b) {
  return static_cast<RigidBodyConstraints>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}
constexpr RigidBodyConstraints operator&(RigidBodyConstraints a, RigidBodyConstraints b) {
  return static_cast<RigidBodyConstraints>(static_cast<std::uint32_t>(a) & static_cast<std::uint32_t>(b));
}
constexpr bool HasFlag(RigidBodyConstraints set, RigidBodyConstraints flag) {
  return (static_cast<std::uint32_t>(set) & static_cast<std::uint32_t>(flag)) != 0;
}

// A simulated body. Its solid colliders are those on its object and on descendants that have no
// nearer body. It takes part while enabled and active.
//
// Pose and transform: a dynamic body writes its pose to its object's transform after every
// step. A transform written by code moves the body there at the next step (or SyncTransforms)
// as a teleport: its trigger overlaps are dropped without exit and found again, as enters, at
// the new place. A kinematic body follows its transform as a move: it pushes dynamic bodies and
// gets exit and enter as it leaves and reaches triggers.
//
// Angular velocities are in radians per second, about world axes.
class RigidBody : public Component {
  QV_COMPONENT(RigidBody)
 public:
  static void Register();

  RigidBody() = default;
  RigidBody(const RigidBody&) = default;
  ~RigidBody() override;

  // Kilograms, at least 1e-7.
  float Mass() const { return mass_ > 1e-7f ? mass_ : 1e-7f; }
  void SetMass(float mass);
  bool IsKinematic() const { return isKinematic_; }
  // Switching to kinematic drops the velocities; switching back starts at rest.
  void SetKinematic(bool kinematic);
  bool UseGravity() const { return useGravity_; }
  void SetUseGravity(bool on);
  // Velocity per second of linear damping: each step scales the velocity by 1 / (1 + drag·dt).
  float Drag() const { return drag_; }
  void SetDrag(float drag);
  float AngularDrag() const { return angularDrag_; }
  void SetAngularDrag(float drag);
  RigidBodyConstraints Constraints() const { return constraints_; }
  void SetConstraints(RigidBodyConstraints c);
  CollisionDetectionMode GetCollisionDetectionMode() const { return detection_; }
  void SetCollisionDetectionMode(CollisionDetectionMode mode);

  // World velocities. Writes wake the body; a kinematic body ignores them, frozen axes stay 0.
  Vec3 Velocity() const;
  void SetVelocity(Vec3 v);
  Vec3 AngularVelocity() const;
  void SetAngularVelocity(Vec3 radiansPerSecond);

  // Ignored by kinematic bodies. Continuous modes apply to the next step only.
  void AddForce(Vec3 force, ForceMode mode = ForceMode::Force);
  void AddTorque(Vec3 torque, ForceMode mode = ForceMode::Force);

  // Moves the body to the pose before the next step (or query), as a move, not a teleport: its
  // trigger overlaps carry on, and a kinematic body pushes dynamic ones aside on the way.
  void MovePosition(Vec3 position);
  void MoveRotation(Quat rotation);
  // Puts the body (and its object) at the pose at once, keeping its velocities. Its trigger
  // overlaps are dropped without exit; the next step reports enters at the new place.
  void Teleport(Vec3 position, Quat rotation);
  void Teleport(Vec3 position);

  bool IsSleeping() const;
  void WakeUp();

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class physics_detail::Simulation;

  void Leave();
  void Apply();  // pushes the settings to the simulated body, when there is one

  // Settings (serialised).
  float mass_ = 1.0f;
  float drag_ = 0.0f;
  float angularDrag_ = 0.05f;
  bool useGravity_ = true;
  bool isKinematic_ = false;
  RigidBodyConstraints constraints_ = RigidBodyConstraints::None;
  CollisionDetectionMode detection_ = CollisionDetectionMode::Discrete;

  // Run-time state: kept here while the body is not simulated, so a body switched off and on
  // again goes on where it was.
  Transient<Vec3> velocity_;
  Transient<Vec3> angularVelocity_;
  Transient<physics_detail::BodyEntry*> entry_;  // set while registered with a physics world
};

}  // namespace platform
