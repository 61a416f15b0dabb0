// Layers, collider bounds and bodies, serialised fields, templates and copies.
#include <cmath>

#include "platform/physics/PhysicsFields.h"
#include "tests/platform/physics/PhysicsFixture.h"

using namespace platform;
using physicstest::PhysicsFixture;

namespace {

class ComponentsTest : public PhysicsFixture {};

// Fills the reader argument that a field read requires. A reference to an object would be set to
// null at once and not resolved later; the fields read in these tests hold none.
class NoReferences : public FieldReader {
 public:
  void DeferObjectReference(const nlohmann::json&, std::function<void(SceneObject*)> assign) override { assign(nullptr); }
};

// Reads one registered field into the component; returns the error text ("" on success).
std::string ReadField(Component& c, const char* field, const nlohmann::json& value) {
  // Finds the type through the registry by the component's own name, which works because the
  // fixture's SetUp registers the physics components. A missing type or field also gives an error
  // text, so tests that expect a refusal use field names that were read successfully before.
  const ComponentType* type = ComponentRegistry::Instance().Find(c.TypeName());
  if (!type) return "type not registered";
  const FieldInfo* f = type->FindField(field);
  if (!f) return "no such field";
  NoReferences reader;
  std::string error;
  return f->read(c, value, reader, error) ? "" : error;
}

TEST_F(ComponentsTest, LayersHaveFixedBuiltInNamesAndContentNames) {
  struct Case {
    const char* name;
    int layer;
  };
  const Case builtIn[] = {{"Default", 0}, {"TransparentFX", 1}, {"Ignore Raycast", 2}, {"Water", 4}, {"UI", 5}};
  for (const Case& c : builtIn) {
    EXPECT_EQ(Layers::NameToLayer(c.name), c.layer) << c.name;
    EXPECT_EQ(Layers::LayerToName(c.layer), c.name);
  }
  EXPECT_EQ(Layers::NameToLayer("Tiles"), -1);
  // Layer 3 lies between built-in ones but has no name, and 32 is past the last layer, 31; both
  // give the same empty answer.
  EXPECT_EQ(Layers::LayerToName(3), "");
  EXPECT_EQ(Layers::LayerToName(32), "");
  EXPECT_TRUE(Layers::Define(8, "Tiles"));
  EXPECT_EQ(Layers::NameToLayer("Tiles"), 8);
  EXPECT_FALSE(Layers::Define(5, "Menus")) << "built-in layers keep their names";
  EXPECT_FALSE(Layers::Define(9, "Tiles")) << "one name, one layer";
  EXPECT_FALSE(Layers::Define(32, "Beyond"));
  EXPECT_FALSE(Layers::Define(10, ""));

  // A name that is not defined adds no bit and does not spoil the others: Default gives 1 and UI
  // gives 32, so the mask is 33.
  const LayerMask m = LayerMask::GetMask({"Default", "UI", "no such layer"});
  EXPECT_EQ(m.bits, (1u << 0) | (1u << 5));
  EXPECT_TRUE(m.Contains(5));
  EXPECT_FALSE(m.Contains(2));
  // -1 is what NameToLayer returns for an unknown name, so that result can be handed to Contains
  // and simply matches nothing.
  EXPECT_FALSE(m.Contains(-1));
  EXPECT_FALSE(kDefaultRaycastLayers.Contains(Layers::kIgnoreRaycast));
  EXPECT_TRUE(kDefaultRaycastLayers.Contains(Layers::kUI));
  EXPECT_TRUE(LayerMask::Everything().Contains(31));
}

TEST_F(ComponentsTest, BoundsFollowTheShapeScaleAndRotation) {
  struct Case {
    const char* name;
    std::function<Collider&(SceneObject&)> add;
    Vec3 scale;
    Quat rotation;
    // Expected world-space bounds, with the object standing at (1, 1, 1).
    Vec3 center, size;
  };
  const float diag = 2.0f * std::sqrt(2.0f);  // a 2 × 2 square turned by 45°
  const Case cases[] = {
      {"box with an offset centre and scale",
       [](SceneObject& o) -> Collider& {
         auto& b = o.AddComponent<BoxCollider>();
         // The offset is scaled along with the box: 1 times 2 plus the object's y of 1 puts the
         // centre at y = 3, and the size doubles to (2, 4, 6).
         b.center = Vec3(0, 1, 0);
         b.size = Vec3(1, 2, 3);
         return b;
       },
       Vec3(2), Quat(1, 0, 0, 0), Vec3(1, 3, 1), Vec3(2, 4, 6)},
      {"box turned about y",
       [](SceneObject& o) -> Collider& {
         auto& b = o.AddComponent<BoxCollider>();
         // Turning about y leaves the height at 1, while x and z both grow to the diagonal, about
         // 2.83.
         b.size = Vec3(2, 1, 2);
         return b;
       },
       Vec3(1), Euler(0, 45, 0), Vec3(1, 1, 1), Vec3(diag, 1, diag)},
      {"sphere takes the largest scale",
       [](SceneObject& o) -> Collider& { return o.AddComponent<SphereCollider>(); }, Vec3(1, 3, 1),
       Quat(1, 0, 0, 0), Vec3(1, 1, 1), Vec3(3)},
      {"capsule along x",
       [](SceneObject& o) -> Collider& {
         auto& c = o.AddComponent<CapsuleCollider>();
         c.direction = CapsuleDirection::X;
         // Height is the full length with the round ends included, so the bounds are exactly 4
         // along x. The default radius accounts for the 1 on the other two axes.
         c.height = 4;
         return c;
       },
       Vec3(1), Quat(1, 0, 0, 0), Vec3(1, 1, 1), Vec3(4, 1, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SceneObject& o = world->CreateObject("o");
    o.GetTransform().SetPosition(Vec3(1, 1, 1));
    // Uneven scale matters for the sphere: (1, 3, 1) makes it 3 wide on all axes, since it has to
    // stay round.
    o.GetTransform().SetLocalScale(c.scale);
    o.GetTransform().SetRotation(c.rotation);
    Collider& col = c.add(o);
    // Asked for without a step, though the shape's fields were written after the collider was
    // added, so the bounds must come from the current values.
    const Bounds b = col.Bounds();
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(b.center[i], c.center[i], 1e-4f) << i;
      EXPECT_NEAR(b.size[i], c.size[i], 1e-4f) << i;
    }
    col.SetEnabled(false);
    EXPECT_EQ(col.Bounds(), b) << "also while switched off";
    world->Destroy(&o);
    // Lets the requested destruction finish before the next case builds its own "o".
    Step();
  }
}

TEST_F(ComponentsTest, AttachedBodyIsOnTheObjectOrItsNearestAncestor) {
  SceneObject& root = world->CreateObject("root");
  RigidBody& outer = root.AddComponent<RigidBody>();
  SceneObject& mid = root.CreateChild("mid");
  SceneObject& leaf = mid.CreateChild("leaf");
  auto& leafBox = leaf.AddComponent<BoxCollider>();
  EXPECT_EQ(leafBox.AttachedBody(), &outer);
  // Added after the leaf's collider, and nearer to it than the outer body, so the answer has to
  // change for a collider that already exists.
  RigidBody& inner = mid.AddComponent<RigidBody>();
  EXPECT_EQ(leafBox.AttachedBody(), &inner);
  EXPECT_EQ(world->CreateObject("loose").AddComponent<BoxCollider>().AttachedBody(), nullptr);
}

TEST_F(ComponentsTest, AColliderMovedUnderABodyJoinsItAndLeavesItAgain) {
  SceneObject& crate = Ball("crate", Vec3(0, 5, 0), 0.25f, true);
  SceneObject& lid = StaticBox("lid", Vec3(3, 5, 0), Vec3(0.5f));
  Ticks(10);
  EXPECT_EQ(Y(lid), 5.0f);
  // Reparenting keeps the world position: the lid stays at x = 3, away from the crate, and from
  // now on moves rigidly with it.
  lid.SetParent(&crate);
  // Taken after ten steps of falling, at the moment the lid joins, so that both drops are measured
  // over the same steps. The crate is already moving at about 2 m/s, which is why ten more steps
  // carry the lid more than half a metre.
  const float crateBefore = Y(crate);
  Ticks(10);
  EXPECT_LT(Y(lid), 4.5f) << "it falls with the crate";
  EXPECT_NEAR(5.0f - Y(lid), crateBefore - Y(crate), 1e-4f);
  EXPECT_NEAR(Pos(lid).x, 3.0f, 1e-3f);
  // The hit names the lid as the object and the crate's body as the body, so the collider has
  // changed owner without being recreated by the test.
  auto hit = Physics::Raycast(Ray{Pos(lid) + Vec3(0, 0, -5), Vec3(0, 0, 1)});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object, &lid);
  EXPECT_EQ(hit->body, &BodyOf(crate));
  lid.SetParent(nullptr);
  const float y = Y(lid);
  Ticks(10);
  // Compared exactly: without a body nothing moves the lid, not even by a rounding error.
  EXPECT_EQ(Y(lid), y) << "on its own again, it stays put";
}

TEST_F(ComponentsTest, FieldsReadFromContentByTheirNames) {
  SceneObject& o = world->CreateObject("o");
  // One inactive object carries all the components in turn; the test is about reading fields, not
  // about simulating them.
  o.SetActive(false);
  auto& box = o.AddComponent<BoxCollider>();
  EXPECT_EQ(ReadField(box, "isTrigger", true), "");
  EXPECT_EQ(ReadField(box, "center", {0, 1, 2}), "");
  EXPECT_EQ(ReadField(box, "size", {3, 4, 5}), "");
  EXPECT_TRUE(box.IsTrigger());
  EXPECT_EQ(box.center, Vec3(0, 1, 2));
  EXPECT_EQ(box.size, Vec3(3, 4, 5));
  // A value of the wrong kind is refused with an error text.
  EXPECT_NE(ReadField(box, "size", "big"), "");

  auto& capsule = o.AddComponent<CapsuleCollider>();
  EXPECT_EQ(ReadField(capsule, "direction", "z"), "");
  EXPECT_EQ(ReadField(capsule, "height", 3), "");
  EXPECT_EQ(capsule.direction, CapsuleDirection::Z);
  EXPECT_EQ(capsule.height, 3.0f);
  auto& sphere = o.AddComponent<SphereCollider>();
  EXPECT_EQ(ReadField(sphere, "radius", 2), "");
  EXPECT_EQ(sphere.radius, 2.0f);

  auto& rb = o.AddComponent<RigidBody>();
  EXPECT_EQ(ReadField(rb, "mass", 3.5), "");
  EXPECT_EQ(ReadField(rb, "isKinematic", true), "");
  EXPECT_EQ(ReadField(rb, "useGravity", false), "");
  EXPECT_EQ(ReadField(rb, "drag", 0.5), "");
  EXPECT_EQ(ReadField(rb, "angularDrag", 0.25), "");
  EXPECT_EQ(ReadField(rb, "collisionDetectionMode", "ContinuousSpeculative"), "");
  // A list of names is combined bit by bit into one value.
  EXPECT_EQ(ReadField(rb, "constraints", {"FreezePositionY", "FreezeRotation"}), "");
  EXPECT_EQ(rb.Mass(), 3.5f);
  EXPECT_TRUE(rb.IsKinematic());
  EXPECT_FALSE(rb.UseGravity());
  EXPECT_EQ(rb.Drag(), 0.5f);
  EXPECT_EQ(rb.AngularDrag(), 0.25f);
  EXPECT_EQ(rb.GetCollisionDetectionMode(), CollisionDetectionMode::ContinuousSpeculative);
  EXPECT_EQ(rb.Constraints(), RigidBodyConstraints::FreezePositionY | RigidBodyConstraints::FreezeRotation);
  // A plain number is taken as the bits themselves and replaces the earlier constraints; nothing
  // of the list read above remains.
  EXPECT_EQ(ReadField(rb, "constraints", 2), "");
  EXPECT_EQ(rb.Constraints(), RigidBodyConstraints::FreezePositionX);
  EXPECT_NE(ReadField(rb, "constraints", 1), "") << "bit 0 means nothing";
  EXPECT_NE(ReadField(rb, "constraints", {"FreezeEverything"}), "");
  EXPECT_NE(ReadField(rb, "collisionDetectionMode", "Sometimes"), "");
}

TEST_F(ComponentsTest, LayerMaskFieldsReadNumbersOrNames) {
  NoReferences reader;
  std::string error;
  LayerMask m;
  ASSERT_TRUE(FieldCodec<LayerMask>::Read(nlohmann::json::array({"UI", "Water"}), m, reader, error)) << error;
  EXPECT_EQ(m.bits, (1u << 5) | (1u << 4));
  // -1 has all bits set, which as an unsigned mask means every layer.
  ASSERT_TRUE(FieldCodec<LayerMask>::Read(-1, m, reader, error));
  EXPECT_EQ(m, LayerMask::Everything());
  // Stricter than LayerMask::GetMask, which skips names it does not know; in content an unknown
  // layer is an error.
  EXPECT_FALSE(FieldCodec<LayerMask>::Read(nlohmann::json::array({"Nowhere"}), m, reader, error));
  // A name must stand in a list, even when it is the only one.
  EXPECT_FALSE(FieldCodec<LayerMask>::Read("UI", m, reader, error));
}

TEST_F(ComponentsTest, TemplatesAreInertAndTheirCopiesAreSimulated) {
  auto tmpl = SceneObject::CreateTemplate("Apple");
  auto& box = tmpl->AddComponent<BoxCollider>();
  box.SetTrigger(false);
  RigidBody& rb = tmpl->AddComponent<RigidBody>();
  rb.SetUseGravity(false);
  rb.SetVelocity(Vec3(0, 0, 1));
  // Points straight down through the origin, where the copy will be placed.
  const Ray down{Vec3(0, 10, 0), Vec3(0, -1, 0)};
  EXPECT_FALSE(Physics::Raycast(down)) << "the template itself is never hit";

  SceneObject& copy = world->Instantiate(*tmpl, Vec3(0), Quat(1, 0, 0, 0));
  // The copy can be hit straight after Instantiate, with no step or sync between.
  auto hit = Physics::Raycast(down);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object, &copy);
  EXPECT_EQ(hit->body, copy.GetComponent<RigidBody>());
  Ticks(10);
  EXPECT_NEAR(copy.GetTransform().Position().z, 0.0f, 1e-6f) << "run-time velocity is not copied";
  EXPECT_FALSE(copy.GetComponent<RigidBody>()->UseGravity()) << "settings are";
  world->Destroy(&copy);
  // Destroy hides the copy from queries at once; the Step that follows completes the removal.
  EXPECT_FALSE(Physics::Raycast(down));
  Step();
  tmpl.reset();  // destroyed outside any world
  EXPECT_FALSE(Physics::Raycast(down));
}

