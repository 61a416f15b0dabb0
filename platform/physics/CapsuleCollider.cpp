#include "platform/physics/CapsuleCollider.h"

namespace platform {

ColliderShape CapsuleCollider::Shape() const {
  ColliderShape s;
  s.kind = ColliderShape::Kind::Capsule;
  s.center = center;
  s.radius = radius;
  s.height = height;
  s.axis = static_cast<int>(direction);
  if (s.axis < 0 || s.axis > 2) s.axis = 1;
  return s;
}

}  // namespace platform
