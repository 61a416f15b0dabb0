/*
 * Checks that component fields written as JSON in an object template arrive in the members of the
 * components built from it. Both tests are tables: each row is formatted into a template with one
 * object and one component, ReadTemplateFile turns that into a SceneObject, and the component
 * found on it is compared with the row. Templates name components by type string, so the fixture
 * registers the platform's and the game's types before each test body runs. The second table also
 * holds values that must make the whole read fail.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include <fmt/format.h>

#include "core/GameComponents.h"
#include "core/engine/GameEngine.h"
#include "core/engine/RoundSetup.h"
#include "platform/PlatformComponents.h"
#include "platform/content/SceneFile.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Layers.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Image.h"
#include "platform/ui/TextMesh.h"
#include "playspace/themes/ThemeController.h"
#include "presentation/ui/UI_NumberButton.h"
#include "presentation/ui/UI_SubmitButton.h"
#include "tests/support/WorldFixture.h"

using namespace platform;
using Quorvel::Config::DropZoneLayoutType;
using Quorvel::Engine::GameEngine;
using Quorvel::Engine::RoundSetup;
using Quorvel::Engine::Themes::ThemeController;

namespace {

class GameComponentsTest : public testsupport::WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    RegisterPlatformComponents();
    Quorvel::RegisterGameComponents();
  }
};

// Fields a type shares with other types through its base are read into every one of them,
// beside the type's own fields.
TEST_F(GameComponentsTest, SharedFieldsReadOnEveryTypeThatHasThem) {
  // Built from the layer's name, so the expected mask follows the layer table instead of a fixed
  // bit number.
  const LayerMask ui = LayerMask::Of(Layers::NameToLayer("UI"));
  struct Case {
    const char* type;
    // A complete JSON object with its own braces, since it is pasted as it stands after the
    // "fields" key.
    const char* fields;
    // A std::function because the two button checks capture the mask, which a plain function
    // pointer could not hold.
    std::function<void(SceneObject&)> check;
  };
  const Case cases[] = {
      {"RoundSetup", R"({"spawnHeightMin": 0.75, "farWallInset": 2, "debug": true})",
       [](SceneObject& o) {
         const RoundSetup* s = o.GetComponent<RoundSetup>();
         // Exact comparison is sound here: 0.75, like 1.25 below, has an exact binary form, so no
         // rounding enters.
         EXPECT_EQ(s->spawnHeightMin, 0.75f);
         EXPECT_EQ(s->farWallInset, 2);
         EXPECT_TRUE(s->debug);
       }},
      {"GameEngine", R"({"spawnHeightMin": 1.25, "maxSpawnAttempts": 7, "debug": true, "autoStart": false})",
       [](SceneObject& o) {
         const GameEngine* e = o.GetComponent<GameEngine>();
         EXPECT_EQ(e->spawnHeightMin, 1.25f);
         EXPECT_EQ(e->maxSpawnAttempts, 7);
         EXPECT_TRUE(e->debug);
         EXPECT_FALSE(e->autoStart);
       }},
      {"UI_NumberButton", R"({"interactionLayer": ["UI"], "buttonNumber": 7})",
       [ui](SceneObject& o) {
         const UI_NumberButton* b = o.GetComponent<UI_NumberButton>();
         EXPECT_EQ(b->interactionLayer, ui);
         EXPECT_EQ(b->buttonNumber, 7);
       }},
      {"UI_SubmitButton", R"({"interactionLayer": ["UI"], "animationTriggerName": "press"})",
       [ui](SceneObject& o) {
         const UI_SubmitButton* b = o.GetComponent<UI_SubmitButton>();
         EXPECT_EQ(b->interactionLayer, ui);
         EXPECT_EQ(b->animationTriggerName, "press");
       }},
      {"BoxCollider", R"({"isTrigger": true, "size": [2, 3, 4]})",
       [](SceneObject& o) {
         const BoxCollider* c = o.GetComponent<BoxCollider>();
         EXPECT_TRUE(c->IsTrigger());
         EXPECT_EQ(c->size, Vec3(2, 3, 4));
       }},
      {"CapsuleCollider", R"({"isTrigger": true, "direction": "z"})",
       [](SceneObject& o) {
         const CapsuleCollider* c = o.GetComponent<CapsuleCollider>();
         EXPECT_TRUE(c->IsTrigger());
         EXPECT_EQ(c->direction, CapsuleDirection::Z);
       }},
      {"MeshRenderer", R"({"color": [1, 0, 0], "primitive": "Sphere"})",
       [](SceneObject& o) {
         const MeshRenderer* m = o.GetComponent<MeshRenderer>();
         // A fatal assertion leaves only this lambda, which is enough to keep the next line from
         // dereferencing a null material.
         ASSERT_NE(m->SharedMaterial(), nullptr);
         // The JSON gives three numbers, so this also pins the alpha to 1 when it is left out.
         EXPECT_EQ(m->SharedMaterial()->GetColor(), Color(1, 0, 0, 1));
         EXPECT_EQ(m->primitive, Primitive::Sphere);
       }},
      {"TextMesh", R"({"color": [0, 1, 0, 1], "raycastTarget": false, "text": "7", "alignment": "center"})",
       [](SceneObject& o) {
         const TextMesh* t = o.GetComponent<TextMesh>();
         EXPECT_EQ(t->color, Color(0, 1, 0, 1));
         EXPECT_FALSE(t->raycastTarget);
         EXPECT_EQ(t->text, "7");
         EXPECT_EQ(t->alignment, TextAlignment::Center);
       }},
      {"Image", R"({"raycastTarget": false, "mainTexture": "dots"})",
       [](SceneObject& o) {
         const Image* i = o.GetComponent<Image>();
         EXPECT_FALSE(i->raycastTarget);
         EXPECT_EQ(i->mainTexture, "dots");
       }},
      {"ThemeController",
       R"({"sceneAssignments": [{"dropZoneLayouts": [{"layoutType": "tenframe"}, {"layoutType": 2}]}]})",
       [](SceneObject& o) {
         const ThemeController* t = o.GetComponent<ThemeController>();
         // Both sizes are asserted before indexing, so a list that was not read ends the check
         // instead of reading past its end.
         ASSERT_EQ(t->sceneAssignments.size(), 1u);
         ASSERT_EQ(t->sceneAssignments[0].dropZoneLayouts.size(), 2u);
         // The enum is accepted in two spellings: the name "tenframe" gives TenFrame, and the
         // number 2 gives Triple.
         EXPECT_EQ(t->sceneAssignments[0].dropZoneLayouts[0].layoutType, DropZoneLayoutType::TenFrame);
         EXPECT_EQ(t->sceneAssignments[0].dropZoneLayouts[1].layoutType, DropZoneLayoutType::Triple);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    std::string error;
    // In the format string doubled braces come out as single literal ones; only the two plain {}
    // pairs take the type and the fields.
    auto object = ReadTemplateFile(
        fmt::format(R"({{"objects": [{{"components": [{{"type": "{}", "fields": {}}}]}}]}})", c.type, c.fields),
        "Prefabs/Probe.json", error);
    // A null object means the read failed, with the reason in error. This assertion ends the whole
    // test, so later rows do not run.
    ASSERT_NE(object, nullptr) << error;
    c.check(*object);
  }
}

// The layer mask of the push controls reads as the physics layer masks do, in every build.
TEST_F(GameComponentsTest, PushControlLayerMasksReadLikePhysicsLayerMasks) {
  struct Case {
    const char* mask;
    // When false, the read must fail and the expected mask is not looked at.
    bool read;
    LayerMask expected;
  };
  // A bare number is taken as the bits themselves: -1 sets all 32, -2 clears only bit 0, and 5
  // sets bits 0 and 2. A list holds layer names, so an unknown name or a number inside the list is
  // refused. 4294967296 is 2^32, one more than 32 bits can hold.
  const Case cases[] = {
      {"-1", true, LayerMask::Everything()},
      {"-2", true, LayerMask{0xFFFFFFFEu}},
      {"5", true, LayerMask{5u}},
      {R"(["Default", "UI"])", true, LayerMask::Of(0) | LayerMask::Of(Layers::NameToLayer("UI"))},
      {R"(["Nowhere"])", false, {}},
      {R"([7])", false, {}},
      {"4294967296", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    std::string error;
    auto object = ReadTemplateFile(fmt::format(R"({{"objects": [{{"components": [{{"type": "UI_NumberButton",
                                       "fields": {{"interactionLayer": {}}}}}]}}]}})",
                                               c.mask),
                                   "Prefabs/Tile.json", error);
    // One bad field makes the whole template come back null, not a button with a default mask, so
    // there is no component to look at.
    if (!c.read) {
      EXPECT_EQ(object, nullptr);
      continue;
    }
    ASSERT_NE(object, nullptr) << error;
    EXPECT_EQ(object->GetComponent<UI_NumberButton>()->interactionLayer, c.expected);
  }
}

}  // namespace
