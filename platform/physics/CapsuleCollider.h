#pragma once

#include "platform/physics/Collider.h"

namespace platform {

enum class CapsuleDirection { X = 0, Y = 1, Z = 2 };

// A capsule around `center` along one local axis. `height` runs tip to tip, caps included, so
// a height below 2 × radius gives a sphere. The height scales with the object's scale on that
// axis, the radius with the larger of the other two.
class CapsuleCollider : public Collider {
  QV_COMPONENT(CapsuleCollider)
 public:
  static void Register();

  Vec3 center{0, 0, 0};
  float radius = 0.5f;
  float height = 2.0f;
  CapsuleDirection direction = CapsuleDirection::Y;

  ColliderShape Shape() const override;
};

}  // namespace platform
