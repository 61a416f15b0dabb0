#pragma once

#include "platform/physics/Collider.h"

namespace platform {

// A box around `center`, `size` in the object's local units; the object's scale scales it.
class BoxCollider : public Collider {
  QV_COMPONENT(BoxCollider)
 public:
  static void Register();

  Vec3 center{0, 0, 0};
  Vec3 size{1, 1, 1};

  ColliderShape Shape() const override;
};

}  // namespace platform
