/*
 * Hands the box's center and size over as an unscaled local shape, and registers both fields along
 * with those inherited from the base collider.
 */
#include "platform/physics/BoxCollider.h"

#include "platform/scene/ComponentRegistry.h"

namespace platform {

ColliderShape BoxCollider::Shape() const {
  ColliderShape s;
  s.kind = ColliderShape::Kind::Box;
  s.center = center;
  s.size = size;
  return s;
}

void BoxCollider::Register() {
  ComponentRegistry::Instance()
      .Register<BoxCollider>("BoxCollider")
      .Inherit<Collider>()
      .Field("center", &BoxCollider::center)
      .Field("size", &BoxCollider::size);
}

}  // namespace platform
