/*
 * Turns a collider entry into a respawn request. The entry callback finds the manipulative,
 * HandleOutOfBounds either waits in a routine or goes on at once, and both ways end in
 * RequestRespawn, which hands the object to the manager. The manager is cached at start and looked
 * up again when the cached reference is empty.
 */
#include "playspace/OutOfBoundsTrigger.h"

#include "platform/base/Log.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Collider.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "playspace/DraggableObject.h"
#include "playspace/OutOfBoundsManager.h"

void OutOfBoundsTrigger::OnStart() {
  platform::Collider* collider = Object().GetComponent<platform::Collider>();
  if (!collider) {
    platform::Log::Warning("OutOfBoundsTrigger on " + Object().Name() +
                           " found no collider; a box collider is added as the trigger volume.");
    // The added box goes through the trigger check below too, because a solid volume would block
    // objects and raise no trigger entry.
    collider = &Object().AddComponent<platform::BoxCollider>();
  }
  if (!collider->IsTrigger()) {
    platform::Log::Warning("OutOfBoundsTrigger on " + Object().Name() +
                           " has a solid collider; it is made a trigger.");
    collider->SetTrigger(true);
  }
  if (platform::World* world = GetWorld()) *_cachedManager = world->FindFirst<OutOfBoundsManager>();
}

void OutOfBoundsTrigger::OnTriggerEnter(platform::Collider& other) {
  // The collider may sit on a child part, so the search goes up the hierarchy; whatever has no
  // manipulative there is ignored.
  if (DraggableObject* manipulative = other.Object().GetComponentInParent<DraggableObject>())
    HandleOutOfBounds(manipulative);
}

void OutOfBoundsTrigger::HandleOutOfBounds(DraggableObject* draggableObject) {
  if (!draggableObject) return;
  // A delay of zero or below respawns within the same call, without a routine.
  if (respawnDelay > 0)
    StartRoutine(RespawnAfterDelay(draggableObject));
  else
    RequestRespawn(draggableObject);
}

// Takes a Ref because the object can be destroyed during the wait; Get() is then null and the
// request is dropped.
platform::Routine OutOfBoundsTrigger::RespawnAfterDelay(platform::Ref<DraggableObject> draggableObject) {
  co_await platform::WaitForSeconds(respawnDelay);
  if (DraggableObject* manipulative = draggableObject.Get()) RequestRespawn(manipulative);
}

void OutOfBoundsTrigger::RequestRespawn(DraggableObject* draggableObject) {
  if (!draggableObject) return;
  OutOfBoundsManager* manager = _cachedManager->Get();
  if (!manager) {
    if (platform::World* world = GetWorld()) manager = world->FindFirst<OutOfBoundsManager>();
    *_cachedManager = manager;
  }
  // Without a manager the object deals with its own return.
  if (manager)
    manager->HandleOutOfBounds(draggableObject);
  else
    draggableObject->HandleInvalidPlacement();
}

void OutOfBoundsTrigger::TestTrigger() {
  platform::World* world = GetWorld();
  if (DraggableObject* first = world ? world->FindFirst<DraggableObject>() : nullptr) HandleOutOfBounds(first);
}

void OutOfBoundsTrigger::Register() {
  platform::ComponentRegistry::Instance()
      .Register<OutOfBoundsTrigger>("OutOfBoundsTrigger")
      .Field("respawnDelay", &OutOfBoundsTrigger::respawnDelay)
      .Method("TestTrigger", &OutOfBoundsTrigger::TestTrigger);
}
