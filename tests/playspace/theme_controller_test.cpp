/*
 * Checks how a theme controller turns a level's theme into a scene: which root is switched on,
 * which template is placed under it, and which zones, drag region, spawn provider and ambient
 * colour it then answers with. Most tests wire a controller through the fixture, apply a level and
 * query the controller, since its answers depend on the theme applied last. Templates come from a
 * store shared by name, which tests clear to play a theme without one. The last two tests go
 * through a scene file and the packed content instead.
 */
#include <algorithm>
#include <filesystem>
#include <unistd.h>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/config/LevelData.h"
#include "playspace/DragRegionPolygon.h"
#include "playspace/DropZone.h"
#include "playspace/OutOfBoundsManager.h"
#include "playspace/themes/IThemeSpawnProvider.h"
#include "playspace/themes/ThemeController.h"
#include "playspace/themes/ThemePrefabStore.h"
#include "platform/content/ContentPacker.h"
#include "platform/content/ContentSystem.h"
#include "platform/content/DataAsset.h"
#include "platform/render/RenderSettings.h"
#include "platform/scene/World.h"
#include "tests/playspace/ThemeTestSupport.h"
#include "tests/support/LogCapture.h"

using Quorvel::Config::DropZoneLayoutType;
using Quorvel::Config::LevelData;
using Quorvel::Engine::Themes::DragRegionLayoutSceneEntry;
using Quorvel::Engine::Themes::DragRegionPolygon;
using Quorvel::Engine::Themes::DropZoneLayoutSceneEntry;
using Quorvel::Engine::Themes::ThemeController;
using Quorvel::Engine::Themes::ThemePrefabStore;
using Quorvel::Engine::Themes::ThemeSceneAssignment;
using Quorvel::Engine::Themes::WorldThemeAsset;
using platform::LogType;

namespace {

// The asset carries nothing but its name, which is enough for the controller to find the theme's
// key and wiring.
std::shared_ptr<const WorldThemeAsset> Theme(const std::string& name) {
  return std::make_shared<const WorldThemeAsset>(name);
}

class ThemeControllerTest : public testsupport::PlayspaceFixture {
 protected:
  ThemeController& MakeController() { return MakeThemeController(); }

