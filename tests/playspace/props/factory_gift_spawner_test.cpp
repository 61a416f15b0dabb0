/*
 * Steps a gift spawner manager through time in a small world and checks when gifts appear, which
 * slot carries them and how they return. Each test gets its manager from one helper, which wires a
 * slot template and a pool. When a gift falls due, the manager moves it from the pool to the root
 * of a slot made from the template, and recycling moves it back. A frame lasts 1/64 s, which turns
 * the step counts into the times checked.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "platform/base/Time.h"
#include "playspace/props/FactoryGiftSpawner.h"
#include "playspace/props/FactoryGiftSpawnerManager.h"
#include "tests/support/WorldFixture.h"

namespace propstest {
namespace {

class FactoryGiftSpawnerTest : public testsupport::WorldFixture {
 protected:
  // A manager with a pool of `gifts` idle gifts and an inactive slot template.
  FactoryGiftSpawnerManager& Manager(int gifts) {
    auto& slotTemplate = world->CreateObject("slotTemplate");
    slotTemplate.AddComponent<FactoryGiftSpawner>().giftRoot = &slotTemplate.CreateChild("giftRoot");
    slotTemplate.SetActive(false);
    pool = &world->CreateObject("pool");
    for (int i = 0; i < gifts; ++i) pool->CreateChild(fmt::format("gift{}", i)).SetActive(false);
    auto& managerObject = world->CreateObject("gifts");
    // Off the origin, so a slot left at the default position would fail the position check.
    managerObject.GetTransform().SetPosition({5, 0, 0});
    auto& manager = managerObject.AddComponent<FactoryGiftSpawnerManager>();
    manager.giftSpawner = &slotTemplate;
    manager.giftPoolRoot = pool;
    return manager;
  }
  int ShownGifts(const FactoryGiftSpawnerManager& manager) const {
    int shown = 0;
    for (const auto& slot : manager.GiftSpawners())
      if (slot && slot->Object().ActiveSelf() && slot->gift && slot->gift->ActiveSelf()) ++shown;
    return shown;
  }
  platform::SceneObject* pool = nullptr;
};

TEST_F(FactoryGiftSpawnerTest, ShowsOneGiftAtEachIntervalOnASlotOfItsOwn) {
  auto& manager = Manager(4);
  manager.yieldTime = {2, 2};
  Step();
  ASSERT_EQ(manager.GiftSpawners().size(), 1u);
  const FactoryGiftSpawner& slot = *manager.GiftSpawners()[0];
  EXPECT_EQ(slot.Object().Parent(), &manager.Object());
  EXPECT_EQ(slot.Object().GetTransform().Position(), platform::Vec3(5, 0, 0));
  EXPECT_EQ(slot.giftSpawnerManager.Get(), &manager);
  ASSERT_TRUE(slot.gift);
  EXPECT_EQ(slot.gift->Parent(), slot.giftRoot.Get());
  EXPECT_EQ(slot.gift->GetTransform().LocalPosition(), platform::Vec3(0, 0, 0));
  // Showing a gift reparents it rather than copying it, so the pool of 4 is down to 3.
  EXPECT_EQ(pool->ChildCount(), 3u);

  Steps(126);  // 1.98 s: still one
  EXPECT_EQ(ShownGifts(manager), 1);
  Steps(2);
  EXPECT_EQ(ShownGifts(manager), 2);
  // Due times add up along the schedule, 0 + 2 + 2 = 4. Counting from the frame that served the
  // second gift, after about 2.016 s, would give more than 4.
  EXPECT_DOUBLE_EQ(manager.NextSpawnTime(), 4);
}

TEST_F(FactoryGiftSpawnerTest, ARecycledGiftGoesBackToThePoolAndItsSlotIsReused) {
  auto& manager = Manager(1);
  manager.yieldTime = {1, 1};
  Step();
  auto& slot = *manager.GiftSpawners()[0];
  platform::SceneObject* gift = slot.gift.Get();
  ASSERT_NE(gift, nullptr);
  EXPECT_EQ(pool->ChildCount(), 0u);
  // With the first step this makes 71 frames, about 1.11 s, so the gift due at 1 s finds the pool
  // empty.
  Steps(70);
  EXPECT_EQ(manager.GiftSpawners().size(), 1u) << "an empty pool skips the spawn";

  slot.RecycleGift();
  EXPECT_FALSE(slot.Object().ActiveSelf());
  EXPECT_FALSE(gift->ActiveSelf());
  EXPECT_EQ(gift->Parent(), pool);
  Steps(64);
  EXPECT_EQ(manager.GiftSpawners().size(), 1u);
  EXPECT_EQ(ShownGifts(manager), 1) << "the idle slot shows the gift again";
}

TEST_F(FactoryGiftSpawnerTest, AManagerStartedLateCatchesUpOnlyAsFarAsItsPoolAllows) {
  platform::Time::AdvanceManual(20);
  auto& manager = Manager(3);
  Steps(3);
  EXPECT_EQ(ShownGifts(manager), 3);
  EXPECT_EQ(pool->ChildCount(), 0u);
  EXPECT_LT(manager.NextSpawnTime(), 20.1) << "the schedule has not yet passed the present";
  // The pool stays empty here, yet the schedule still has to move past the present: a skipped
  // spawn uses up its interval too.
  Steps(20);
  EXPECT_GT(manager.NextSpawnTime(), 20.1);
  EXPECT_EQ(manager.GiftSpawners().size(), 3u);
}

}  // namespace
}  // namespace propstest
