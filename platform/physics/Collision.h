#pragma once

#include "platform/base/Math.h"

namespace platform {

class Collider;
class RigidBody;
class SceneObject;

// What a collision-enter notification tells one side about the other. The pointers are valid
// during the notification only; keep a Ref<> to hold on to any of them.
struct Collision {
  Collider* collider = nullptr;  // the other collider
  SceneObject* object = nullptr; // the other collider's object
  RigidBody* body = nullptr;     // the body the other collider belongs to, or null
  Vec3 point{0, 0, 0};           // a contact point in world space
  Vec3 normal{0, 1, 0};          // unit, pointing from the other collider towards this one
  // This side's velocity minus the other's, taken before the step that made the contact.
  Vec3 relativeVelocity{0, 0, 0};
};

}  // namespace platform
