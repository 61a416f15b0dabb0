// Ray casts: nearest hit, every hit, layer masks and trigger filtering.
#include <algorithm>
#include <functional>
#include <set>

#include "tests/platform/physics/PhysicsFixture.h"

using namespace platform;
using physicstest::PhysicsFixture;

namespace {

const Ray kAlongZ{Vec3(0, 0, -10), Vec3(0, 0, 1)};

class RaycastTest : public PhysicsFixture {
 protected:
  // Three boxes in a row along +z: "near" at z = 0, "zone" (a trigger) at z = 3, "far" at z = 6.
  void SetUp() override {
    // Comes first because Arrange needs the world that the base class creates.
    PhysicsFixture::SetUp();
    Arrange();
  }
  void Fresh() {
    ResetWorld();
    // ResetWorld does not touch layer names, and TearDown resets them between tests only, not
    // between the cases of one test.
    Layers::ResetToBuiltIn();
    Arrange();
  }
  void Arrange() {
    StaticBox("near", Vec3(0, 0, 0), Vec3(1));
    StaticBox("zone", Vec3(0, 0, 3), Vec3(1), true);
    StaticBox("far", Vec3(0, 0, 6), Vec3(1));
  }

 public:
  // The name must exist in the world, since the result is dereferenced unchecked.
  SceneObject& Get(const char* name) { return *world->FindObject(name); }
  // A set drops both order and duplicates, so a test that cares about repeated hits has to check
  // the size of the list as well.
  static std::set<std::string> Names(const std::vector<RaycastHit>& hits) {
    std::set<std::string> out;
    for (auto& h : hits) out.insert(h.object->Name());
    return out;
  }
  std::string Nearest(const Ray& ray, LayerMask mask = kDefaultRaycastLayers,
                      QueryTriggers triggers = QueryTriggers::Collide) {
    // The length is spelled out only to reach the mask and trigger arguments behind it.
    auto hit = Physics::Raycast(ray, std::numeric_limits<float>::infinity(), mask, triggers);
    return hit ? hit->object->Name() : "none";
  }
};

TEST_F(RaycastTest, TheNearestHitCarriesItsColliderPointNormalAndDistance) {
  auto hit = Physics::Raycast(kAlongZ);  // before any step
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object, &Get("near"));
  EXPECT_EQ(hit->collider, Get("near").GetComponent<BoxCollider>());
  EXPECT_EQ(hit->body, nullptr);
  // From z = -10 to the front face of the unit box at z = -0.5.
  EXPECT_NEAR(hit->distance, 9.5f, 1e-3f);
  EXPECT_NEAR(hit->point.z, -0.5f, 1e-3f);
  // The normal faces back along the ray, towards its origin.
  EXPECT_NEAR(hit->normal.z, -1.0f, 1e-3f);
}

