/*
 * Checks when graphics rebuild their meshes and how UI component fields are read from JSON. A
 * small graphic counts its populate calls, so tests can tell a real rebuild from a skipped one,
 * both when calling Rebuild directly and when stepping the world. Setting vertices or layout dirty
 * leads to one populate at the next rebuild, while a material change only raises a version number.
 * The JSON part goes through the component registry, which has to be filled before any lookup.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "platform/scene/ComponentRegistry.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/FadeGroup.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/TextMesh.h"
#include "platform/ui/UiComponents.h"
#include "tests/support/LogCapture.h"
#include "tests/support/WorldFixture.h"

using namespace platform;

namespace {

// Draws one quad per `quads`, counting how often its mesh is rebuilt.
class QuadStrip : public Graphic {
  QV_COMPONENT(QuadStrip)
 public:
  // The base class does not watch this field, so a test that changes it must also call
  // SetVerticesDirty.
  int quads = 1;
  // Raised before the failure check, so a populate that throws is counted too.
  int populates = 0;
  bool fail = false;

 protected:
  void OnPopulateMesh(VertexHelper& vh) override {
    ++populates;
    if (fail) throw std::runtime_error("populate failed");
    // Starting from empty makes the vertex count depend on the quad count alone.
    vh.Clear();
    for (int i = 0; i < quads; ++i) {
      const float x = static_cast<float>(i);
      // Quad i covers x from i to i + 1, with corners in the order bottom-left, top-left,
      // top-right, bottom-right.
      vh.AddQuad({UiVertex{{x, 0, 0}, color, {0, 0}}, UiVertex{{x, 1, 0}, color, {0, 1}},
                  UiVertex{{x + 1, 1, 0}, color, {1, 1}}, UiVertex{{x + 1, 0, 0}, color, {1, 0}}});
    }
  }
};

class GraphicTest : public testsupport::WorldFixture {};

TEST_F(GraphicTest, PopulateHookRunsOnRebuildOnlyWhenDirty) {
  auto& g = world->CreateObject("strip").AddComponent<QuadStrip>();
  EXPECT_TRUE(g.Rebuild());  // new elements start dirty
  EXPECT_EQ(g.populates, 1);
  // The return value tells whether the mesh was populated; the first rebuild cleared the dirty
  // state.
  EXPECT_FALSE(g.Rebuild());
  EXPECT_EQ(g.populates, 1);

  g.quads = 3;
  g.SetVerticesDirty();
  EXPECT_TRUE(g.Rebuild());
  // Three quads give 3 * 4 vertices and 3 * 6 indices, two triangles to a quad.
  EXPECT_EQ(g.Mesh().Count(), 12u);
  EXPECT_EQ(g.Mesh().IndexCount(), 18u);

  g.SetLayoutDirty();
  EXPECT_TRUE(g.Rebuild());
  EXPECT_EQ(g.populates, 3);

  // A material change alone does not touch the mesh.
  const auto version = g.MaterialVersion();
  g.SetMaterialDirty();
  EXPECT_FALSE(g.Rebuild());
  EXPECT_EQ(g.populates, 3);
  EXPECT_EQ(g.MaterialVersion(), version + 1);

  // A colour written straight into the field is noticed.
  g.color = Color{1, 0, 0, 1};
  // No dirty call is made here: the rebuild itself finds that the colour differs from the one last
  // used.
  EXPECT_TRUE(g.Rebuild());
  EXPECT_EQ(g.Mesh().Vertex(0).color, (Color{1, 0, 0, 1}));
}

TEST_F(GraphicTest, FrameRebuildsDirtyActiveGraphicsOnce) {
  auto& g = world->CreateObject("strip").AddComponent<QuadStrip>();
  Step();
  EXPECT_EQ(g.populates, 1);
  Steps(3);
  EXPECT_EQ(g.populates, 1);
  // Two dirty marks before one step still cost a single populate.
  g.SetVerticesDirty();
  g.SetLayoutDirty();
  Step();
  EXPECT_EQ(g.populates, 2);
  // Inactive elements wait until they are shown again.
  g.Object().SetActive(false);
  // The mark is kept while the object is inactive and is served in the first step after it is
  // shown.
  g.SetVerticesDirty();
  Step();
  EXPECT_EQ(g.populates, 2);
  g.Object().SetActive(true);
  Step();
  EXPECT_EQ(g.populates, 3);
}

TEST_F(GraphicTest, FailingHookIsLoggedAndOthersStillRebuild) {
  testsupport::LogCapture log;
  auto& bad = world->CreateObject("bad").AddComponent<QuadStrip>();
  // Set before the first step, because a new element is dirty and would populate there.
  bad.fail = true;
  auto& good = world->CreateObject("good").AddComponent<QuadStrip>();
  Step();
  EXPECT_EQ(good.populates, 1);
  EXPECT_EQ(log.Count(LogType::Exception), 1u);
  EXPECT_TRUE(log.Contains("populate failed"));
}

TEST_F(GraphicTest, ImageFillsItsRect) {
  auto& o = world->CreateObject("image");
  auto& rt = o.AddComponent<RectTransform>();
  rt.sizeDelta = {40, 20};
  // With the pivot at the bottom-left corner the mesh starts at the origin, so vertex 2, the
  // top-right corner, equals the size.
  rt.pivot = {0, 0};
  auto& image = o.AddComponent<Image>();
  image.color = Color{0, 1, 0, 0.5f};
  // An image with no texture of its own falls back to the white one.
  EXPECT_EQ(image.MainTextureName(), Graphic::kWhiteTexture);
  image.Rebuild();
  ASSERT_EQ(image.Mesh().Count(), 4u);
  EXPECT_EQ(image.Mesh().Vertex(0).position, Vec3(0, 0, 0));
  EXPECT_EQ(image.Mesh().Vertex(2).position, Vec3(40, 20, 0));
  EXPECT_EQ(image.Mesh().Vertex(2).uv, Vec2(1, 1));
  // Resizing the rect rebuilds the quad.
  rt.sizeDelta = {10, 10};
  EXPECT_TRUE(image.Rebuild());
  EXPECT_EQ(image.Mesh().Vertex(2).position, Vec3(10, 10, 0));
}

// Reads fields as a scene file would.
class NoReferences : public FieldReader {
 public:
  // There is no scene to search, so a reference is resolved to null at once instead of being
  // deferred.
  void DeferObjectReference(const nlohmann::json&, std::function<void(SceneObject*)> assign) override {
    assign(nullptr);
  }
};

TEST_F(GraphicTest, RegisteredFieldsReadFromJson) {
  // Must run before the lookups below, which find types by name in the registry.
  RegisterUiComponents();
  struct Case {
    const char* type;
    nlohmann::json fields;
  };
  // The values cover the accepted forms: enum names in mixed or lower case, colours with three or
  // four parts, and whole numbers for float fields.
  const Case cases[] = {
      {"TextMesh",
       {{"text", "<b>4</b> + ?"}, {"fontSize", 12.5}, {"alignment", "Center"}, {"color", {1, 0, 0, 0.5}},
        {"font", "FixedMetric"}, {"verticalAlignment", "middle"}}},
      {"Text2D", {{"text", "Hello"}, {"richText", false}, {"raycastTarget", false}}},
      {"Canvas", {{"scaleFactor", 2}, {"renderMode", "ScreenSpaceOverlay"}, {"sortingOrder", 3}}},
      {"RectTransform",
       {{"anchorMin", {0, 0}}, {"anchorMax", {1, 1}}, {"pivot", {0, 1}}, {"anchoredPosition", {5, 6}},
        {"sizeDelta", {7, 8}}}},
      {"FadeGroup", {{"alpha", 0.25}, {"interactable", false}, {"blocksRaycasts", false}}},
      {"Button", {{"interactable", false}}},
      {"Image", {{"color", {0, 1, 0}}, {"material", "UI/Additive"}, {"mainTexture", "spark"}}},
  };
  NoReferences reader;
  for (const Case& c : cases) {
    const ComponentType* type = ComponentRegistry::Instance().Find(c.type);
    ASSERT_NE(type, nullptr) << c.type;
    // The component is created on its own, with no scene object, so reading a field must not need
    // one.
    auto component = type->create();
    for (auto& [name, value] : c.fields.items()) {
      const FieldInfo* field = type->FindField(name);
      // An assertion, since the next check goes through this pointer.
      ASSERT_NE(field, nullptr) << c.type << "." << name;
      std::string error;
      EXPECT_TRUE(field->read(*component, value, reader, error)) << c.type << "." << name << ": " << error;
    }
  }
  // One read checked through the component itself.
  auto text = ComponentRegistry::Instance().Find("TextMesh")->create();
  std::string error;
  ComponentRegistry::Instance().Find("TextMesh")->FindField("alignment")->read(*text, "Right", reader, error);
  EXPECT_EQ(static_cast<TextMesh&>(*text).alignment, TextAlignment::Right);
  // An unknown enum name is refused by returning false.
  EXPECT_FALSE(ComponentRegistry::Instance().Find("TextMesh")->FindField("alignment")->read(*text, "Sideways",
                                                                                             reader, error));
}

}  // namespace
