#pragma once

#include <vector>

#include "platform/base/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

class FactoryGiftSpawner;

// A pool of decorative gifts shown one at a time on spawner slots at random intervals. The
// schedule runs from game time 0, so a manager that starts later catches up on consecutive
// frames, as many as its pool holds.
class FactoryGiftSpawnerManager : public platform::Component {
  QV_COMPONENT(FactoryGiftSpawnerManager)
 public:
  FactoryGiftSpawnerManager() = default;
  FactoryGiftSpawnerManager(const FactoryGiftSpawnerManager&) = default;
  static void Register();

  platform::Ref<platform::SceneObject> giftSpawner;   // slot template: an inactive object carrying a FactoryGiftSpawner
  platform::Ref<platform::SceneObject> giftPoolRoot;  // its children are the idle gifts
  platform::Vec2 yieldTime{2, 4};                     // shortest and longest interval, seconds

  // Puts the gift back under the pool root.
  void RecycleGift(platform::SceneObject& gift);

  const std::vector<platform::Ref<FactoryGiftSpawner>>& GiftSpawners() const { return *giftSpawners; }
  double NextSpawnTime() const { return nextSpawnTime; }

  void OnUpdate() override;

 private:
  void SpawnGift();
  FactoryGiftSpawner* FreeSlot();

  platform::Transient<std::vector<platform::Ref<FactoryGiftSpawner>>> giftSpawners;
  double nextSpawnTime = 0;
};
