#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

class FactoryGiftSpawnerManager;

// One slot of the gift pool: shows a gift until the gift's animation calls RecycleGift().
class FactoryGiftSpawner : public platform::Component {
  QV_COMPONENT(FactoryGiftSpawner)
 public:
  FactoryGiftSpawner() = default;
  FactoryGiftSpawner(const FactoryGiftSpawner&) = default;
  static void Register();

  platform::Ref<platform::SceneObject> giftRoot;  // the gift is attached here; the slot itself when null
  platform::Ref<FactoryGiftSpawnerManager> giftSpawnerManager;
  platform::Ref<platform::SceneObject> gift;

  void Initialize(FactoryGiftSpawnerManager& manager);
  // Attaches the gift at the root with a random whole-degree yaw and shows slot and gift.
  void ActivateWithGift(platform::SceneObject& newGift);
  // Hides slot and gift and hands the gift back to the pool.
  void RecycleGift();
};
