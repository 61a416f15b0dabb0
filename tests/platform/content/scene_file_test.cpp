/*
 * Checks that scene and template JSON either becomes live objects with their references joined up,
 * or is refused with an error that names the file and the JSON path. The first two tests hand
 * literal text straight to the readers. The rest go through the content system: load a catalog,
 * request an asset or scene, step frames until the handle is done, and only then read the result.
 * Unloading is checked from both sides, through the scene's handle and through the world.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/content/ContentSystem.h"
#include "platform/content/SceneFile.h"
#include "tests/platform/content/ContentFixture.h"
#include "tests/support/LogCapture.h"

using namespace platform;
using contenttest::ContentFixture;
using contenttest::Label;
using contenttest::Spinner;
using contenttest::WriteText;

namespace {

class SceneFileTest : public ContentFixture {};

TEST_F(SceneFileTest, FaultsNameTheFileAndTheJsonPath) {
  // error holds only the start of the expected message. That lets the malformed text in the last
  // row match on the file name alone, whatever the parser says after it.
  struct Case {
    const char* json;
    const char* error;
  };
  // Indexes in the paths count from 0, so the second component of the second object is
  // /objects/1/components/1. The id row shows that the number 1 and the string "1" are the same
  // id.
  const Case cases[] = {
      {R"({"objects": [{"name": "A"}, {"name": "B", "components": [{"type": "Spinner"}, {"type": "Foo"}]}]})",
       "Scenes/Main.json: /objects/1/components/1: unknown component type 'Foo'"},
      {R"({"objects": [{"components": [{"type": "Spinner", "fields": {"sped": 1}}]}]})",
       "Scenes/Main.json: /objects/0/components/0/fields/sped: unknown field 'sped' of Spinner"},
      {R"({"objects": [{"components": [{"type": "Spinner", "fields": {"speed": "fast"}}]}]})",
       "Scenes/Main.json: /objects/0/components/0/fields/speed: expected a number"},
      {R"({"objects": [{"children": [{"name": "C", "colour": 1}]}]})",
       "Scenes/Main.json: /objects/0/children/0/colour: unknown key 'colour'"},
      {R"({"objects": [{"components": [{"type": "Spinner", "fields": {"target": "nobody"}}]}]})",
       "Scenes/Main.json: /objects/0/components/0/fields/target: no object with id 'nobody' in the file"},
      {R"({"objects": [{"id": 1}, {"id": "1"}]})", "Scenes/Main.json: /objects/1/id: id '1' is used twice"},
      {R"({"objects": [{"position": [1, 2]}]})", "Scenes/Main.json: /objects/0/position: expected a list of 3 numbers"},
      {R"({"objects": [{"layer": 40}]})", "Scenes/Main.json: /objects/0/layer: expected a layer from 0 to 31"},
      {R"({"objects": [)", "Scenes/Main.json: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    std::string error;
    EXPECT_EQ(ReadSceneFile(c.json, "Scenes/Main.json", error), nullptr);
    // With a start position of 0, rfind can match only at index 0, so this is a starts-with check.
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
  }
  std::string error;
  // Both objects are empty, so the root count is the only thing left to refuse.
  EXPECT_EQ(ReadTemplateFile(R"({"objects": [{}, {}]})", "Prefabs/Two.json", error), nullptr);
  EXPECT_NE(error.find("exactly one root object"), std::string::npos) << error;
}

TEST_F(SceneFileTest, DeepNestingIsRefusedWithoutCrashing) {
  std::string text = R"({"objects": [)";
  // Each pass opens an object and a list, which makes 400 levels inside the outer two. The second
  // loop closes them all, so the text is well formed and the refusal has to come from its depth.
  for (int i = 0; i < 200; ++i) text += R"({"children": [)";
  for (int i = 0; i < 200; ++i) text += "]}";
  text += "]}";
  std::string error;
  EXPECT_EQ(ReadSceneFile(text, "Deep.json", error), nullptr);
  EXPECT_NE(error.find("Deep.json"), std::string::npos) << error;
}

TEST_F(SceneFileTest, TemplateWithAnInternalReferenceInstantiatesWithTheReferenceRemapped) {
  LoadCatalog(CatalogPath());
  auto h = content->LoadAsset<SceneObject>("Prefabs/Spinner");
  ASSERT_TRUE(StepUntilDone(h));
  ASSERT_TRUE(h.Succeeded()) << h.Error();
  const SceneObject& tmpl = *h.Result();
  EXPECT_EQ(Spinner::created, 0) << "templates are inert";

  // The rotation is the identity and the offset is along x only, so the Arm's y of 1 checked below
  // comes from the template.
  SceneObject& copy = InstantiateTemplate(*world, tmpl, Vec3(5, 0, 0), Quat(1, 0, 0, 0));
  EXPECT_EQ(copy.Name(), "Spinner");
  EXPECT_EQ(Spinner::created, 1);
  auto* spinner = copy.GetComponent<Spinner>();
  ASSERT_NE(spinner, nullptr);
  EXPECT_EQ(spinner->speed, 2);
  // Checked before the comparison below, where an empty target and a missing Arm would both be
  // null and so compare equal.
  ASSERT_TRUE(spinner->target);
  EXPECT_EQ(spinner->target.Get(), copy.FindChild("Arm")) << "points into the copy, not the template";
  EXPECT_FLOAT_EQ(copy.FindChild("Arm")->GetTransform().Position().y, 1);

  // The copy lives on after the template is released.
  EXPECT_TRUE(h.Release());
  EXPECT_TRUE(copy.IsAlive());
  EXPECT_TRUE(spinner->target);
}

// D13: objects, created and enabled, the loaded notification, then the handle; unloading
// through the handle releases it and the scene's content.
TEST_F(SceneFileTest, SceneByAddressLoadsAdditivelyAndUnloadsReleasingItsContent) {
  LoadCatalog(CatalogPath());
  Scene* first = world->ActiveScene();
  std::vector<std::string> order;
  // The component count is read when the notification runs, so "created 1" in the recorded text
  // proves that the components existed by then.
  auto sub = world->SceneLoaded.Subscribe([&](const Scene& s, LoadSceneMode) {
    order.push_back("loaded " + s.Name() + " created " + std::to_string(Spinner::created));
  });
  auto h = content->LoadScene("Scenes/Level", true, true, 100);
  h.OnCompleted([&] { order.push_back("handle"); });
  ASSERT_TRUE(StepUntilDone(h));
  ASSERT_TRUE(h.Succeeded()) << h.Error();
  EXPECT_EQ(order, (std::vector<std::string>{"loaded Level created 1", "handle"}));

  // level, board and sign are plain pointers into the scene, so they must not be used after the
  // unload further down.
  Scene* level = h.Result().Get();
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(level->Name(), "Level");
  EXPECT_EQ(level->Path(), "Scenes/Level");
  EXPECT_EQ(world->ActiveScene(), level);
  EXPECT_EQ(world->LoadedScenes().size(), 2u) << "additive: the first scene stays";
  ASSERT_EQ(level->RootCount(), 2u);
  SceneObject* board = level->RootObjects()[0];
  SceneObject* sign = level->RootObjects()[1];
  EXPECT_TRUE(board->CompareTag("Board"));
  EXPECT_EQ(board->Layer(), 3);
  EXPECT_NEAR(board->GetTransform().EulerAnglesWorld().y, 90, 1e-3);
  EXPECT_EQ(board->GetComponent<Spinner>()->target.Get(), sign) << "references across roots point at live copies";
  // Board and sign refer to each other, so no order of creation could fill both fields at once;
  // references have to be resolved after the objects exist.
  EXPECT_EQ(sign->GetComponent<Label>()->spinner.Get(), board->GetComponent<Spinner>());
  EXPECT_EQ(sign->GetComponent<Label>()->text, "hi");
  EXPECT_TRUE(content->IsLoaded("Scenes/Level"));

  // h becomes invalid as soon as the call returns, but the unload itself still takes frames and is
  // followed through its own handle.
  auto unload = content->UnloadScene(h);
  EXPECT_FALSE(h.IsValid()) << "unloading releases the handle at once";
  ASSERT_TRUE(StepUntilDone(unload));
  EXPECT_TRUE(unload.Succeeded()) << unload.Error();
  EXPECT_TRUE(unload.Result());
  EXPECT_EQ(world->FindScene("Level"), nullptr);
  EXPECT_EQ(world->ActiveScene(), first);
  EXPECT_FALSE(content->IsLoaded("Scenes/Level"));
  // A request with the released handle still returns an operation that completes, and the failure
  // is reported there.
  auto again = content->UnloadScene(h);
  ASSERT_TRUE(StepUntilDone(again));
  EXPECT_TRUE(again.Failed()) << "the handle is no longer valid";
  EXPECT_TRUE(unload.Release());
}

TEST_F(SceneFileTest, SceneHandleIsReleasedWhenItsSceneIsUnloadedAnotherWay) {
  LoadCatalog(CatalogPath());
  auto h = content->LoadScene("Scenes/Level");
  ASSERT_TRUE(StepUntilDone(h));
  ASSERT_TRUE(h.Succeeded()) << h.Error();
  // Here the world unloads the scene without the content system being asked. The content system
  // has to notice and give up both the handle and the content within the two frames.
  world->UnloadSceneAsync(*h.Result().Get());
  Steps(2);
  EXPECT_FALSE(h.IsValid());
  EXPECT_FALSE(content->IsLoaded("Scenes/Level"));
}

TEST_F(SceneFileTest, SceneWithAnUnknownComponentTypeFailsItsLoadWithFileAndPath) {
  // The source must be overwritten before packing and the catalog loaded after it, or the load
  // would see the earlier scene. Packing accepts the unknown type; it is found only when the scene
  // is loaded.
  WriteText(temp / "src/Scenes/Level.json",
            R"({"objects": [{"name": "A"}, {"name": "B", "components": [{"type": "Foo"}]}]})");
  auto report = PackContent(temp / "src", temp / "out");
  ASSERT_TRUE(report.ok) << report.error;
  LoadCatalog(CatalogPath());
  const auto scenesBefore = world->LoadedScenes().size();
  auto h = content->LoadScene("Scenes/Level");
  ASSERT_TRUE(StepUntilDone(h));
  EXPECT_TRUE(h.Failed());
  // The scene is requested by its address, without an extension, while the error names the source
  // file, with .json.
  EXPECT_NE(h.Error().find("Scenes/Level.json: /objects/1/components/0: unknown component type 'Foo'"),
            std::string::npos)
      << h.Error();
  EXPECT_EQ(world->LoadedScenes().size(), scenesBefore) << "no half-built scene is left";
  EXPECT_EQ(h.Result().Get(), nullptr);
}

}  // namespace
