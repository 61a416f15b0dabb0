/*
 * Shows one gift on a slot and later gives it back to the manager. The slot object's own active
 * flag doubles as its busy mark: ActivateWithGift sets it, RecycleGift clears it, and the manager
 * reuses slots that are inactive.
 */
#include "playspace/props/FactoryGiftSpawner.h"

#include "platform/base/Random.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "playspace/props/FactoryGiftSpawnerManager.h"

void FactoryGiftSpawner::Register() {
  platform::ComponentRegistry::Instance()
      .Register<FactoryGiftSpawner>("FactoryGiftSpawner")
      .Field("giftRoot", &FactoryGiftSpawner::giftRoot)
      .Field("giftSpawnerManager", &FactoryGiftSpawner::giftSpawnerManager)
      .Field("gift", &FactoryGiftSpawner::gift)
      .Method("RecycleGift", &FactoryGiftSpawner::RecycleGift);
}

void FactoryGiftSpawner::Initialize(FactoryGiftSpawnerManager& manager) {
  giftSpawnerManager = &manager;
  Object().GetTransform().SetLocalPosition({0, 0, 0});
}

void FactoryGiftSpawner::ActivateWithGift(platform::SceneObject& newGift) {
  gift = &newGift;
  platform::SceneObject* root = giftRoot.Get() ? giftRoot.Get() : &Object();
  newGift.SetParent(root, false);
  // Set after the parent change because the position is relative to the new parent.
  newGift.GetTransform().SetLocalPosition({0, 0, 0});
  const int yaw = platform::Random::Shared().Range(0, 360);
  newGift.GetTransform().SetLocalEulerAngles({0, static_cast<float>(yaw), 0});
  newGift.SetActive(true);
  Object().SetActive(true);
}

void FactoryGiftSpawner::RecycleGift() {
  // Comes before the gift check so that a slot whose gift no longer exists still becomes free for
  // reuse.
  Object().SetActive(false);
  platform::SceneObject* shown = gift.Get();
  if (!shown) return;
  shown->SetActive(false);
  if (FactoryGiftSpawnerManager* manager = giftSpawnerManager.Get()) manager->RecycleGift(*shown);
}
