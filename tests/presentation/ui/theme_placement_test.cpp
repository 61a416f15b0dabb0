// Per-theme placement of the pad (depth only) and the push button (position and materials),
// with themes matched by asset name.
#include "playspace/themes/ThemeController.h"
#include "tests/presentation/ui/AnswerInputFixture.h"

using namespace platform;
using namespace answertest;
using Quorvel::Engine::Themes::ThemeController;
using Quorvel::Engine::Themes::WorldThemeAsset;

namespace {

// Makes a new asset on each call, so two themes of the same name are different objects and a match
// can come from the name alone.
std::shared_ptr<const WorldThemeAsset> Theme(const char* name) { return std::make_shared<const WorldThemeAsset>(name); }

class ThemePlacementTest : public AnswerInputFixture {};

// "Market" finds the entry "market", so case does not matter. From (1, 2, 3) only z changes, to
// -1, and an unknown or null theme afterwards leaves the pad there.
TEST_F(ThemePlacementTest, ThePadTakesOnlyItsThemeDepth) {
  auto& pad = BuildPad(nullptr);
  pad.themeZPositions = {{Theme("tubes"), 2.5f}, {Theme("market"), -1.0f}};
  pad.GetTransform().SetLocalPosition(Vec3(1, 2, 3));
  testsupport::LogCapture log;
  pad.ApplyThemeDepth(Theme("Market"));
  EXPECT_EQ(pad.GetTransform().LocalPosition(), Vec3(1, 2, -1));
  pad.ApplyThemeDepth(Theme("factory"));
  pad.ApplyThemeDepth(nullptr);
  EXPECT_EQ(pad.GetTransform().LocalPosition(), Vec3(1, 2, -1));
  EXPECT_TRUE(log.Contains("UI_NumberSelection: No Z position data found for theme factory"));
  EXPECT_TRUE(log.Contains("UI_NumberSelection: No active theme found."));
}

TEST_F(ThemePlacementTest, ThePadLooksForTheThemeWhenItWakes) {
  // The capture has to be open before the pad is built, because the message comes while it wakes.
  testsupport::LogCapture log;
  BuildPad(nullptr);
  EXPECT_TRUE(log.Contains("UI_NumberSelection: ThemeController reference is not assigned."));

  log.Clear();
  auto& themes = world->CreateObject("Themes").AddComponent<ThemeController>();
  // Built inactive, so the controller is in place before the pad wakes and looks for it. This
  // controller has no theme active, which leads to a different message from a missing controller.
  auto& pad = BuildPad(nullptr, 3, false);
  pad.themeController = Ref<ThemeController>(&themes);
  pad.Object().SetActive(true);
  EXPECT_TRUE(log.Contains("UI_NumberSelection: No active theme found."));
}

TEST_F(ThemePlacementTest, TheButtonTakesItsThemePositionAndMaterials) {
  auto& o = world->CreateObject("Submit");
  auto& base = o.CreateChild("Base").AddComponent<MeshRenderer>();
  auto& rim = o.CreateChild("Rim").AddComponent<MeshRenderer>();
  auto& button = o.AddComponent<UI_SubmitButton>();
  button.buttonBaseMeshRenderer = Ref<MeshRenderer>(&base);
  button.buttonRimMeshRenderer = Ref<MeshRenderer>(&rim);
  auto baseMat = Material::Create("base"), rimMat = Material::Create("rim");
  // Positions and materials are two separate tables, each searched by name. "TUBES" in the second
  // checks that the material lookup ignores case too.
  button.themePositions = {{Theme("tubes"), Vec3(4, 5, 6)}};
  button.themeMaterials = {{Theme("TUBES"), baseMat, rimMat}};
  button.ApplyThemePlacement(Theme("tubes"));
  EXPECT_EQ(o.GetTransform().LocalPosition(), Vec3(4, 5, 6));
  EXPECT_EQ(base.SharedMaterial(), baseMat);
  EXPECT_EQ(rim.SharedMaterial(), rimMat);

  // An unknown theme is reported once for each table, and a null theme has a message of its own.
  // Neither moves the button from (4, 5, 6).
  testsupport::LogCapture log;
  button.ApplyThemePlacement(Theme("market"));
  button.ApplyThemePlacement(nullptr);
  EXPECT_EQ(o.GetTransform().LocalPosition(), Vec3(4, 5, 6));
  EXPECT_TRUE(log.Contains("UI_SubmitButton: No position data found for theme market"));
  EXPECT_TRUE(log.Contains("UI_SubmitButton: No material data found for theme market"));
  EXPECT_TRUE(log.Contains("UI_SubmitButton: No active theme found."));
}

}  // namespace
