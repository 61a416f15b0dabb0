/*
 * Exercises the renderer components in a live world: who owns a material and when it is copied,
 * per-renderer property overrides, world bounds, blend-shape weights, and loading fields from
 * JSON. The fixture registers the render component types before each test, because the JSON tests
 * look fields up in the component registry by type name. Those tests send a parsed document
 * through ReadFields, which hands each value to the registered reader in document order and stops
 * at the first failure. Material checks mostly compare pointers, since whether two slots hold the
 * same object is the point.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderComponents.h"
#include "platform/render/SkinnedMeshRenderer.h"
#include "platform/scene/ComponentRegistry.h"
#include "tests/support/LogCapture.h"
#include "tests/support/WorldFixture.h"

using namespace platform;

namespace {

constexpr Color kRed{1, 0, 0, 1};
constexpr Color kBlue{0, 0, 1, 1};

class RendererTest : public testsupport::WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    RegisterRenderComponents();
  }
  // Sets neither shape nor material, so a test that depends on either assigns it afterwards.
  MeshRenderer& Cube(const std::string& name) { return world->CreateObject(name).AddComponent<MeshRenderer>(); }
};

TEST_F(RendererTest, EachRendererChangesOnlyItsOwnMaterialCopy) {
  auto shared = Material::Create("Wood");
  auto& a = Cube("a");
  auto& b = Cube("b");
  a.SetMaterial(shared);
  b.SetMaterial(shared);

  // The first GetMaterial call puts a private copy into the slot and returns it. SharedMaterial
  // just reads the slot, so from here on it returns that copy too, not the material that was
  // assigned.
  auto own = a.GetMaterial();
  own->SetColor(kRed);
  EXPECT_NE(own, shared);
  EXPECT_EQ(own->Name(), "Wood");
  EXPECT_EQ(a.GetMaterial(), own);  // made once
  EXPECT_EQ(a.SharedMaterial(), own);
  EXPECT_EQ(shared->GetColor(), Color::kWhite);
  EXPECT_EQ(b.SharedMaterial()->GetColor(), Color::kWhite);

  // Changing the shared material reaches every renderer still using it.
  shared->SetColor(kBlue);
  // b never asked for its own copy, so it still points at the shared object and turns blue; a
  // split off earlier and stays red.
  EXPECT_EQ(b.SharedMaterial()->GetColor(), kBlue);
  EXPECT_EQ(a.GetMaterial()->GetColor(), kRed);

  // A copy of an object shares its source's material, and copies it again when asked.
  auto& copy = *world->Instantiate(a.Object()).GetComponent<MeshRenderer>();
  // This check has to come before GetMaterial, which would replace the slot's content with a new
  // copy.
  EXPECT_EQ(copy.SharedMaterial(), own);
  copy.GetMaterial()->SetColor(kBlue);
  EXPECT_EQ(a.GetMaterial()->GetColor(), kRed);

  auto& empty = Cube("empty");
  // An empty slot gives null; no default material is made to fill it.
  EXPECT_EQ(empty.GetMaterial(), nullptr);
}

TEST_F(RendererTest, AFreshPropertyBlockReplacesTheOldOne) {
  auto& r = Cube("r");
  r.SetMaterial(Material::Create());
  MaterialPropertyBlock first;
  first.SetFloat("_IndirectIntensity", 0.03f);
  first.SetColor("_Tint", kRed);
  r.SetPropertyBlock(first);

  // The second block leaves out _Tint on purpose: setting a block replaces the whole set of
  // overrides and does not merge with the first one.
  MaterialPropertyBlock fresh;
  fresh.SetFloat("_IndirectIntensity", 1.0f);
  r.SetPropertyBlock(fresh);

  MaterialPropertyBlock read;
  // Seeds the destination with a value the renderer never had, to show that GetPropertyBlock
  // clears what was there before filling it.
  read.SetFloat("_Stale", 5);
  r.GetPropertyBlock(read);
  EXPECT_EQ(read.GetFloat("_IndirectIntensity"), 1.0f);
  EXPECT_FALSE(read.HasProperty("_Tint"));
  EXPECT_FALSE(read.HasProperty("_Stale"));
  EXPECT_FALSE(r.SharedMaterial()->HasProperty("_IndirectIntensity"));  // materials untouched

  // Setting an empty block is how overrides are removed; the renderer then reports having none.
  r.SetPropertyBlock(MaterialPropertyBlock{});
  EXPECT_FALSE(r.HasPropertyBlock());
}

TEST_F(RendererTest, ReplacingSlotZeroKeepsTheOtherSlots) {
  auto& r = Cube("panel");
  auto frame = Material::Create("Frame"), glass = Material::Create("Glass"), done = Material::Create("Complete");
  r.SetMaterials({frame, glass});

  auto mats = r.Materials();  // own copies of both slots
  ASSERT_EQ(mats.size(), 2u);
  // Keeps the pointer to the copied glass material, so the later checks can tell the same object
  // from an equal copy.
  auto ownGlass = mats[1];
  // Editing this local list changes nothing on the renderer until SetMaterials hands it back.
  mats[0] = done;
  r.SetMaterials(mats);

  // Read the slot before calling Materials again: that call swaps done for a private copy, and
  // this comparison would then fail.
  EXPECT_EQ(r.SharedMaterial(), done);
  EXPECT_EQ(r.SharedMaterials()[1], ownGlass);
  EXPECT_EQ(r.Materials()[1], ownGlass);   // still its own: no second copy
  EXPECT_NE(r.Materials()[0], done);       // a material given from outside is copied on demand
  EXPECT_EQ(done->GetColor(), Color::kWhite);
}

TEST_F(RendererTest, MaterialPropertiesByNameOrId) {
  Material m("m");
  // A name maps to one stable id, and either can be used as the key: the float set by id below is
  // read back by name.
  const int id = PropertyId("_ScrollSpeed");
  EXPECT_EQ(PropertyId("_ScrollSpeed"), id);
  EXPECT_EQ(PropertyName(id), "_ScrollSpeed");
  m.SetFloat(id, 2.5f);
  EXPECT_EQ(m.GetFloat("_ScrollSpeed"), 2.5f);
  m.SetVector("_ScrollSpeed", Vec4(0, 3, 0, 0));  // vectors and floats are separate stores
  EXPECT_EQ(m.GetVector(id), Vec4(0, 3, 0, 0));
  // Colours and vectors share a store, with r, g, b, a read as x, y, z, w, so red comes back as
  // (1, 0, 0, 1).
  m.SetColor("_Emission", kRed);
  EXPECT_EQ(m.GetVector("_Emission"), Vec4(1, 0, 0, 1));
  // A float that was never set reads as 0, while the main colour of a new material reads as white.
  EXPECT_EQ(m.GetFloat("_Unset"), 0.0f);
  EXPECT_EQ(m.GetColor(Material::kMainColor), Color::kWhite);
  m.SetColor(kBlue);
  EXPECT_EQ(m.GetColor(Material::kMainColor), kBlue);
}

TEST_F(RendererTest, WorldBoundsFollowTheTransform) {
  struct Case {
    const char* name;
    Primitive shape;
    Vec3 position, euler, scale;
    Vec3 center, size;
  };
  // Sizes are axis-aligned in world space. Scale (2, 1, 1) turned 90 degrees about y moves the
  // long side from x to z, giving (1, 1, 2). A unit cube turned 45 degrees measures cos 45 + sin
  // 45 = 1.41421 across x and z. The plane is 10 units wide unscaled, so scale 0.5 gives 5.
  const Case cases[] = {
      {"unit cube", Primitive::Cube, {1, 2, 3}, {0, 0, 0}, {1, 1, 1}, {1, 2, 3}, {1, 1, 1}},
      {"stretched and turned", Primitive::Cube, {0, 0, 0}, {0, 90, 0}, {2, 1, 1}, {0, 0, 0}, {1, 1, 2}},
      {"capsule", Primitive::Capsule, {0, 1, 0}, {0, 0, 0}, {1, 1, 1}, {0, 1, 0}, {1, 2, 1}},
      {"plane", Primitive::Plane, {0, 0, 0}, {0, 0, 0}, {0.5f, 1, 0.5f}, {0, 0, 0}, {5, 0, 5}},
      {"cube turned 45", Primitive::Cube, {0, 0, 0}, {0, 45, 0}, {1, 1, 1}, {0, 0, 0}, {1.41421f, 1, 1.41421f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto& r = Cube(c.name);
    r.primitive = c.shape;
    auto& t = r.GetTransform();
    t.SetPosition(c.position);
    t.SetRotation(Euler(c.euler));
    t.SetLocalScale(c.scale);
    const Bounds b = r.WorldBounds();
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(b.center[i], c.center[i], 1e-4f);
      EXPECT_NEAR(b.size[i], c.size[i], 1e-4f);
    }
  }
}

TEST(BoundsTest, ContainsAndEncapsulate) {
  // The arguments are centre and full size, so size 2 spans -1 to 1 and (1, 1, 1) is a corner.
  Bounds b({0, 0, 0}, {2, 2, 2});
  EXPECT_TRUE(b.Contains({1, 1, 1}));  // faces count
  EXPECT_FALSE(b.Contains({1.01f, 0, 0}));
  // Grows just far enough to reach the point: max x goes from 1 to 3, min x stays at -1, and the
  // centre moves to (-1 + 3) / 2 = 1.
  b.Encapsulate(Vec3(3, 0, 0));
  EXPECT_EQ(b.Min(), Vec3(-1, -1, -1));
  EXPECT_EQ(b.Max(), Vec3(3, 1, 1));
  EXPECT_EQ(b.center, Vec3(1, 0, 0));
}

TEST_F(RendererTest, BlendShapeWeightsByIndex) {
  testsupport::LogCapture logs;
  auto& s = world->CreateObject("lights").AddComponent<SkinnedMeshRenderer>();
  s.blendShapes = {"Grow", "Shrink"};
  EXPECT_EQ(s.BlendShapeCount(), 2);
  EXPECT_EQ(s.GetBlendShapeIndex("Shrink"), 1);
  EXPECT_EQ(s.GetBlendShapeWeight(1), 0.0f);
  s.SetBlendShapeWeight(1, 60.0f);
  EXPECT_EQ(s.GetBlendShapeWeight(1), 60.0f);
  EXPECT_EQ(s.GetBlendShapeWeight(0), 0.0f);
  // With two shapes the valid indices are 0 and 1. Writing to 2 and reading -1 log one error each,
  // which makes the two counted below; the bad read still returns 0.
  s.SetBlendShapeWeight(2, 10.0f);
  EXPECT_EQ(s.GetBlendShapeWeight(-1), 0.0f);
  EXPECT_EQ(logs.Count(LogType::Error), 2u);
}

// ---------------------------------------------------------------- scene-file fields

class NoReferences : public FieldReader {
 public:
  // Answers each reference with null straight away, which is enough because the documents in these
  // tests refer to no scene objects.
  void DeferObjectReference(const nlohmann::json&, std::function<void(SceneObject*)> assign) override {
    assign(nullptr);
  }
};

// Reads the fields in the given order, as a scene file would.
bool ReadFields(Component& c, const nlohmann::ordered_json& fields, std::string& error) {
  const ComponentType* type = ComponentRegistry::Instance().Find(c.TypeName());
  // The comma expression stores the reason and then yields false, so each early exit leaves a
  // message for the caller.
  if (!type) return error = "unregistered", false;
  NoReferences refs;
  // ordered_json keeps keys as written, whereas plain json would sort them and hide the field
  // order under test.
  for (auto it = fields.begin(); it != fields.end(); ++it) {
    const FieldInfo* f = type->FindField(it.key());
    if (!f) return error = "no field " + it.key(), false;
    // Fields read before a failure stay applied to the component; nothing is rolled back.
    if (!f->read(c, nlohmann::json(it.value()), refs, error)) return false;
  }
  return true;
}

TEST_F(RendererTest, SceneFileColourTintsTheFirstMaterialInEitherFieldOrder) {
  // The first document gives the colour before any material exists, so the tint must survive the
  // list that follows; the second gives it afterwards. They also name the shape once by word and
  // once by number.
  const char* docs[] = {
      R"({"primitive": "Sphere", "color": [1, 0, 0], "materials": [{"name": "Toy", "floats": {"_Gloss": 0.5}}, "Trim"]})",
      R"({"materials": [{"name": "Toy", "floats": {"_Gloss": 0.5}}, "Trim"], "color": [1, 0, 0], "primitive": 1})",
  };
  for (const char* doc : docs) {
    SCOPED_TRACE(doc);
    auto& r = Cube("toy");
    std::string error;
    ASSERT_TRUE(ReadFields(r, nlohmann::ordered_json::parse(doc), error)) << error;
    EXPECT_EQ(r.primitive, Primitive::Sphere);
    ASSERT_EQ(r.MaterialCount(), 2u);
    EXPECT_EQ(r.SharedMaterial()->Name(), "Toy");
    // The document gives three numbers, so matching kRed also shows that a missing alpha is read
    // as 1.
    EXPECT_EQ(r.SharedMaterial()->GetColor(), kRed);
    EXPECT_EQ(r.SharedMaterial()->GetFloat("_Gloss"), 0.5f);
    EXPECT_EQ(r.SharedMaterials()[1]->Name(), "Trim");
    EXPECT_EQ(r.SharedMaterials()[1]->GetColor(), Color::kWhite);
  }
  auto& plain = Cube("plain");
  std::string error;
  // A colour without a materials list still needs somewhere to go, so a material is created for
  // the first slot.
  ASSERT_TRUE(ReadFields(plain, nlohmann::ordered_json::parse(R"({"color": [0, 0, 1, 1]})"), error)) << error;
  ASSERT_NE(plain.SharedMaterial(), nullptr);
  EXPECT_EQ(plain.SharedMaterial()->GetColor(), kBlue);
}

TEST_F(RendererTest, BrokenRendererFieldsFailWithAReason) {
  const char* docs[] = {
      R"({"color": "red"})",
      R"({"color": [1, 0]})",
      R"({"materials": {"name": "x"}})",
      R"({"materials": [{"floats": {"_A": "high"}}]})",
      R"({"materials": [42]})",
      R"({"primitive": "Torus"})",
  };
  for (const char* doc : docs) {
    SCOPED_TRACE(doc);
    auto& r = Cube("r");
    // Starts empty for each document, so text found afterwards must come from that document's
    // failure.
    std::string error;
    EXPECT_FALSE(ReadFields(r, nlohmann::ordered_json::parse(doc), error));
    EXPECT_FALSE(error.empty());
  }
}

TEST_F(RendererTest, CameraAndSkinnedMeshFieldsAreRegistered) {
  auto& o = world->CreateObject("o");
  auto& s = o.AddComponent<SkinnedMeshRenderer>();
  std::string error;
  // Weights pair with shapes by position, so 25 belongs to "Fill" at index 0.
  ASSERT_TRUE(ReadFields(s, nlohmann::ordered_json::parse(R"({"blendShapes": ["Fill"], "blendShapeWeights": [25],
      "localBounds": {"center": [0, 1, 0], "size": [2, 2, 2]}})"), error)) << error;
  EXPECT_EQ(s.GetBlendShapeWeight(0), 25.0f);
  EXPECT_EQ(s.LocalBounds().center, Vec3(0, 1, 0));
  auto& cam = o.AddComponent<Camera>();
  ASSERT_TRUE(ReadFields(cam, nlohmann::ordered_json::parse(R"({"fieldOfView": 12, "nearClipPlane": 0.5})"), error))
      << error;
  EXPECT_EQ(cam.fieldOfView, 12.0f);
  EXPECT_EQ(cam.nearClipPlane, 0.5f);
}

}  // namespace
