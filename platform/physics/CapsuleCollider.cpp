/*
 * Builds the capsule's unscaled local shape from its fields and registers them, with names for the
 * three directions.
 */
#include "platform/physics/CapsuleCollider.h"

#include "platform/scene/ComponentRegistry.h"

namespace platform {

ColliderShape CapsuleCollider::Shape() const {
  ColliderShape s;
  s.kind = ColliderShape::Kind::Capsule;
  s.center = center;
  s.radius = radius;
  s.height = height;
  s.axis = static_cast<int>(direction);
  // The enum can hold a number outside 0 to 2 after a cast; such a value falls back to y, so axis
  // stays a valid vector index.
  if (s.axis < 0 || s.axis > 2) s.axis = 1;
  return s;
}

void CapsuleCollider::Register() {
  ComponentRegistry::RegisterEnum<CapsuleDirection>(
      {{"X", CapsuleDirection::X}, {"Y", CapsuleDirection::Y}, {"Z", CapsuleDirection::Z}});
  ComponentRegistry::Instance()
      .Register<CapsuleCollider>("CapsuleCollider")
      .Inherit<Collider>()
      .Field("center", &CapsuleCollider::center)
      .Field("radius", &CapsuleCollider::radius)
      .Field("height", &CapsuleCollider::height)
      .Field("direction", &CapsuleCollider::direction);
}

}  // namespace platform
