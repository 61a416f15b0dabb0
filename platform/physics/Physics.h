#pragma once

#include <limits>
#include <optional>
#include <vector>

#include "platform/physics/Layers.h"
#include "platform/physics/RaycastHit.h"

namespace platform {

// Physics queries and settings of the current world (World::Current()); see PhysicsWorld for
// what a query sees. Without a current world queries find nothing and the gravity reads as its
// default.
class Physics {
 public:
  static constexpr Vec3 kDefaultGravity{0.0f, -9.81f, 0.0f};

  static std::optional<RaycastHit> Raycast(const Ray& ray, float maxDistance = std::numeric_limits<float>::infinity(),
                                           LayerMask mask = kDefaultRaycastLayers,
                                           QueryTriggers triggers = QueryTriggers::Collide);
  static std::vector<RaycastHit> RaycastAll(const Ray& ray,
                                            float maxDistance = std::numeric_limits<float>::infinity(),
                                            LayerMask mask = kDefaultRaycastLayers,
                                            QueryTriggers triggers = QueryTriggers::Collide);
  // Transform writes since the last step become visible to queries and overlap tests now.
  static void SyncTransforms();
  static Vec3 Gravity();
  static void SetGravity(Vec3 gravity);
};

}  // namespace platform