TEST_F(ComponentsTest, RemovingTheBodyLeavesItsCollidersInPlace) {
  SceneObject& o = world->CreateObject("crate");
  o.GetTransform().SetPosition(Vec3(0, 5, 0));
  o.AddComponent<BoxCollider>();
  RigidBody& rb = o.AddComponent<RigidBody>();
  Ticks(10);
  const float y = Y(o);
  EXPECT_LT(y, 5.0f);
  world->Destroy(&rb);
  // The height was noted before the body was destroyed, so the crate must not fall any further in
  // the frame in which the body goes.
  Step();
  Ticks(10);
  EXPECT_EQ(Y(o), y) << "a collider without a body stays where it is";
  auto hit = Physics::Raycast(Ray{Vec3(0, 20, 0), Vec3(0, -1, 0)});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->body, nullptr);
  // The default box is one unit high, so its top lies half a unit above the object's position.
  EXPECT_NEAR(hit->point.y, y + 0.5f, 1e-3f);
}

TEST_F(ComponentsTest, TearingDownAWorldWithLiveBodiesAndCollidersIsSafe) {
  for (int i = 0; i < 10; ++i) {
    Ball("ball" + std::to_string(i), Vec3(float(i), 0, 0), 0.25f, true);
    // Even numbers become triggers and odd ones stay solid, so both kinds are present when the
    // world goes.
    StaticBox("box" + std::to_string(i), Vec3(float(i), -2, 0), Vec3(1), i % 2 == 0);
  }
  SceneObject& parent = world->CreateObject("parent");
  parent.AddComponent<RigidBody>();
  // Covers a collider whose body sits on another object, its parent.
  parent.CreateChild("child").AddComponent<SphereCollider>();
  // Only 0.4 s pass, so the balls are still falling when the world is torn down.
  Ticks(20);
  ResetWorld();
  // The ray follows x = 0, where ball0 and box0 stood, so a collider left over from the old world
  // would be hit.
  EXPECT_FALSE(Physics::Raycast(Ray{Vec3(0, 10, 0), Vec3(0, -1, 0)}));
}

}  // namespace
