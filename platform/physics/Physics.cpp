/*
 * Forwards each static physics call to the PhysicsWorld service of the current World, which is
 * looked up anew on every call. With no current world, writes are dropped and reads return an
 * empty result or the default gravity.
 */
#include "platform/physics/Physics.h"

#include "platform/physics/PhysicsWorld.h"
#include "platform/scene/World.h"

namespace platform {
namespace {

// Service yields a reference, so null here means only that no world is current.
PhysicsWorld* Current() {
  World* w = World::Current();
  return w ? &w->Service<PhysicsWorld>() : nullptr;
}

}  // namespace

std::optional<RaycastHit> Physics::Raycast(const Ray& ray, float maxDistance, LayerMask mask, QueryTriggers triggers) {
  PhysicsWorld* p = Current();
  return p ? p->Raycast(ray, maxDistance, mask, triggers) : std::nullopt;
}

std::vector<RaycastHit> Physics::RaycastAll(const Ray& ray, float maxDistance, LayerMask mask,
                                            QueryTriggers triggers) {
  PhysicsWorld* p = Current();
  return p ? p->RaycastAll(ray, maxDistance, mask, triggers) : std::vector<RaycastHit>{};
}

void Physics::SyncTransforms() {
  if (PhysicsWorld* p = Current()) p->SyncTransforms();
}

Vec3 Physics::Gravity() {
  PhysicsWorld* p = Current();
  return p ? p->Gravity() : kDefaultGravity;
}

void Physics::SetGravity(Vec3 gravity) {
  if (PhysicsWorld* p = Current()) p->SetGravity(gravity);
}

}  // namespace platform
