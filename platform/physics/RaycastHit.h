#pragma once

#include "platform/base/Math.h"

namespace platform {

class Collider;
class RigidBody;
class SceneObject;

// Whether a query sees trigger colliders.
enum class QueryTriggers { Ignore, Collide };

// One collider crossed by a ray. The pointers are valid until the end of the frame at most;
// keep a Ref<> to hold on to any of them.
struct RaycastHit {
  Collider* collider = nullptr;
  RigidBody* body = nullptr;      // the body the collider belongs to, or null
  SceneObject* object = nullptr;  // the collider's object
  Vec3 point{0, 0, 0};            // where the ray enters the collider, world space
  Vec3 normal{0, 0, 0};           // unit surface normal at the point
  float distance = 0;             // from the ray origin, along the normalised direction
};

}  // namespace platform
