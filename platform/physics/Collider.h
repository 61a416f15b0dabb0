#pragma once

#include "platform/base/Math.h"
#include "platform/render/Bounds.h"
#include "platform/scene/Component.h"

namespace platform {

class RigidBody;
class PhysicsWorld;
namespace physics_detail {
struct ColliderEntry;
class Simulation;
}  // namespace physics_detail

// A collider's shape in its object's local space, before the object's scale is applied.
struct ColliderShape {
  enum class Kind { Box, Sphere, Capsule };
  Kind kind = Kind::Box;
  Vec3 center{0, 0, 0};
  Vec3 size{1, 1, 1};   // box: full edge lengths
  float radius = 0.5f;  // sphere and capsule
  float height = 2.0f;  // capsule: tip to tip, caps included
  int axis = 1;         // capsule: 0 = x, 1 = y, 2 = z
};

// Base of the collider components. A collider takes part in physics while it is enabled and its
// object is active. Switching it off, deactivating or destroying its object (from the destroy
// request on) drops it and its overlaps at once, without exit notifications; one switched on,
// activated or made inside a trigger enters it at the next step. Shape fields may be changed at
// any time and take effect at the next step (or SyncTransforms); the trigger flag filters
// queries at once.
//
// Solid colliders on an object with a rigid body, or below one, move with that body. Trigger
// colliders never push anything; they report enter and exit for pairs that involve at least one
// rigid body, kinematic ones included. Solid pairs with a body on at least one side report
// collision enter once per new contact.
class Collider : public Component {
 public:
  ~Collider() override;

  // The fields every collider has; each collider's Register inherits them.
  static void BindFields(ComponentTypeBuilder<Collider>& type);

  bool IsTrigger() const { return isTrigger_; }
  void SetTrigger(bool trigger) { isTrigger_ = trigger; }

  // World axis-aligned box around the shape, from the current transform; also answers while
  // the collider is switched off.
  platform::Bounds Bounds() const;
  // The rigid body on this object or its nearest ancestor, or null.
  RigidBody* AttachedBody() const;
  // The shape as the physics world builds it.
  virtual ColliderShape Shape() const = 0;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 protected:
  Collider() = default;
  Collider(const Collider&) = default;

 private:
  friend class physics_detail::Simulation;

  void Leave();

  bool isTrigger_ = false;
  Transient<physics_detail::ColliderEntry*> entry_;  // set while registered with a physics world
};

}  // namespace platform