  LevelData Level(const std::string& theme) {
    LevelData level;
    // An empty name leaves the level without a theme asset, which is the case where the controller
    // has to pick one itself.
    if (!theme.empty()) level.worldThemeAsset = Theme(theme);
    return level;
  }
};

// The zones, drag region, spawn points and out-of-bounds volumes live in the main scene under
// each theme's root, so a theme whose template never loaded still plays a full layout.
TEST_F(ThemeControllerTest, EveryThemeAnswersItsZonesForOneTwoThreeAndTenLeftToRightWithOrWithoutItsTemplate) {
  for (const auto& f : testsupport::ThemeFiles())
   for (bool preloaded : {true, false}) {
    SCOPED_TRACE(std::string(f.key) + (preloaded ? " with its template" : " without its template"));
    ResetWorld();
    // The store is static and outlives the world, so templates registered for the previous case
    // would otherwise still be found in the case without one.
    ThemePrefabStore::Clear();
    auto& controller = MakeThemeController(preloaded);
    auto level = Level(f.key);
    controller.ApplyTheme(&level);
    ASSERT_NE(controller.ActiveSceneAssignment(), nullptr);
    platform::SceneObject& root = *controller.ActiveSceneAssignment()->environmentRoot;
    EXPECT_TRUE(root.ActiveInHierarchy());
    if (preloaded) {
      // Asserted, since the next line reads through the pointer.
      ASSERT_NE(controller.ActiveThemePrefabInstance(), nullptr) << f.key;
      EXPECT_EQ(controller.ActiveThemePrefabInstance()->Parent(), &root);
    } else {
      EXPECT_EQ(controller.ActiveThemePrefabInstance(), nullptr);
    }
    // These are the counts each theme has a layout for. Their sum, 1 + 2 + 3 + 10 = 16, is the
    // number of zones for each theme in the total checked below.
    for (int count : {1, 2, 3, 10}) {
      auto zones = controller.ResolveDropZonesForCount(count);
      ASSERT_EQ(zones.size(), static_cast<std::size_t>(count)) << f.key << " " << count;
      for (DropZone* z : zones) {
        EXPECT_TRUE(z->Object().IsDescendantOf(root)) << "the scene's own zones";
        EXPECT_TRUE(z->volume) << "every zone has its trigger box";
      }
      // The authored order is left to right (a ten-frame row by row), so a stable sort by x
      // keeps it: zone i is the i-th of the list.
      auto sorted = zones;
      // Stability matters for the ten-frame, where two zones share each x and must stay in their
      // listed order.
      std::stable_sort(sorted.begin(), sorted.end(), [](DropZone* a, DropZone* b) {
        return a->GetTransform().Position().x < b->GetTransform().Position().x;
      });
      if (count < 10) {
        EXPECT_EQ(sorted, zones) << f.key << " " << count;
      } else {
        // Cells of a column share x: the stable sort keeps the top row's cell first.
        for (int i = 0; i < 10; i += 2) {
          EXPECT_FLOAT_EQ(sorted[i]->GetTransform().Position().x, sorted[i + 1]->GetTransform().Position().x);
          EXPECT_GT(sorted[i]->GetTransform().Position().z, sorted[i + 1]->GetTransform().Position().z);
        }
      }
    }
    EXPECT_EQ(controller.GetAllManagedDropZones().size(), 48u) << "sixteen for each of the three themes";
    EXPECT_NE(controller.GetSpawnProvider(), nullptr) << f.key;
    std::vector<platform::Vec3> region;
    ASSERT_NE(controller.GetDragRegionProvider(), nullptr);
    EXPECT_TRUE(controller.GetDragRegionProvider()->TryGetDragRegion(region));
    EXPECT_EQ(controller.GetActiveOutOfBoundsTriggers().size(), 1u);
    EXPECT_NE(world->FindObject("OutOfBoundsManager"), nullptr) << "created for the theme's volume";
  }
}

// Keys are found inside the name, whatever its case. A name that holds two of them shows the order
// of the search: "market_tubes" gives tubes, so that key is tried before market.
TEST_F(ThemeControllerTest, ThemeNamesResolveToTheirTemplateKeys) {
  struct Case {
    const char* name;
    const char* key;  // nullptr: unresolved
  } cases[] = {{"Tubes_World", "tubes"}, {"TUBES", "tubes"},   {"Market", "market"},
               {"theFactory", "factory"}, {"market_tubes", "tubes"}, {"forest", nullptr}};
  for (const auto& c : cases) {
    WorldThemeAsset theme(c.name);
    auto key = ThemeController::ResolveThemePrefabKey(&theme);
    if (c.key)
      EXPECT_EQ(key.value_or("?"), c.key) << c.name;
    else
      EXPECT_FALSE(key) << c.name;
  }
  // Captured only from here on, so the count covers the call with a null theme and not the unknown
  // name in the table.
  testsupport::LogCapture log;
  EXPECT_FALSE(ThemeController::ResolveThemePrefabKey(nullptr));
  EXPECT_EQ(log.Count(LogType::Error, "Could not resolve theme prefab key"), 1);
}

// Applying a theme that is already active must keep its instance, or each level of the same theme
// would rebuild the scenery. A root that was switched off from outside is the exception, as the
// theme is then no longer showing.
TEST_F(ThemeControllerTest, ApplyingTheActiveThemeAgainOnlyActsAfterItsRootWasSwitchedOff) {
  auto& controller = MakeController();
  auto level = Level("market");
  controller.ApplyTheme(&level);
  platform::SceneObject* first = controller.ActiveThemePrefabInstance();
  // The wiring order is tubes, market, factory, so index 1 is the theme applied here and the other
  // two must be off.
  auto& roots = controller.sceneAssignments;
  EXPECT_TRUE(roots[1].environmentRoot->ActiveSelf());
  EXPECT_FALSE(roots[0].environmentRoot->ActiveSelf());
  EXPECT_FALSE(roots[2].environmentRoot->ActiveSelf());

  controller.ApplyTheme(&level);
  EXPECT_EQ(controller.ActiveThemePrefabInstance(), first) << "already applied";

  roots[1].environmentRoot->SetActive(false);
  controller.ApplyTheme(&level);
  // The old pointer is compared by address and not read, as the object behind it may be gone by
  // now.
  EXPECT_NE(controller.ActiveThemePrefabInstance(), first);
  EXPECT_TRUE(roots[1].environmentRoot->ActiveSelf());
}

// The level names no theme, and tubes comes first among those available. The instance must carry
// the name of the template it was made from.
TEST_F(ThemeControllerTest, LevelWithoutThemeUsesTheFirstAvailableOne) {
  auto& controller = MakeController();
  auto level = Level("");
  controller.ApplyTheme(&level);
  ASSERT_TRUE(controller.ActiveThemeAsset());
  EXPECT_EQ(controller.ActiveThemeAsset()->Name(), "tubes");
  EXPECT_EQ(controller.ActiveThemePrefabInstance()->Name(), "themeTubes_asset");
}

TEST_F(ThemeControllerTest, MissingPiecesAreReportedAndSkipped) {
  auto& controller = MakeController();
  // One capture spans all the steps below, so each count of 1 also says that no later step repeats
  // the message.
  testsupport::LogCapture log;
  controller.ApplyTheme(nullptr);
  EXPECT_EQ(log.Count(LogType::Warning, "ThemeController.ApplyTheme called with null LevelData"), 1);

  // A theme name that matches no wiring, so there is no root and every query has to come back
  // empty rather than fall back on another theme.
  auto unwired = Level("forest");
  controller.ApplyTheme(&unwired);
  EXPECT_EQ(log.Count(LogType::Warning, "No environmentRoot set for active theme scene assignment."), 1);
  EXPECT_TRUE(controller.ResolveDropZonesForCount(1).empty());
  EXPECT_EQ(controller.GetSpawnProvider(), nullptr);

  // Takes away the templates the fixture registered, so tubes has its wiring but nothing to spawn.
  ThemePrefabStore::Clear();
  auto tubes = Level("tubes");
  controller.ApplyTheme(&tubes);
  EXPECT_EQ(log.Count(LogType::Warning, "Theme prefab for key 'tubes' was not preloaded. Skipping spawn."), 1);
  EXPECT_EQ(controller.ResolveDropZonesForCount(1).size(), 1u) << "the zones do not come with the template";
  // This one error comes from the query made under the unwired theme. The query for tubes found
  // its zone and added none.
  EXPECT_EQ(log.Count(LogType::Error, "No scene drop zones configured for requested count 1."), 1);
}

TEST_F(ThemeControllerTest, CountsWithoutLayoutGiveAnEmptyListAndCustomCountsBelowTwoAnswerOne) {
  auto& controller = MakeController();
  auto level = Level("factory");
  controller.ApplyTheme(&level);
  // Starts after the theme is applied, so only the query's own message is counted.
  testsupport::LogCapture log;
  EXPECT_TRUE(controller.ResolveDropZonesForCount(4).empty());
  EXPECT_EQ(log.Count(LogType::Error, "No scene drop zones configured for requested count 4."), 1);

  // The custom number counts for the custom type alone: a single layout with 5 still answers 1.
  // For the custom type, 0 is raised to 1 and 4 is kept.
  struct Case {
    DropZoneLayoutType type;
    int custom;
    int count;
  } cases[] = {{DropZoneLayoutType::Single, 5, 1},  {DropZoneLayoutType::Double, 1, 2},
               {DropZoneLayoutType::Triple, 1, 3},  {DropZoneLayoutType::TenFrame, 1, 10},
               {DropZoneLayoutType::Custom, 0, 1},  {DropZoneLayoutType::Custom, 1, 1},
               {DropZoneLayoutType::Custom, 4, 4}};
  for (const auto& c : cases) {
    DropZoneLayoutSceneEntry entry{c.type, c.custom, {}};
    EXPECT_EQ(entry.ResolveCount(), c.count) << static_cast<int>(c.type) << " " << c.custom;
  }
}

TEST_F(ThemeControllerTest, DragLayoutWithoutProviderFallsBackToTheGeneralRegion) {
  auto& controller = MakeController();
  auto& general = world->CreateObject("General").AddComponent<DragRegionPolygon>();
  auto& two = world->CreateObject("Two").AddComponent<DragRegionPolygon>();
  // The entry for tubes, changed before the theme is applied.
  auto& wiring = controller.sceneAssignments[0];
  wiring.dragRegionProvider = &general;
  // Covers two ways to end up at the general region: a count of 3 has an entry without a provider,
  // and a count of 10 has no entry at all. Only the count of 2 has a region of its own.
  wiring.dragRegionLayouts = {DragRegionLayoutSceneEntry{DropZoneLayoutType::Double, 1, &two},
                              DragRegionLayoutSceneEntry{DropZoneLayoutType::Triple, 1, nullptr}};
  auto level = Level("tubes");
  controller.ApplyTheme(&level);
  EXPECT_EQ(controller.GetDragRegionProviderForCount(2), &two);
  EXPECT_EQ(controller.GetDragRegionProviderForCount(3), &general);
  EXPECT_EQ(controller.GetDragRegionProviderForCount(10), &general);
}

TEST_F(ThemeControllerTest, SpawnProviderThatIsNoProviderFallsBackToTheSearch) {
  auto& controller = MakeController();
  // A component of an unrelated type. The field accepts it, so the mismatch can only come to light
  // when the controller asks it for the provider interface.
  controller.sceneAssignments[0].spawnProvider = &world->CreateObject("NotAProvider").AddComponent<OutOfBoundsManager>();
  auto level = Level("tubes");
  controller.ApplyTheme(&level);
  // Opened after the theme is applied, so the single warning belongs to the query below.
  testsupport::LogCapture log;
  EXPECT_NE(controller.GetSpawnProvider(), nullptr);
  EXPECT_EQ(log.Count(LogType::Warning, "Assigned spawnProvider does not implement IThemeSpawnProvider"), 1);
}

TEST_F(ThemeControllerTest, AmbientColourIsAppliedAndLogged) {
  auto& controller = MakeController();
  testsupport::LogCapture log;
  auto level = Level("tubes");
  controller.ApplyTheme(&level);
  EXPECT_TRUE(log.Contains("ThemeController: Applied ambient color: RGBA(0.835, 0.835, 0.835, 1.000)"));
  // 213 / 255 is about 0.8353, which the log line rounds to 0.835.
  EXPECT_FLOAT_EQ(platform::RenderSettings::AmbientLight().r, 213.0f / 255.0f);
}

TEST_F(ThemeControllerTest, StoreIgnoresCaseAndForgetsReleasedTemplates) {
  // This pointer is the owner. The store keeps only a reference, which is what lets the template
  // disappear from it further down.
  auto released = platform::SceneObject::CreateTemplate("themeMarket_asset");
  ThemePrefabStore::Register("MARKET", platform::Ref<platform::SceneObject>(released.get()));
  // An empty key and a null template must both be ignored, which leaves the entry for market as
  // the only one in the store.
  ThemePrefabStore::Register("", platform::Ref<platform::SceneObject>(released.get()));
  ThemePrefabStore::Register("tubes", nullptr);
  platform::Ref<platform::SceneObject> found;
  EXPECT_TRUE(ThemePrefabStore::TryGet("market", found));
  EXPECT_EQ(found.Get(), released.get());
  EXPECT_FALSE(ThemePrefabStore::TryGet("tubes", found));
  EXPECT_FALSE(ThemePrefabStore::TryGet("", found));
  EXPECT_EQ(ThemePrefabStore::Prefabs().size(), 1u);

  // The entry was never removed by hand, so the lookup itself has to notice that its template no
  // longer exists.
  released.reset();  // the content was released
  EXPECT_FALSE(ThemePrefabStore::TryGet("market", found));
  EXPECT_FALSE(found);
}

// The main scene wires its themes in the scene file.
TEST_F(ThemeControllerTest, SceneFilesWireThemesToTheirObjects) {
  // The zones are listed as b, a, against their order from left to right, to show that the list
  // decides and not the position. The root starts inactive, so finding it later proves that the
  // theme switched it on, and no template is spawned, so none has to be registered.
  const char* text = R"({ "objects": [
    { "id": "controller", "name": "ThemeController", "components": [ { "type": "ThemeController", "fields": {
        "availableThemes": ["market"],
        "spawnDynamicThemePrefab": false,
        "sceneAssignments": [ { "themeAsset": "Market", "environmentRoot": "env",
                                "dropZoneLayouts": [ { "layoutType": "Double", "dropZones": ["b", "a"] } ],
                                "dragRegionProvider": "region",
                                "ambientColor": [0.5, 0.25, 1] } ] } } ] },
    { "id": "env", "name": "Env_Market", "active": false, "children": [
        { "id": "a", "name": "A", "position": [-2, 0, 0], "components": [ { "type": "DropZone" } ] },
        { "id": "b", "name": "B", "position": [2, 0, 0], "components": [ { "type": "DropZone" } ] },
        { "id": "region", "name": "Region", "components": [ { "type": "DragRegionPolygon" } ] } ] } ] })";
  std::string error;
  auto doc = platform::ReadSceneFile(text, "Main.json", error);
  ASSERT_TRUE(doc) << error;
  // The document is captured by value because the callback may run in a later frame. Returning
  // true reports the scene as loaded.
  auto load = world->LoadSceneAsync(
      "Main", "", -1,
      [doc](platform::World& w, platform::Scene&) {
        platform::InstantiateDocument(w, *doc);
        return true;
      },
      platform::LoadSceneMode::Additive, true);
  // Loading takes a number of frames that is not fixed here, so the loop stops as soon as it is
  // done and gives up after ten.
  for (int i = 0; i < 10 && !load.IsDone(); ++i) Step();
  ASSERT_TRUE(load.Succeeded());
  auto* controller = world->FindFirst<ThemeController>();
  ASSERT_NE(controller, nullptr);
  // Written in another case than the wiring's "Market", so the match must ignore case.
  auto level = Level("MARKET");
  controller->ApplyTheme(&level);
  auto* env = world->FindObject("Env_Market");
  ASSERT_NE(env, nullptr) << "switched on by the theme";
  auto zones = controller->ResolveDropZonesForCount(2);
  ASSERT_EQ(zones.size(), 2u);
  // B stands at x = 2, to the right of A at x = -2, and still comes first, as in the file.
  EXPECT_EQ(zones[0]->Object().Name(), "B");
  EXPECT_TRUE(zones[0]->Object().IsDescendantOf(*env)) << "references point at the scene's copies";
  EXPECT_EQ(controller->GetDragRegionProvider(), env->FindChild("Region")->GetComponent<DragRegionPolygon>());
  // The three parts of the colour differ, so a mix-up of the channels would show.
  EXPECT_FLOAT_EQ(platform::RenderSettings::AmbientLight().g, 0.25f);
}

