/*
 * Moves gifts between the pool root and the slots on a timer. OnUpdate decides when, SpawnGift
 * draws a random child of the root, and FreeSlot supplies an inactive slot or makes one. Parentage
 * is the bookkeeping: activating a slot takes the gift from under the root, so it cannot be drawn
 * again until RecycleGift reattaches it.
 */
#include "playspace/props/FactoryGiftSpawnerManager.h"

#include "platform/base/Random.h"
#include "platform/base/Time.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "playspace/props/FactoryGiftSpawner.h"

void FactoryGiftSpawnerManager::Register() {
  platform::ComponentRegistry::Instance()
      .Register<FactoryGiftSpawnerManager>("FactoryGiftSpawnerManager")
      .Field("giftSpawner", &FactoryGiftSpawnerManager::giftSpawner)
      .Field("giftPoolRoot", &FactoryGiftSpawnerManager::giftPoolRoot)
      .Field("yieldTime", &FactoryGiftSpawnerManager::yieldTime);
}

void FactoryGiftSpawnerManager::OnUpdate() {
  if (platform::Time::GameTime() < nextSpawnTime) return;
  // Advances from the due time, not from now, and does so even if SpawnGift then finds no gift or
  // slot, so a missed spawn is not retried.
  nextSpawnTime += platform::Random::Shared().Range(yieldTime.x, yieldTime.y);
  SpawnGift();
}

void FactoryGiftSpawnerManager::SpawnGift() {
  platform::SceneObject* pool = giftPoolRoot.Get();
  if (!pool || pool->ChildCount() == 0) return;
  const int pick = platform::Random::Shared().Range(0, static_cast<int>(pool->ChildCount()));
  platform::SceneObject* gift = pool->Child(static_cast<std::size_t>(pick));
  if (!gift) return;
  if (FactoryGiftSpawner* slot = FreeSlot()) slot->ActivateWithGift(*gift);
}

FactoryGiftSpawner* FactoryGiftSpawnerManager::FreeSlot() {
  for (const auto& slot : *giftSpawners)
    if (FactoryGiftSpawner* s = slot.Get(); s && !s->Object().ActiveSelf()) return s;
  // Reached only when no known slot is free, so the list grows with the number of gifts shown at
  // once.
  platform::SceneObject* slotTemplate = giftSpawner.Get();
  platform::World* world = GetWorld();
  if (!slotTemplate || !world) return nullptr;
  platform::SceneObject& made = world->Instantiate(*slotTemplate, &Object());
  auto* slot = made.GetComponent<FactoryGiftSpawner>();
  // A template without the component yields a useless copy; destroying it keeps copies from piling
  // up under the manager.
  if (!slot) {
    world->Destroy(&made);
    return nullptr;
  }
  slot->Initialize(*this);
  giftSpawners->emplace_back(slot);
  return slot;
}

void FactoryGiftSpawnerManager::RecycleGift(platform::SceneObject& gift) {
  if (platform::SceneObject* pool = giftPoolRoot.Get()) gift.SetParent(pool, false);
}
