#pragma once

#include "platform/physics/Collider.h"

namespace platform {

// A sphere around `center`; its radius scales with the largest axis of the object's scale.
class SphereCollider : public Collider {
  QV_COMPONENT(SphereCollider)
 public:
  static void Register();

  Vec3 center{0, 0, 0};
  float radius = 0.5f;

  ColliderShape Shape() const override;
};

}  // namespace platform