TEST_F(RaycastTest, MasksAndTheTriggerSwitchChooseWhatIsSeen) {
  struct Case {
    const char* name;
    std::function<void(RaycastTest&)> arrange;
    LayerMask mask;
    QueryTriggers triggers;
    std::string nearest;
    std::set<std::string> all;
  };
  const Case cases[] = {
      {"everything", [](RaycastTest&) {}, LayerMask::Everything(), QueryTriggers::Collide, "near",
       {"near", "zone", "far"}},
      {"triggers ignored", [](RaycastTest&) {}, LayerMask::Everything(), QueryTriggers::Ignore, "near",
       {"near", "far"}},
      {"near box on Ignore Raycast, default mask",
       [](RaycastTest& t) { t.Get("near").SetLayer(Layers::kIgnoreRaycast); }, kDefaultRaycastLayers,
       QueryTriggers::Collide, "zone", {"zone", "far"}},
      {"tap through a zone: no Ignore Raycast, no UI, no triggers",
       [](RaycastTest& t) {
         // The mask drops the near box by its layer and the trigger switch drops the zone, so the
         // far box is the only one left.
         t.Get("near").SetLayer(Layers::kUI);
       },
       ~LayerMask::GetMask({"Ignore Raycast", "UI"}), QueryTriggers::Ignore, "far", {"far"}},
      {"a content layer picked by name",
       [](RaycastTest& t) {
         // Inside a lambda ASSERT_TRUE leaves only the lambda, so the comparisons in the loop
         // still run if it fails.
         ASSERT_TRUE(Layers::Define(8, "Tiles"));
         t.Get("far").SetLayer(8);
       },
       LayerMask::Of(8), QueryTriggers::Collide, "far", {"far"}},
      {"nothing", [](RaycastTest&) {}, LayerMask::Nothing(), QueryTriggers::Collide, "none", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases change layers on the boxes, so each one starts from a newly arranged row.
    Fresh();
    c.arrange(*this);
    EXPECT_EQ(Nearest(kAlongZ, c.mask, c.triggers), c.nearest);
    // Uses the same ray, mask and switch as the nearest query, so both kinds of query are held to
    // one set of filtering rules.
    EXPECT_EQ(Names(Physics::RaycastAll(kAlongZ, std::numeric_limits<float>::infinity(), c.mask, c.triggers)), c.all);
  }
}

TEST_F(RaycastTest, CollidersThatAreOffOrGoingAreNeverHit) {
  struct Case {
    const char* name;
    std::function<void(RaycastTest&, SceneObject& nearBox)> act;
  };
  const Case cases[] = {
      {"collider switched off", [](RaycastTest&, SceneObject& o) { o.GetComponent<BoxCollider>()->SetEnabled(false); }},
      {"object deactivated", [](RaycastTest&, SceneObject& o) { o.SetActive(false); }},
      {"object asked to be destroyed", [](RaycastTest& t, SceneObject& o) { t.W().Destroy(&o); }},
      {"collider asked to be destroyed",
       [](RaycastTest& t, SceneObject& o) { t.W().Destroy(o.GetComponent<BoxCollider>()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    // Shows that the near box could be hit before the act; without this the later checks might
    // pass for another reason.
    ASSERT_EQ(Nearest(kAlongZ), "near");
    c.act(*this, Get("near"));
    // The zone is the next box in the row, and triggers are included by default here, so it is
    // found in place of the near one.
    EXPECT_EQ(Nearest(kAlongZ), "zone") << "at once, within the frame";
    Step();
    EXPECT_EQ(Nearest(kAlongZ), "zone") << "and after the frame";
  }
}

TEST_F(RaycastTest, TransformWritesAndShapeEditsAreSeenAfterASync) {
  // Brings the scene up to date first, so that the write on the next line is the only change still
  // pending.
  Physics::SyncTransforms();
  Get("near").GetTransform().SetPosition(Vec3(0, 5, 0));
  EXPECT_EQ(Nearest(kAlongZ), "near") << "queries see the last step or sync";
  Physics::SyncTransforms();
  EXPECT_EQ(Nearest(kAlongZ), "zone");
  Get("far").GetTransform().SetPosition(Vec3(0, 0, -5));
  // Centred at z = -5 with a depth of 4, the box reaches from -7 to -3, which puts its front 3
  // units from the ray's origin.
  Get("far").GetComponent<BoxCollider>()->size = Vec3(1, 1, 4);
  Ticks(1);
  auto hit = Physics::Raycast(kAlongZ);
  ASSERT_TRUE(hit) << "a step syncs too";
  EXPECT_EQ(hit->object, &Get("far"));
  EXPECT_NEAR(hit->distance, 3.0f, 1e-3f);
  // With triggers ignored the zone shows up only if its new flag is already known. The near box is
  // missing because it was moved up to y = 5.
  Get("zone").GetComponent<BoxCollider>()->SetTrigger(false);
  EXPECT_EQ(Names(Physics::RaycastAll(kAlongZ, std::numeric_limits<float>::infinity(), LayerMask::Everything(),
                                      QueryTriggers::Ignore)),
            (std::set<std::string>{"far", "zone"}))
      << "the trigger flag counts at once";
}

TEST_F(RaycastTest, NewCollidersAreSeenWithoutASync) {
  SceneObject& late = StaticBox("late", Vec3(0, 0, -2), Vec3(1));
  EXPECT_EQ(Nearest(kAlongZ), "late");
  late.GetTransform().SetPosition(Vec3(0, 0, -4));
  // An unrelated object, but adding its collider brings in the pending move of "late" too: its
  // front is now at z = -4.5, 5.5 from the origin. At its old place the distance would be 7.5.
  world->CreateObject("other").AddComponent<SphereCollider>();
  auto hit = Physics::Raycast(kAlongZ);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->distance, 5.5f, 1e-3f) << "a new collider brings the whole scene up to date";
}

TEST_F(RaycastTest, RaycastAllReturnsEveryColliderOfACompoundBodyOnce) {
  SceneObject& rack = world->CreateObject("rack");
  rack.GetTransform().SetPosition(Vec3(5, 0, 0));
  RigidBody& rb = rack.AddComponent<RigidBody>();
  rb.SetKinematic(true);
  for (int i = 0; i < 3; ++i) {
    SceneObject& tile = rack.CreateChild("tile" + std::to_string(i));
    // Unit boxes at z = 0, 2 and 4, all in the path of one ray with gaps between them.
    tile.GetTransform().SetLocalPosition(Vec3(0, 0, 2.0f * i));
    tile.AddComponent<BoxCollider>();
  }
  const Ray ray{Vec3(5, 0, -10), Vec3(0, 0, 1)};
  auto hits = Physics::RaycastAll(ray);
  EXPECT_EQ(Names(hits), (std::set<std::string>{"tile0", "tile1", "tile2"}));
  // Checked apart from the names, because the set would hide a tile that was reported twice.
  EXPECT_EQ(hits.size(), 3u);
  for (auto& h : hits) EXPECT_EQ(h.body, &rb);
  // The child's own layer decides, not that of the object with the body, so the ray passes tile0
  // while the rest of the rack can still be hit.
  rack.FindChild("tile0")->SetLayer(Layers::kIgnoreRaycast);
  EXPECT_EQ(Nearest(ray), "tile1") << "layers count per child";
}

TEST_F(RaycastTest, DistanceLimitsAndDegenerateRays) {
  EXPECT_EQ(Nearest(Ray{Vec3(0, 0, -10), Vec3(0, 0, 5)}), "near") << "directions need not be unit";
  EXPECT_FALSE(Physics::Raycast(kAlongZ, 9.0f)) << "near starts at 9.5";
  EXPECT_TRUE(Physics::Raycast(kAlongZ, 10.0f));
  // A direction of zero length gives no hit.
  EXPECT_FALSE(Physics::Raycast(Ray{Vec3(0, 0, -10), Vec3(0)}));
  EXPECT_FALSE(Physics::Raycast(Ray{Vec3(0, 0, -10), Vec3(0, 0, -1)})) << "pointing away";
  // Raised to y = 100 to clear the row at the origin. With a size of 10 its front face is at z =
  // 4995.
  StaticBox("distant", Vec3(0, 100, 5000), Vec3(10));
  auto hit = Physics::Raycast(Ray{Vec3(0, 100, 0), Vec3(0, 0, 1)});
  ASSERT_TRUE(hit) << "unlimited length";
  EXPECT_NEAR(hit->distance, 4995.0f, 0.01f);
}

TEST_F(RaycastTest, MovingBodiesAreHitWhereTheStepLeftThem) {
  SceneObject& ball = Ball("ball", Vec3(-4, 0, 3));
  BodyOf(ball).SetVelocity(Vec3(10, 0, 0));
  // Forty steps of 0.02 s at 10 m/s cover 8 m. On the way the ball crosses the zone at z = 3, a
  // trigger, which does not stop it.
  Ticks(40);  // now at x = 4
  // At x = 4 the ray misses the three boxes of the row, so only the moved ball can be hit, and the
  // test calls no sync for it.
  const Ray ray{Vec3(4, 0, -10), Vec3(0, 0, 1)};
  auto hit = Physics::Raycast(ray);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object, &ball);
  EXPECT_EQ(hit->body, &BodyOf(ball));
}

}  // namespace
