/*
 * Ties a collider to the physics world and works out its world bounds. OnEnable registers it;
 * disabling, destroying and destruction all go through Leave, which acts only while entry_ is set.
 * Bounds uses just the transform and Shape, so it needs no registration.
 */
#include "platform/physics/Collider.h"

#include <cmath>

#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"

namespace platform {

Collider::~Collider() { Leave(); }

void Collider::OnEnable() {
  if (World* w = GetWorld()) w->Service<PhysicsWorld>().Internal().AddCollider(*this);
}

void Collider::OnDisable() { Leave(); }
void Collider::OnDestroy() { Leave(); }

void Collider::Leave() {
  if (physics_detail::ColliderEntry* e = entry_.value) e->sim->RemoveCollider(*this);
}

RigidBody* Collider::AttachedBody() const { return Object().GetComponentInParent<RigidBody>(); }

platform::Bounds Collider::Bounds() const {
  const Transform& t = GetTransform();
  const Quat r = t.Rotation();
  const physics_detail::ScaledShape d = physics_detail::ScaleShape(Shape(), t.LossyScale());
  const Vec3 center = t.Position() + r * d.center;
  Vec3 half{0, 0, 0};
  switch (d.kind) {
    case ColliderShape::Kind::Box: {
      // Half extents of the rotated box along the world axes.
      const glm::mat3 m = glm::mat3_cast(r);
      // glm matrices are indexed column first, so m[j][i] is row i. Half extents (2, 1, 1) turned
      // 90 degrees about z give (1, 2, 1).
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) half[i] += std::abs(m[j][i]) * d.halfExtents[j];
      break;
    }
    case ColliderShape::Kind::Sphere: half = Vec3(d.radius); break;
    case ColliderShape::Kind::Capsule: {
      Vec3 axis{0, 0, 0};
      axis[d.axis] = d.halfLength;
      // Only the inner segment turns; the round caps add the radius equally on each axis.
      // Unrotated, halfLength 1 along y with radius 0.5 gives (0.5, 1.5, 0.5).
      half = glm::abs(r * axis) + Vec3(d.radius);
      break;
    }
  }
  return platform::Bounds(center, half * 2.0f);
}

void Collider::BindFields(ComponentTypeBuilder<Collider>& type) { type.Field("isTrigger", &Collider::isTrigger_); }

}  // namespace platform
