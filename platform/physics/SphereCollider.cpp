/*
 * Hands the centre and radius on unscaled as a sphere shape, and registers both fields by name
 * with the component registry, as a kind of Collider.
 */
#include "platform/physics/SphereCollider.h"

#include "platform/scene/ComponentRegistry.h"

namespace platform {

ColliderShape SphereCollider::Shape() const {
  ColliderShape s;
  s.kind = ColliderShape::Kind::Sphere;
  s.center = center;
  s.radius = radius;
  return s;
}

void SphereCollider::Register() {
  ComponentRegistry::Instance()
      .Register<SphereCollider>("SphereCollider")
      .Inherit<Collider>()
      .Field("center", &SphereCollider::center)
      .Field("radius", &SphereCollider::radius);
}

}  // namespace platform
