// The theme templates of the packed default content bring back an object pushed out of the play
// area, whether it is still on the floor, past its edge or below it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/engine/GameEngine.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/SceneObject.h"
#include "playspace/DraggableObject.h"
#include "tests/support/HeadlessWorld.h"

namespace {

// The theme's floor slab: the active solid box named "Floor".
const platform::BoxCollider* Floor(platform::World& world) {
  for (auto* box : world.FindAll<platform::BoxCollider>())
    if (box->Object().Name() == "Floor" && !box->IsTrigger()) return box;
  return nullptr;
}

// Inside the themes' drag region, resting on (or just above) the floor.
bool InPlayArea(const platform::Bounds& floor, platform::Vec3 p) {
  // The x and z limits are fixed numbers, while height is measured from the slab's top, since
  // themes may place their floors at different heights. With the top at y = 0, heights between
  // -0.01 and 3 pass; the 0.01 leaves room for an object that sinks slightly into the slab at
  // rest.
  return p.x > -9.0f && p.x < 9.0f && p.z > -6.5f && p.z < 8.0f && p.y > floor.Max().y - 0.01f &&
         p.y < floor.Max().y + 3.0f;
}

TEST(ThemeRecoveryTest, AnObjectPushedOutOfThePlayAreaIsBroughtBackIntoIt) {
  struct Case {
    const char* theme;
    const char* item;
  };
  const Case cases[] = {{"tubes", "apple"}, {"market", "star"}, {"factory", "block"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.theme);
    // Each theme boots its own world, so objects and level state from one case can't reach the
    // next.
    testsupport::HeadlessWorld fresh;
    std::string error;
    ASSERT_TRUE(fresh.Boot(error)) << error;
    const std::string document = std::string(R"({"activity_info": {"level_theme_key": ")") + c.theme +
                                 R"(", "level_data": {"learning_objective": "Counting", "difficulty": "TT"},
        "rounds": [{"target_items": [{"key": ")" + c.item + R"(", "count": 2}], "drop_zone_layout": "Single",
                    "target_count": 2, "any_prefab_is_valid": true, "round_target_text": "Count 2"}]}})";
    ASSERT_TRUE(fresh.StartLevel(document, error)) << error;
    auto* engine = fresh.Engine();
    ASSERT_NE(engine, nullptr);
    ASSERT_TRUE(fresh.StepUntil([&] { return engine->GetSpawnedDraggableObjects().size() == 2; }, 10.0));
    for (int i = 0; i < 60; ++i) fresh.Step();  // the objects land

    const platform::BoxCollider* floorBox = Floor(fresh.World());
    ASSERT_NE(floorBox, nullptr);
    const platform::Bounds floor = floorBox->Bounds();
    // Checked before any push: it shows that the fixed limits in InPlayArea fit this theme's floor
    // and that the object starts out at rest inside them.
    ASSERT_TRUE(InPlayArea(floor, engine->GetSpawnedDraggableObjects().front()->GetTransform().Position()));

    struct Push {
      const char* where;
      platform::Vec3 from;
      platform::Vec3 velocity;
    };
    // The first three starts lie outside the region by their coordinates alone (x 11 against 9, z
    // 9.5 against 8, z -9 against -6.5). The last two are derived from the slab: 0.2 from its
    // right edge at speed 4 is crossed in about 0.05 s.
    const Push pushes[] = {
        {"past the right side, still on the floor", {11.0f, 0.5f, 0.0f}, {4, 0, 0}},
        {"past the far side, out of view", {0.0f, 0.5f, 9.5f}, {0, 0, 4}},
        {"past the near side", {-2.0f, 0.5f, -9.0f}, {0, 0, -4}},
        {"over the floor's edge", {floor.Max().x - 0.2f, floor.Max().y + 0.5f, 0.0f}, {4, 0, 0}},
        {"below the floor", {0.0f, floor.Min().y - 2.0f, 0.0f}, {0, -1, 0}},
    };
    for (const auto& push : pushes) {
      SCOPED_TRACE(push.where);
      DraggableObject* item = engine->GetSpawnedDraggableObjects().front();
      ASSERT_NE(item, nullptr);
      // The reference tests false once its object is destroyed, so the wait below checks it before
      // reading the position.
      platform::Ref<DraggableObject> held(item);
      auto* body = item->Object().GetComponent<platform::RigidBody>();
      ASSERT_NE(body, nullptr);
      body->Teleport(push.from);
      body->SetVelocity(push.velocity);
      fresh.Step();
      ASSERT_TRUE(fresh.StepUntil([&] { return held && InPlayArea(floor, held->GetTransform().Position()); }, 3.0))
          << "it came back";
      // Another 120 frames catch an object that is brought back but keeps its speed and drifts out
      // again.
      for (int i = 0; i < 120; ++i) fresh.Step();
      ASSERT_TRUE(held);
      EXPECT_TRUE(InPlayArea(floor, held->GetTransform().Position())) << "and stays";
    }
  }
}

}  // namespace