// The shipped content: each theme asset, its template with the full layout, and the check mark.
TEST_F(ThemeControllerTest, ShippedContentHoldsTheThemesAndTheCheckMark) {
  namespace fs = std::filesystem;
  // The process id keeps test runs that go on at the same time out of each other's folder, and the
  // removal clears what an earlier process with the same id may have left.
  fs::path out = fs::temp_directory_path() / ("quorvel_themes_" + std::to_string(::getpid()));
  fs::remove_all(out);
  auto report = platform::PackContent(std::string(QUORVEL_SOURCE_DIR) + "/assets", out);
  ASSERT_TRUE(report.ok) << report.error;
  auto& content = world->Service<platform::ContentSystem>();
  // Loads advance only while the world is stepped, so waiting means stepping. The limit turns a
  // load that never ends into a failed check instead of a hang.
  auto wait = [&](const auto& handle) {
    for (int i = 0; i < 2000 && !handle.IsDone(); ++i) Step();
    return handle.Succeeded();
  };
  ASSERT_TRUE(wait(content.LoadCatalogAsync((out / "catalog.json").string())));

  struct Case {
    const char* themeKey;
    const char* templateKey;
    const char* templateName;
  } cases[] = {{"tubes", "Assets/Prefabs/themes/themeTubes_asset.prefab", "themeTubes_asset"},
               {"market", "Assets/Prefabs/themes/themeMarket_asset.prefab", "themeMarket_asset"},
               {"factory", "Assets/Prefabs/themes/themeFactory_asset.prefab", "themeFactory_asset"}};
  for (const auto& c : cases) {
    // Both loads are requested before either is waited for, so they can advance in the same
    // frames.
    auto theme = content.LoadAsset<platform::DataAsset>(c.themeKey);
    auto prefab = content.LoadAsset<platform::SceneObject>(c.templateKey);
    ASSERT_TRUE(wait(theme)) << c.themeKey;
    ASSERT_TRUE(wait(prefab)) << c.templateKey;
    EXPECT_EQ(theme.Result()->Name(), c.themeKey);
    EXPECT_EQ(theme.Result()->ClassName(), "WorldThemeAsset");
    EXPECT_EQ(prefab.Result()->Name(), c.templateName);
  }
  auto check = content.LoadAsset<platform::SceneObject>("Assets/Prefabs/checkMark.prefab");
  ASSERT_TRUE(wait(check));
  EXPECT_EQ(check.Result()->Name(), "checkMark");
  // The content is released before its files are deleted, so nothing loaded still depends on the
  // folder.
  content.ReleaseAll();
  fs::remove_all(out);
}

}  // namespace
