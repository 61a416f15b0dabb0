#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

class DraggableObject;
class OutOfBoundsManager;

// A trigger volume around the play space: a manipulative that enters it comes back after
// respawnDelay, through the scene's out-of-bounds manager.
class OutOfBoundsTrigger : public platform::Component {
  QV_COMPONENT(OutOfBoundsTrigger)
 public:
  static void Register();

  OutOfBoundsTrigger() = default;
  OutOfBoundsTrigger(const OutOfBoundsTrigger&) = default;

  float respawnDelay = 0.5f;  // seconds of game time between leaving and coming back

  // Every entry starts its own wait.
  void HandleOutOfBounds(DraggableObject* draggableObject);
  void RequestRespawn(DraggableObject* draggableObject);
  // Development aid: handles the scene's first manipulative as if it had entered.
  void TestTrigger();

  void OnStart() override;
  void OnTriggerEnter(platform::Collider& other) override;

 private:
  platform::Routine RespawnAfterDelay(platform::Ref<DraggableObject> draggableObject);

  platform::Transient<platform::Ref<OutOfBoundsManager>> _cachedManager;
};
