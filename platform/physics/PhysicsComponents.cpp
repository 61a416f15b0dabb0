/*
 * Registers the three collider types and the rigid body, one static Register call each, with no
 * state kept here.
 */
#include "platform/physics/PhysicsComponents.h"

#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/SphereCollider.h"

namespace platform {

void RegisterPhysicsComponents() {
  BoxCollider::Register();
  SphereCollider::Register();
  CapsuleCollider::Register();
  RigidBody::Register();
}

}  // namespace platform
