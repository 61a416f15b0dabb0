/*
 * Exercises scenes in a world: the order in which finds walk them, parenting and poses, and loads
 * and unloads that are requested first and carried out in a later Step. Markers carry an id, which
 * turns find results into comparable lists, and note it in a shared static list when destroyed.
 * That list outlives each world, so SetUp empties it. The load tests register a builder under a
 * scene name, request the load, step, and then inspect the world.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/scene/World.h"
#include "tests/support/WorldFixture.h"

using namespace platform;

namespace {

class Marker : public Component {
  QV_COMPONENT(Marker)
 public:
  explicit Marker(std::string id = "") : id(std::move(id)) {}
  std::string id;
  static inline std::vector<std::string> destroyed;
  void OnDestroy() override { destroyed.push_back(id); }
};

class SceneTest : public testsupport::WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    Marker::destroyed.clear();
  }
  static std::vector<std::string> Ids(const std::vector<Marker*>& v) {
    std::vector<std::string> out;
    for (auto* m : v) out.push_back(m->id);
    return out;
  }
};

using V = std::vector<std::string>;

TEST_F(SceneTest, FindsSearchNewestSceneFirstThenKeptObjectsDepthFirst) {
  auto& first = *world->ActiveScene();
  auto& a = world->CreateObject("a");
  a.AddComponent<Marker>("a");
  a.CreateChild("a1").AddComponent<Marker>("a1");
  auto& kept = world->CreateObject("kept");
  kept.AddComponent<Marker>("kept");
  world->KeepAcrossLoads(kept);
  auto& second = world->CreateScene("second");
  // CreateObject places objects in the active scene, so the switch must come before b and hidden
  // are made.
  world->SetActiveScene(second);
  world->CreateObject("b").AddComponent<Marker>("b");
  auto& hidden = world->CreateObject("hidden");
  hidden.AddComponent<Marker>("hidden");
  hidden.SetActive(false);

  // second is the newer scene, so b comes first; kept was made in the first scene but moved to the
  // kept one, which is searched last.
  EXPECT_EQ(Ids(world->FindAll<Marker>()), (V{"b", "a", "a1", "kept"}));
  EXPECT_EQ(Ids(world->FindAll<Marker>(true)), (V{"b", "hidden", "a", "a1", "kept"}));
  EXPECT_EQ(world->FindFirst<Marker>()->id, "b");
  EXPECT_EQ(world->FindObject("hidden"), nullptr);
  EXPECT_EQ(world->FindObject("a1")->Name(), "a1");
  EXPECT_EQ(a.GetScene(), &first);
  EXPECT_EQ(kept.GetScene(), &world->KeptScene());
}

TEST_F(SceneTest, ChildrenFindsFollowHierarchyOrderAndCanIncludeInactive) {
  auto& root = world->CreateObject("pad");
  for (const char* n : {"1", "2", "3"}) {
    auto& tile = root.CreateChild(n);
    tile.AddComponent<Marker>(n);
    // Compared as a string, since comparing n with a literal would compare addresses.
    if (std::string(n) == "2") tile.CreateChild("2b").AddComponent<Marker>("2b");
  }
  root.FindChild("3")->SetActive(false);
  EXPECT_EQ(Ids(root.GetComponentsInChildren<Marker>()), (V{"1", "2", "2b"}));
  EXPECT_EQ(Ids(root.GetComponentsInChildren<Marker>(true)), (V{"1", "2", "2b", "3"}));
  EXPECT_EQ(root.FindChild("2b"), nullptr);  // direct children only
  auto* deep = root.FindChild("2")->FindChild("2b");
  // The search upward starts at the object itself, so it answers 2b and not its parent's 2.
  EXPECT_EQ(deep->GetComponentInParent<Marker>()->id, "2b");
  EXPECT_EQ(root.Child(1)->Name(), "2");
  EXPECT_EQ(root.Child(1)->SiblingIndex(), 1u);
}

TEST_F(SceneTest, SetParentKeepsWorldPoseOrLocalValues) {
  auto& parent = world->CreateObject("parent");
  parent.GetTransform().SetPosition({10, 0, 0});
  parent.GetTransform().SetLocalScale({2, 2, 2});
  parent.GetTransform().SetRotation(Euler(0, 90, 0));

  auto& kept = world->CreateObject("keepWorld");
  kept.GetTransform().SetPosition({1, 2, 3});
  // Keeping the world pose means new local values: undoing the offset of 10, the quarter turn and
  // the scale of 2 gives a local position of (-1.5, 1, -4.5) for the same point.
  kept.SetParent(&parent, true);
  EXPECT_NEAR(glm::distance(kept.GetTransform().Position(), Vec3(1, 2, 3)), 0, 1e-4);

  auto& local = world->CreateObject("keepLocal");
  local.SetParent(&parent, false);
  EXPECT_NEAR(glm::distance(local.GetTransform().Position(), Vec3(10, 0, 0)), 0, 1e-4);

  // A child one unit forward of a parent turned 90 degrees right lies to the parent's +x.
  local.GetTransform().SetLocalPosition({0, 0, 1});
  // One unit forward doubles to 2 by the parent's scale and turns to +x, so x is 10 + 2 = 12. The
  // tolerance absorbs rounding in the rotation.
  EXPECT_NEAR(glm::distance(local.GetTransform().Position(), Vec3(12, 0, 0)), 0, 1e-4);
  EXPECT_NEAR(glm::distance(parent.GetTransform().InverseTransformPoint({12, 0, 0}), Vec3(0, 0, 1)), 0, 1e-4);
}

TEST_F(SceneTest, SceneLoadCompletesAtTheNextDrainAfterItsObjectsWoke) {
  std::vector<std::string> order;
  world->RegisterSceneSource("Loading", "Scenes/Loading", 1, [&](World& w, Scene&) {
    w.CreateObject("spinner").AddComponent<Marker>("spinner");
    order.push_back("built");
    return true;
  });
  // The lookup inside the handler shows that the new scene's objects can already be found when the
  // event is raised, giving loaded:Loading:1:found with the build index 1 registered above.
  auto sub = world->SceneLoaded.Subscribe([&](const Scene& s, LoadSceneMode) {
    order.push_back("loaded:" + s.Name() + ":" + std::to_string(s.BuildIndex()) +
                    (world->FindObject("spinner") ? ":found" : ":missing"));
  });
  auto op = world->LoadSceneAsync("Loading", LoadSceneMode::Additive, true);
  ASSERT_TRUE(op.IsValid());
  op.OnDone([&] { order.push_back("done"); });
  EXPECT_FALSE(op.IsDone());
  EXPECT_TRUE(order.empty());
  Step();
  EXPECT_EQ(order, (V{"built", "loaded:Loading:1:found", "done"}));
  EXPECT_EQ(world->ActiveScene()->Name(), "Loading");
  EXPECT_FALSE(world->LoadSceneAsync("Nowhere").IsValid());
}

TEST_F(SceneTest, UnloadDestroysTheSceneButNotKeptObjects) {
  world->RegisterSceneSource("Main", "", 2, [](World& w, Scene&) {
    w.CreateObject("engine").AddComponent<Marker>("engine");
    auto& audio = w.CreateObject("AudioManager");
    audio.AddComponent<Marker>("audio");
    return true;
  });
  auto load = world->LoadSceneAsync("Main", LoadSceneMode::Additive, true);
  Step();
  ASSERT_TRUE(load.Succeeded());
  world->KeepAcrossLoads(*world->FindObject("AudioManager"));
  Scene* main = world->FindScene("Main");
  ASSERT_NE(main, nullptr);
  bool done = false;
  auto unload = world->UnloadSceneAsync(*main);
  // The list is compared inside the callback, so done also proves that engine was destroyed before
  // the unload reported completion, and that audio, moved out beforehand, was not.
  unload.OnDone([&] { done = Marker::destroyed == V{"engine"}; });
  EXPECT_FALSE(unload.IsDone());
  Step();
  EXPECT_TRUE(done);
  EXPECT_EQ(world->FindScene("Main"), nullptr);
  EXPECT_NE(world->FindObject("AudioManager"), nullptr);
}

TEST_F(SceneTest, UnloadsAskedForWhenAnUnloadCompletesCompleteToo) {
  Scene& first = world->CreateScene("First");
  world->CreateScene("Second");
  world->CreateScene("Third");
  std::vector<SceneOperation> followUps;
  world->UnloadSceneAsync(first).OnDone([&] {
    // These requests arrive while the world is finishing the first unload. Both scenes are still
    // loaded then, so FindScene gives no null to dereference; the second Step is there for the new
    // operations.
    for (const char* name : {"Second", "Third"}) followUps.push_back(world->UnloadSceneAsync(*world->FindScene(name)));
  });
  Step();
  ASSERT_EQ(followUps.size(), 2u);
  Step();
  for (const auto& op : followUps) EXPECT_TRUE(op.Succeeded()) << op.SceneName();
  EXPECT_EQ(world->FindScene("First"), nullptr);
  EXPECT_EQ(world->FindScene("Second"), nullptr);
  EXPECT_EQ(world->FindScene("Third"), nullptr);
  EXPECT_EQ(world->ActiveScene(), world->FindScene("Untitled"));
}

// Moves its object out of the scene while the scene's objects are waking.
class KeepSelf : public Component {
  QV_COMPONENT(KeepSelf)
 public:
  void OnCreate() override { GetWorld()->KeepAcrossLoads(Object()); }
};

TEST_F(SceneTest, EveryRootWakesEvenWhenOneLeavesTheSceneWhileWaking) {
  world->RegisterSceneSource("Launcher", "", 0, [](World& w, Scene&) {
    // The order matters: when bridge leaves during waking, camera moves from place 1 to place 0,
    // and a walk by index over the live list would go on to 1 and miss it.
    w.CreateObject("bridge").AddComponent<KeepSelf>();
    w.CreateObject("camera").AddComponent<Marker>("camera");
    return true;
  });
  world->LoadSceneAsync("Launcher");
  Step();
  ASSERT_NE(world->FindObject("camera"), nullptr);
  EXPECT_TRUE(world->FindObject("camera")->GetComponent<Marker>()->HasStarted());
  EXPECT_EQ(world->FindObject("bridge")->GetScene(), &world->KeptScene());
}

TEST_F(SceneTest, SingleLoadReplacesEveryScene) {
  world->CreateObject("old").AddComponent<Marker>("old");
  world->RegisterSceneSource("Next", "", 0, [](World& w, Scene&) {
    w.CreateObject("new");
    return true;
  });
  // Single replaces the starting scene as well, so old is destroyed and Next is the one scene
  // left, active without a further argument asking for it.
  world->LoadSceneAsync("Next", LoadSceneMode::Single);
  Step();
  EXPECT_EQ(world->FindObject("old"), nullptr);
  EXPECT_EQ(Marker::destroyed, (V{"old"}));
  ASSERT_EQ(world->LoadedScenes().size(), 1u);
  EXPECT_EQ(world->ActiveScene()->Name(), "Next");
}

}  // namespace
