/*
 * Puts a scene component in front of a Bullet rigid body. Enabling registers the component with
 * its world's simulation, and while entry_ is set, velocity calls go straight to the Bullet body
 * and forces gather in the entry for a later step. Without an entry, the velocity setters use the
 * stored fields and moves write the transform directly. Settings are kept in the component either
 * way, and Apply hands them on when an entry exists.
 */
#include "platform/physics/RigidBody.h"

#include <algorithm>

#include "platform/physics/PhysicsFields.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"

namespace platform {
namespace {

btVector3 ToBt(Vec3 v) { return btVector3(v.x, v.y, v.z); }
Vec3 ToVec(const btVector3& v) { return Vec3(v.x(), v.y(), v.z()); }

// One factor per axis, 0 when frozen and 1 when free, so multiplying cancels frozen motion:
// FreezePositionY gives (1, 0, 1), which turns (3, 4, 5) into (3, 0, 5).
Vec3 LinearFactor(RigidBodyConstraints c) {
  return Vec3(HasFlag(c, RigidBodyConstraints::FreezePositionX) ? 0 : 1,
              HasFlag(c, RigidBodyConstraints::FreezePositionY) ? 0 : 1,
              HasFlag(c, RigidBodyConstraints::FreezePositionZ) ? 0 : 1);
}
Vec3 AngularFactor(RigidBodyConstraints c) {
  return Vec3(HasFlag(c, RigidBodyConstraints::FreezeRotationX) ? 0 : 1,
              HasFlag(c, RigidBodyConstraints::FreezeRotationY) ? 0 : 1,
              HasFlag(c, RigidBodyConstraints::FreezeRotationZ) ? 0 : 1);
}

}  // namespace

RigidBody::~RigidBody() { Leave(); }

void RigidBody::OnEnable() {
  if (World* w = GetWorld()) w->Service<PhysicsWorld>().Internal().AddBody(*this);
}
void RigidBody::OnDisable() { Leave(); }
void RigidBody::OnDestroy() { Leave(); }

// Disabling, destruction and the destructor all end here, so one body can pass through more than
// once; with no entry there is nothing to remove.
void RigidBody::Leave() {
  if (physics_detail::BodyEntry* e = entry_.value) e->sim->RemoveBody(*this);
}

void RigidBody::Apply() {
  if (physics_detail::BodyEntry* e = entry_.value) e->sim->ApplySettings(*e);
}

void RigidBody::SetMass(float mass) {
  // The floor keeps the mass above zero because AddForce divides impulses by it.
  mass_ = std::max(mass, 1e-7f);
  Apply();
}

void RigidBody::SetKinematic(bool kinematic) {
  // Setting the same value again must not wipe the stored velocities.
  if (isKinematic_ == kinematic) return;
  isKinematic_ = kinematic;
  *velocity_ = Vec3(0);
  *angularVelocity_ = Vec3(0);
  Apply();
}

void RigidBody::SetUseGravity(bool on) {
  useGravity_ = on;
  Apply();
}

void RigidBody::SetDrag(float drag) {
  drag_ = std::max(drag, 0.0f);
  Apply();
}

void RigidBody::SetAngularDrag(float drag) {
  angularDrag_ = std::max(drag, 0.0f);
  Apply();
}

void RigidBody::SetConstraints(RigidBodyConstraints c) {
  // Drops bits that name no axis: a raw value of 3 becomes 2, FreezePositionX alone.
  constraints_ = c & RigidBodyConstraints::FreezeAll;
  *velocity_ *= LinearFactor(constraints_);
  *angularVelocity_ *= AngularFactor(constraints_);
  Apply();
}

void RigidBody::SetCollisionDetectionMode(CollisionDetectionMode mode) {
  detection_ = mode;
  Apply();
}

Vec3 RigidBody::Velocity() const {
  if (auto* e = entry_.value) return ToVec(e->rb->getLinearVelocity());
  return *velocity_;
}

void RigidBody::SetVelocity(Vec3 v) {
  if (isKinematic_ || IsNaN(v)) return;
  v *= LinearFactor(constraints_);
  if (auto* e = entry_.value) {
    e->rb->setLinearVelocity(ToBt(v));
    // Bullet does not wake a sleeping body when its velocity is set, so without this the new
    // velocity would have no effect until something else woke it.
    e->rb->activate(true);
  } else {
    *velocity_ = v;
  }
}

Vec3 RigidBody::AngularVelocity() const {
  if (auto* e = entry_.value) return ToVec(e->rb->getAngularVelocity());
  return *angularVelocity_;
}

void RigidBody::SetAngularVelocity(Vec3 w) {
  if (isKinematic_ || IsNaN(w)) return;
  w *= AngularFactor(constraints_);
  if (auto* e = entry_.value) {
    e->rb->setAngularVelocity(ToBt(w));
    e->rb->activate(true);
  } else {
    *angularVelocity_ = w;
  }
}

void RigidBody::AddForce(Vec3 f, ForceMode mode) {
  if (isKinematic_ || IsNaN(f)) return;
  switch (mode) {
    case ForceMode::Force:
    case ForceMode::Acceleration:
      if (auto* e = entry_.value) {
        // The entry collects newtons, so an acceleration is scaled by mass first: 3 on a 2 kg body
        // adds 6. Calls add up, and without an entry the force is dropped.
        e->force += mode == ForceMode::Force ? f : f * Mass();
        e->rb->activate(true);
      }
      break;
    // An impulse of 10 on 2 kg adds 5 metres per second. Going through SetVelocity applies the
    // frozen axes and also works while the body is unregistered.
    case ForceMode::Impulse: SetVelocity(Velocity() + f / Mass()); break;
    case ForceMode::VelocityChange: SetVelocity(Velocity() + f); break;
  }
}

void RigidBody::AddTorque(Vec3 t, ForceMode mode) {
  if (isKinematic_ || IsNaN(t)) return;
  auto* e = entry_.value;
  switch (mode) {
    case ForceMode::Force:
      if (e) {
        e->torque += t;
        e->rb->activate(true);
      }
      break;
    case ForceMode::Acceleration:
      // Angular acceleration: torque through the world inertia tensor.
      if (e) {
        // Bullet keeps the inverse tensor, so it is inverted back to turn acceleration into
        // torque: an inverse diagonal of 0.5 makes 3 into 6. A zero determinant has no inverse,
        // and then no torque is added.
        const btMatrix3x3& inv = e->rb->getInvInertiaTensorWorld();
        if (inv.determinant() != 0) e->torque += ToVec(inv.inverse() * ToBt(t));
        e->rb->activate(true);
      }
      break;
    // Needs the inertia held by the Bullet body, so unlike a linear impulse it does nothing
    // without an entry.
    case ForceMode::Impulse:
      if (e) {
        e->rb->applyTorqueImpulse(ToBt(t));
        e->rb->activate(true);
      }
      break;
    case ForceMode::VelocityChange: SetAngularVelocity(AngularVelocity() + t); break;
  }
}

void RigidBody::MovePosition(Vec3 position) {
  if (IsNaN(position)) return;
  if (auto* e = entry_.value) {
    // Only the target is noted here and the transform stays as it is; a second call before it is
    // used replaces the first.
    e->movePosition = position;
    e->sim->MarkDirty();
  } else
    GetTransform().SetPosition(position);
}

void RigidBody::MoveRotation(Quat rotation) {
  if (auto* e = entry_.value) {
    e->moveRotation = rotation;
    e->sim->MarkDirty();
  } else
    GetTransform().SetRotation(rotation);
}

void RigidBody::Teleport(Vec3 position, Quat rotation) {
  if (IsNaN(position)) return;
  GetTransform().SetPosition(position);
  GetTransform().SetRotation(rotation);
  // The transform is written first because this call passes no pose, only the entry.
  if (auto* e = entry_.value) e->sim->TeleportBody(*e);
}

void RigidBody::Teleport(Vec3 position) { Teleport(position, GetTransform().Rotation()); }

bool RigidBody::IsSleeping() const {
  auto* e = entry_.value;
  // Unregistered and kinematic bodies count as awake.
  return e && !e->kinematic && !e->rb->isActive();
}

void RigidBody::WakeUp() {
  if (auto* e = entry_.value; e && !e->kinematic) e->rb->activate(true);
}

void RigidBody::Register() {
  ComponentRegistry::RegisterEnum<CollisionDetectionMode>({{"Discrete", CollisionDetectionMode::Discrete},
                                                          {"Continuous", CollisionDetectionMode::Continuous},
                                                          {"ContinuousSpeculative",
                                                           CollisionDetectionMode::ContinuousSpeculative}});
  ComponentRegistry::Instance()
      .Register<RigidBody>("RigidBody")
      .Field("mass", &RigidBody::mass_)
      .Field("drag", &RigidBody::drag_)
      .Field("angularDrag", &RigidBody::angularDrag_)
      .Field("useGravity", &RigidBody::useGravity_)
      .Field("isKinematic", &RigidBody::isKinematic_)
      .Field("constraints", &RigidBody::constraints_)
      .Field("collisionDetectionMode", &RigidBody::detection_)
      .Method("WakeUp", &RigidBody::WakeUp);
}

}  // namespace platform
