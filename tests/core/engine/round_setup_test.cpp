/*
 * Checks how a round's drop zones and objects are set up, mostly on the real theme scenes. The
 * usual path activates the zones for the round's layout, runs a prefilled pass that puts objects
 * into them, then a second pass that places the rest on the floor or at the theme's spawn points.
 * The zones have to come first, because one pass fills them and the other keeps out of them. The
 * active zones are also held in a static list on DropZone, which outlives a world and is emptied
 * around each test. Further tests cover the floor geometry, placements that find no point at
 * first, and counts too large to allocate.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/config/LevelData.h"
#include "core/config/RoundData.h"
#include "core/engine/RoundSetup.h"
#include "playspace/DraggableObject.h"
#include "playspace/DropZone.h"
#include "playspace/themes/IThemeSpawnProvider.h"
#include "playspace/themes/ThemeController.h"
#include "playspace/themes/TransformSpawnProvider.h"
#include "platform/base/Random.h"
#include "platform/physics/BoxCollider.h"
#include "platform/render/Camera.h"
#include "platform/scene/Transform.h"
#include "platform/scene/World.h"
#include "tests/playspace/ThemeTestSupport.h"
#include "tests/support/LogCapture.h"

using platform::LogType;
using platform::Vec3;
using Quorvel::Config::BasicOperationMode;
using Quorvel::Config::DropZoneConfig;
using Quorvel::Config::DropZoneLayoutType;
using Quorvel::Config::LearningObjectiveType;
using Quorvel::Config::LevelData;
using Quorvel::Config::ObjectSpawnType;
using Quorvel::Config::PrefilledManipulative;
using Quorvel::Config::RoundData;
using Quorvel::Config::SpawnItem;
using Quorvel::Engine::RoundSetup;
using Quorvel::Engine::Themes::DropZoneLayoutSceneEntry;
using Quorvel::Engine::Themes::ThemeController;
using Quorvel::Engine::Themes::ThemeSceneAssignment;
using Quorvel::Engine::Themes::TransformSpawnProvider;
using Quorvel::Engine::Themes::WorldThemeAsset;

namespace {

// Loops that need a clean scene call ResetWorld() and then SetUp() again: the reset drops the
// camera and the engine object, and SetUp() makes new ones and renews the pointers below.
class RoundSetupTest : public testsupport::PlayspaceFixture {
 protected:
  void SetUp() override {
    PlayspaceFixture::SetUp();
    // The list is static, so it could still hold zones of a world that is gone.
    DropZone::SetActiveDropZones(nullptr);
    auto& cam = world->CreateObject("Main Camera");
    // Camera::Main() finds the camera by this tag, and the floor area is worked out from it.
    cam.SetTag(platform::Camera::kMainCameraTag);
    cam.GetTransform().SetPosition(Vec3(0, 10, -10));
    cam.GetTransform().SetRotation(platform::Euler(55, 0, 0));
    cam.AddComponent<platform::Camera>();
    setup = &world->CreateObject("GameEngine").AddComponent<RoundSetup>();
    setup->roundRoot = &world->CreateObject("Round_00");
    // The fixture and the component share this one object, so a test can change the objective
    // through level and the component sees it.
    level = std::make_shared<LevelData>();
    level->learningObjectiveType = LearningObjectiveType::Counting;
    *setup->levelData = level;
  }
  void TearDown() override {
    DropZone::SetActiveDropZones(nullptr);
    PlayspaceFixture::TearDown();
  }

  // Every kind uses the same apple prefab and differs only in its name, so tests tell objects
  // apart by name.
  SpawnItem Kind(const std::string& name, int count) {
    SpawnItem item;
    item.prefab = platform::Ref<platform::SceneObject>(&LoadTemplate("Prefabs/manipulatives/apple.prefab"));
    item.count = count;
    item.manipulativeName = name;
    return item;
  }

  // Applies the theme and takes its spawn provider when asked, as the round engine does.
  ThemeController& UseTheme(const std::string& key, bool withSpawnProvider) {
    auto& controller = MakeThemeController();
    LevelData themed;
    themed.worldThemeAsset = std::make_shared<const WorldThemeAsset>(key);
    controller.ApplyTheme(&themed);
    setup->themeController = &controller;
    // Without a provider the second pass places objects on the floor instead of at the theme's
    // points.
    if (withSpawnProvider) *setup->themeSpawnProvider = controller.GetSpawnProvider();
    return controller;
  }

  void RunPass(const std::shared_ptr<RoundData>& round, bool prefilled) {
    // The passes are coroutines that spread their work over frames, so the world is stepped until
    // the routine ends; 400 frames keep a stuck pass from hanging the test.
    auto handle = setup->StartRoutine(setup->SpawnManipulativesCoroutine(round, prefilled));
    for (int i = 0; i < 400 && handle.IsRunning(); ++i) Step();
    // A fatal failure leaves only this helper, so the calling test still goes on to its own
    // checks.
    ASSERT_FALSE(handle.IsRunning());
  }

  // Points into the current world and dangles after ResetWorld() until SetUp() has run.
  RoundSetup* setup = nullptr;
  std::shared_ptr<LevelData> level;
};

// The first source that applies decides alone: zone rules, then the ten-frame count when the
// objective is TenFrame, then the start count when it is switched on. Sources are not added
// together, and a negative count gives 0.
TEST_F(RoundSetupTest, PrefilledCountFollowsTheRulesThenTheTenFrameThenTheStartCount) {
  auto rule = [](bool enabled, std::vector<PrefilledManipulative> entries) {
    DropZoneConfig c;
    c.isEnabled = enabled;
    c.prefilledManipulatives = std::move(entries);
    return std::optional<DropZoneConfig>(c);
  };
  constexpr int kMax = std::numeric_limits<int>::max();
  struct Case {
    const char* name;
    std::vector<std::optional<DropZoneConfig>> configs;
    LearningObjectiveType objective;
    int tenFrameInitial;
    bool startWith;
    int startCount;
    // In the first case the enabled rule gives 2, its -4 counts as 0, and the disabled rule and
    // the empty slot add nothing, so the result is 2 although 7 and 9 are set as well. An enabled
    // rule without entries gives 0 and does not fall back to the start count of 3.
    int expected;
  } cases[] = {
      {"enabled rules only", {rule(true, {{"a", 2}, {"b", -4}}), rule(false, {{"a", 5}}), std::nullopt},
       LearningObjectiveType::TenFrame, 7, true, 9, 2},
      {"rules without entries", {rule(true, {})}, LearningObjectiveType::Counting, 0, true, 3, 0},
      {"huge counts clamp", {rule(true, {{"a", kMax}, {"b", kMax}})}, LearningObjectiveType::Counting, 0, false, 0, kMax},
      {"ten-frame", {}, LearningObjectiveType::TenFrame, 7, true, 3, 7},
      {"start count", {}, LearningObjectiveType::Counting, 7, true, 3, 3},
      {"negative start count", {}, LearningObjectiveType::Counting, 0, true, -3, 0},
      {"no start objects", {}, LearningObjectiveType::Counting, 0, false, 3, 0},
  };
  for (const auto& c : cases) {
    RoundData round;
    round.dropZoneConfigs = c.configs;
    round.initialCountForObjectsInDropZone = c.tenFrameInitial;
    round.startWithObjectsInDropZone = c.startWith;
    round.startObjectsCount = c.startCount;
    // Changes the level the component already holds; there is no need to assign it again.
    level->learningObjectiveType = c.objective;
    EXPECT_EQ(setup->GetPrefilledObjectCount(round), c.expected) << c.name;
  }
}

TEST_F(RoundSetupTest, ZonesAreActivatedLeftToRightAndIndexedThatWay) {
  auto& controller = world->CreateObject("ThemeController").AddComponent<ThemeController>();
  auto& root = world->CreateObject("Env");
  auto zoneAt = [&](const char* name, float x) {
    auto& o = root.CreateChild(name);
    o.GetTransform().SetPosition(Vec3(x, 0, 3));
    return &o.AddComponent<DropZone>();
  };
  DropZone* right = zoneAt("Right", 4);
  DropZone* left = zoneAt("Left", -4);
  DropZone* middle = zoneAt("Middle", 0);
  DropZone* single = zoneAt("Single", 0);
  ThemeSceneAssignment wiring;
  wiring.environmentRoot = &root;
  // The zones are wired as right, left, middle on purpose, so the order expected below can only
  // come from their positions.
  wiring.dropZoneLayouts = {DropZoneLayoutSceneEntry{DropZoneLayoutType::Single, 1, {single}},
                            DropZoneLayoutSceneEntry{DropZoneLayoutType::Triple, 1, {right, left, middle}}};
  controller.sceneAssignments.push_back(wiring);
  // Keeps the theme from spawning its own prefab, so the hand-made zones are the ones in use.
  controller.spawnDynamicThemePrefab = false;
  LevelData none;
  controller.ApplyTheme(&none);
  setup->themeController = &controller;

  auto round = std::make_shared<RoundData>();
  round->dropZoneLayoutType = DropZoneLayoutType::Triple;
  setup->SpawnDropZones(round);
  // Sorted by x: -4, 0, 4. The component's own list and the static one have to agree, and
  // ZoneIndex() follows the same order.
  EXPECT_EQ(setup->GetActiveDropZones(), (std::vector<DropZone*>{left, middle, right}));
  EXPECT_EQ(DropZone::GetActiveDropZones(), (std::vector<DropZone*>{left, middle, right}));
  EXPECT_EQ(left->ZoneIndex(), 0);
  EXPECT_EQ(middle->ZoneIndex(), 1);
  EXPECT_EQ(right->ZoneIndex(), 2);
  EXPECT_FALSE(single->Object().ActiveSelf()) << "managed zones outside the layout are switched off";

  round->dropZoneLayoutType = DropZoneLayoutType::Custom;
  // A custom count of 0 gives the one-zone layout, not an empty one.
  round->customDropZoneCount = 0;
  setup->SpawnDropZones(round);
  EXPECT_EQ(setup->GetActiveDropZones(), (std::vector<DropZone*>{single}));
  EXPECT_FALSE(left->Object().ActiveSelf());

  // A count the theme lacks: an error, and the shared list stays as it was.
  testsupport::LogCapture log;
  round->customDropZoneCount = 5;
  setup->SpawnDropZones(round);
  // The component's list is emptied, while the shared list keeps the zone of the last layout that
  // worked.
  EXPECT_TRUE(setup->GetActiveDropZones().empty());
  EXPECT_EQ(log.Count(LogType::Error, "GameEngine: Theme did not provide DropZones for requested layout."), 1);
  EXPECT_EQ(DropZone::GetActiveDropZones(), (std::vector<DropZone*>{single}));
}

TEST_F(RoundSetupTest, EveryThemeGetsPrefilledObjectsFirstThenTheRestOnItsFloorOrSpawnPoints) {
  struct Case {
    const char* theme;
    bool spawnPoints;
    ObjectSpawnType spawnType;
  };
  std::vector<Case> cases;
  // Four cases per theme: floor or spawn points, each with random and with grid placement.
  for (const auto& f : testsupport::ThemeFiles())
    for (bool points : {false, true})
      for (auto type : {ObjectSpawnType::AppearRandom, ObjectSpawnType::AppearGrid}) cases.push_back({f.key, points, type});
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.theme) + (c.spawnPoints ? " spawn points " : " floor ") +
                 std::string(Quorvel::Config::EnumName(c.spawnType)));
    ResetWorld();
    SetUp();
    auto& controller = UseTheme(c.theme, c.spawnPoints);
    auto round = std::make_shared<RoundData>();
    round->dropZoneLayoutType = DropZoneLayoutType::Double;
    round->objectSpawnType = c.spawnType;
    // Seven objects in all. The rules put 2 apples into the left zone and 1 star into the right
    // one, so the second pass owes 2 apples and 2 stars.
    round->manipulatives = {Kind("apple", 4), Kind("star", 3)};
    DropZoneConfig left, right;
    left.prefilledManipulatives = {{"apple", 2}};
    right.prefilledManipulatives = {{"star", 1}};
    round->dropZoneConfigs = {left, right};

    setup->SpawnDropZones(round);
    auto zones = setup->GetActiveDropZones();
    ASSERT_EQ(zones.size(), 2u);
    RunPass(round, true);
    // Only the 2 + 1 objects named by the rules may exist after the first pass.
    ASSERT_EQ(setup->spawnedRoundObjects->size(), 3u);
    EXPECT_EQ(zones[0]->GetDroppedItemCount(), 2);
    EXPECT_EQ(zones[1]->GetDroppedItemCount(), 1);
    for (auto* d : setup->GetSpawnedDraggableObjects()) {
      EXPECT_TRUE(d->IsFromPrefilledManipulatives());
      EXPECT_TRUE(d->IsDragFrozen()) << "the round adds";
    }

    RunPass(round, false);
    auto objects = setup->GetSpawnedDraggableObjects();
    ASSERT_EQ(objects.size(), 7u) << "no needed object is left out";
    int apples = 0;
    // The region objects may be dragged in; floor placements have to lie inside it.
    auto polygon = setup->ResolveDragRegionPolygon();
    std::vector<Vec3> points;
    if (c.spawnPoints) {
      auto* provider = dynamic_cast<TransformSpawnProvider*>(controller.GetSpawnProvider());
      ASSERT_NE(provider, nullptr);
      for (auto& p : provider->spawnPoints) points.push_back(p->GetTransform().Position());
    }
    // The list keeps spawn order, so the three prefilled objects sit at 0 to 2 and the second pass
    // starts at 3.
    for (std::size_t i = 3; i < objects.size(); ++i) {
      auto* d = objects[i];
      apples += d->GetManipulativeName() == "apple";
      EXPECT_FALSE(d->IsFromPrefilledManipulatives());
      EXPECT_EQ(d->GetCurrentDropZone(), nullptr);
      Vec3 p = d->GetTransform().Position();
      if (c.spawnPoints) {
        // With spawn points an object has to stand on one of the theme's points, whichever it is;
        // nothing is drawn from the floor.
        bool atPoint = std::any_of(points.begin(), points.end(), [&](Vec3 q) { return glm::distance(p, q) < 0.01f; });
        EXPECT_TRUE(atPoint) << platform::ToText(p);
      } else {
        EXPECT_TRUE(RoundSetup::IsPointInPolygon(p, polygon)) << platform::ToText(p);
        EXPECT_TRUE(setup->IsValidSpawnPosition(p)) << platform::ToText(p);
      }
      EXPECT_EQ(d->VisibleAreaCorners().size(), polygon.size());
    }
    // Four apples asked for, less the two already in the left zone: the second pass must not spawn
    // a prefilled object twice.
    EXPECT_EQ(apples, 2);
  }
}

TEST_F(RoundSetupTest, ImmediatePrefillMovesSpawnedObjectsIntoTheirZones) {
  UseTheme("tubes", false);
  auto round = std::make_shared<RoundData>();
  round->dropZoneLayoutType = DropZoneLayoutType::Double;
  round->manipulatives = {Kind("apple", 3), Kind("star", 2)};
  setup->SpawnDropZones(round);
  // No rules are set yet, so this pass puts all five objects on the floor, and the prefill below
  // has to move existing ones.
  RunPass(round, false);
  DropZoneConfig left, right;
  left.prefilledManipulatives = {{"star", 1}};
  // Asks for five apples while the round has three; the prefill moves those three and makes no new
  // ones.
  right.prefilledManipulatives = {{"apple", 5}};
  round->dropZoneConfigs = {left, right};
  setup->PrefillDropZonesFromConfig(*round);
  auto zones = setup->GetActiveDropZones();
  EXPECT_EQ(zones[0]->GetDroppedItemCount(), 1);
  EXPECT_EQ(zones[1]->GetDroppedItemCount(), 3) << "only the apples there are";
  for (auto* d : zones[1]->GetDroppedItems()) {
    // Being counted in the zone is not enough; the object must also have been moved inside it.
    EXPECT_TRUE(zones[1]->ContainsPoint(d->GetTransform().Position()));
    EXPECT_TRUE(d->IsFromPrefilledManipulatives());
  }
}

TEST_F(RoundSetupTest, TenFramePrefillPutsOneObjectOfTheFirstKindIntoEachOfTheFirstCells) {
  UseTheme("tubes", false);
  // The ten-frame count is used only with this objective; choosing the ten-frame layout alone does
  // not bring it in.
  level->learningObjectiveType = LearningObjectiveType::TenFrame;
  auto round = std::make_shared<RoundData>();
  round->dropZoneLayoutType = DropZoneLayoutType::TenFrame;
  round->initialCountForObjectsInDropZone = 7;
  round->manipulatives = {Kind("apple", 10), Kind("star", 2)};
  setup->SpawnDropZones(round);
  auto zones = setup->GetActiveDropZones();
  ASSERT_EQ(zones.size(), 10u);
  RunPass(round, true);
  for (std::size_t i = 0; i < zones.size(); ++i) {
    // Cells 0 to 6 hold one object each and cells 7 to 9 stay empty; the seven are spread out, not
    // stacked in the first cell.
    EXPECT_EQ(zones[i]->GetDroppedItemCount(), i < 7 ? 1 : 0) << i;
    for (auto* d : zones[i]->GetDroppedItems()) EXPECT_EQ(d->GetManipulativeName(), "apple");
  }
}

TEST_F(RoundSetupTest, PrimaryZoneTakesTheFirstKindsThenTheRestSpawnOnTheFloor) {
  UseTheme("market", false);
  auto round = std::make_shared<RoundData>();
  round->dropZoneLayoutType = DropZoneLayoutType::Double;
  round->startWithObjectsInDropZone = true;
  // Kinds are used up in list order: both of A, then one of B, which makes three. The other two of
  // B are left for the second pass.
  round->startObjectsCount = 3;
  round->manipulatives = {Kind("A", 2), Kind("B", 3)};
  setup->SpawnDropZones(round);
  RunPass(round, true);
  auto zones = setup->GetActiveDropZones();
  std::vector<std::string> names;
  for (auto* d : zones[0]->GetDroppedItems()) names.push_back(d->GetManipulativeName());
  EXPECT_EQ(names, (std::vector<std::string>{"A", "A", "B"}));
  // The start count fills only the leftmost zone, even when the layout has more.
  EXPECT_EQ(zones[1]->GetDroppedItemCount(), 0);
  RunPass(round, false);
  auto objects = setup->GetSpawnedDraggableObjects();
  ASSERT_EQ(objects.size(), 5u);
  EXPECT_EQ(objects[3]->GetManipulativeName(), "B");
  EXPECT_EQ(objects[4]->GetManipulativeName(), "B");
}

// With AutoFromDelta the sign of the delta decides: -2 takes away and leaves objects draggable, 2
// adds and freezes them. An explicit mode wins over the sign, so Subtract with 2 stays draggable
// and Add with -2 is frozen.
TEST_F(RoundSetupTest, PrefilledObjectsStayDraggableOnlyWhenTheRoundTakesAway) {
  struct Case {
    BasicOperationMode mode;
    int delta;
    bool frozen;
  } cases[] = {{BasicOperationMode::AutoFromDelta, -2, false},
               {BasicOperationMode::AutoFromDelta, 2, true},
               {BasicOperationMode::Subtract, 2, false},
               {BasicOperationMode::Add, -2, true}};
  for (const auto& c : cases) {
    ResetWorld();
    SetUp();
    UseTheme("factory", false);
    auto round = std::make_shared<RoundData>();
    round->basicOperationMode = c.mode;
    round->targetDelta = c.delta;
    round->startWithObjectsInDropZone = true;
    round->startObjectsCount = 1;
    round->manipulatives = {Kind("apple", 1)};
    setup->SpawnDropZones(round);
    RunPass(round, true);
    auto objects = setup->GetSpawnedDraggableObjects();
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0]->IsDragFrozen(), c.frozen) << static_cast<int>(c.mode) << " " << c.delta;
  }
}

TEST_F(RoundSetupTest, GridFillsColumnsAndRowsAndOneObjectSitsInTheMiddle) {
  // Straight down the floor area is a rectangle, so every cell point lies on it.
  platform::Camera::Main()->GetTransform().SetRotation(platform::Euler(90, 0, 0));
  // No theme and no zones are set, so nothing but the camera's floor area shapes the grid.
  auto round = std::make_shared<RoundData>();
  round->objectSpawnType = ObjectSpawnType::AppearGrid;
  round->manipulatives = {Kind("apple", 1)};
  RunPass(round, false);
  auto bounds = setup->CalculateSpawnBounds();
  auto objects = setup->GetSpawnedDraggableObjects();
  ASSERT_EQ(objects.size(), 1u);
  Vec3 p = objects[0]->GetTransform().Position();
  EXPECT_NEAR(p.x, bounds.center.x, 1e-3);
  EXPECT_NEAR(p.z, bounds.center.z, 1e-3);
  // Objects are placed above the floor, at a height of 1.25.
  EXPECT_NEAR(p.y, 1.25f, 1e-3);

  ResetWorld();
  SetUp();
  platform::Camera::Main()->GetTransform().SetRotation(platform::Euler(90, 0, 0));
  round->manipulatives = {Kind("apple", 5)};
  RunPass(round, false);
  // Read again because the component and the world are new; the earlier bounds and object pointers
  // belonged to the old ones.
  bounds = setup->CalculateSpawnBounds();
  objects = setup->GetSpawnedDraggableObjects();
  ASSERT_EQ(objects.size(), 5u);
  // Kept in spawn order, so comparing by index also checks that a row is filled before the next
  // one starts.
  std::vector<float> xs, zs;
  for (auto* d : objects) {
    xs.push_back(d->GetTransform().Position().x);
    zs.push_back(d->GetTransform().Position().z);
  }
  // 3 columns by 2 rows: left, middle, right on the near edge, then left, middle on the far one.
  float left = bounds.Min().x, right = bounds.Max().x, nearZ = bounds.Min().z, farZ = bounds.Max().z;
  // Only x and z are compared, so the zero height here does not matter.
  std::vector<Vec3> cells = {{left, 0, nearZ}, {bounds.center.x, 0, nearZ}, {right, 0, nearZ},
                             {left, 0, farZ},  {bounds.center.x, 0, farZ}};
  for (std::size_t i = 0; i < cells.size(); ++i) {
    EXPECT_NEAR(xs[i], cells[i].x, 1e-3) << i;
    EXPECT_NEAR(zs[i], cells[i].z, 1e-3) << i;
  }
}

TEST_F(RoundSetupTest, FloorCoveredByZonesLeavesObjectsOutWithOneWarningEach) {
  auto& zoneObject = world->CreateObject("Everything");
  auto& box = zoneObject.AddComponent<platform::BoxCollider>();
  box.SetTrigger(true);
  // Far larger than the visible floor, so every candidate point falls inside the zone and is
  // refused.
  box.size = Vec3(500, 1, 500);
  auto& zone = zoneObject.AddComponent<DropZone>();
  zone.volume = &box;
  // Entered directly into the component's list, which is the one placement checks against, so no
  // theme or layout is needed.
  setup->activeDropZones->emplace_back(&zone);
  auto round = std::make_shared<RoundData>();
  round->manipulatives = {Kind("apple", 3)};
  testsupport::LogCapture log;
  RunPass(round, false);
  EXPECT_TRUE(setup->spawnedRoundObjects->empty());
  // Each of the three objects uses up its tries and is then skipped with its own warning; the pass
  // still runs to its end.
  EXPECT_EQ(log.Count(LogType::Warning, "GameEngine: Could not find valid spawn position for manipulative after attempts: 50"), 3);

  // Grid placement keeps out of zones too, so a fixed cell is no way around the check.
  round->objectSpawnType = ObjectSpawnType::AppearGrid;
  log.Clear();
  RunPass(round, false);
  EXPECT_TRUE(setup->spawnedRoundObjects->empty());
  EXPECT_EQ(log.Count(LogType::Warning, "Could not find valid spawn position"), 3);
}

TEST_F(RoundSetupTest, FloorGeometryFollowsTheCamera) {
  auto area = setup->GetVisibleFloorArea();
  // The two near corners come first, then the two far ones.
  ASSERT_EQ(area.size(), 4u);
  for (Vec3 p : area) EXPECT_NEAR(p.y, 0, 1e-3);
  EXPECT_LT(area[0].x, area[1].x) << "bottom left, bottom right";
  EXPECT_GT(area[2].z, area[1].z) << "top edge farther away";
  auto adjusted = setup->GetAdjustedFloorArea();
  // Only the far edge moves, by 5 units towards the camera; the near corners stay as they are.
  EXPECT_NEAR(adjusted[2].z, area[2].z - 5, 1e-3) << "far edge pulled in";
  EXPECT_NEAR(adjusted[3].z, area[3].z - 5, 1e-3);
  EXPECT_EQ(adjusted[0], area[0]);

  // Looking straight down nothing is the far edge.
  platform::Camera::Main()->GetTransform().SetRotation(platform::Euler(90, 0, 0));
  area = setup->GetVisibleFloorArea();
  adjusted = setup->GetAdjustedFloorArea();
  for (int i = 0; i < 4; ++i) EXPECT_LT(glm::distance(adjusted[i], area[i]), 1e-4f) << i;

  // A ray above the horizon lands 10 units along itself.
  platform::Camera::Main()->GetTransform().SetRotation(platform::Euler(-60, 0, 0));
  Vec3 p = setup->ScreenToFloorPoint({960, 540});
  // Checks the distance from the camera position, not the direction, with half a unit of
  // tolerance.
  EXPECT_NEAR(glm::distance(p, Vec3(0, 10, -10)), 10, 0.5f);
}

TEST_F(RoundSetupTest, PolygonTestIsEvenOdd) {
  std::vector<Vec3> square = {{0, 0, 0}, {2, 0, 0}, {2, 0, 2}, {0, 0, 2}};
  // A square with a notch cut from the far side down to (2, 1). The point (2, 0.5) lies below the
  // notch and is inside, while (2, 3) lies in the notch: going right it crosses an edge near x =
  // 3.33 and another at 4, an even number, so it is outside. From (3.5, 3) only the edge at 4 is
  // crossed.
  std::vector<Vec3> concave = {{0, 0, 0}, {4, 0, 0}, {4, 0, 4}, {2, 0, 1}, {0, 0, 4}};
  struct Case {
    const std::vector<Vec3>* polygon;
    // Height is ignored: the first point has y = 5 and still counts as inside the square.
    Vec3 point;
    bool inside;
  } cases[] = {{&square, {1, 5, 1}, true}, {&square, {3, 0, 1}, false}, {&square, {1, 0, -0.1f}, false},
               {&concave, {2, 0, 0.5f}, true}, {&concave, {2, 0, 3}, false}, {&concave, {3.5f, 0, 3}, true}};
  for (const auto& c : cases) EXPECT_EQ(RoundSetup::IsPointInPolygon(c.point, *c.polygon), c.inside) << platform::ToText(c.point);
  // An empty polygon contains no point.
  EXPECT_FALSE(RoundSetup::IsPointInPolygon({0, 0, 0}, {}));
}

TEST_F(RoundSetupTest, HugeCountsEndThePassWithAnErrorInsteadOfAborting) {
  constexpr int kMax = std::numeric_limits<int>::max();
  auto round = std::make_shared<RoundData>();
  round->manipulatives = {Kind("apple", kMax), Kind("star", kMax)};
  testsupport::LogCapture log;
  RunPass(round, false);
  EXPECT_TRUE(setup->spawnedRoundObjects->empty());
  // Twice 2147483647 no longer fits an int, so the total has to be added up in a wider type to be
  // reported correctly.
  EXPECT_EQ(log.Count(LogType::Error, "GameEngine: Could not allocate the spawn list for 4294967294 manipulatives"), 1);
  // An empty result means the list could not be made, which callers must tell apart from a list
  // with no entries.
  EXPECT_FALSE(setup->BuildRemainingSpawnInstructions(*round, {}, false));

  // The map holds what is already placed: all apples and all but two stars. The list is sized by
  // the two that remain, so the huge totals do no harm.
  auto instructions = setup->BuildRemainingSpawnInstructions(*round, {{"apple", kMax}, {"star", kMax - 2}}, true);
  ASSERT_TRUE(instructions);
  ASSERT_EQ(instructions->size(), 2u);
  for (const auto& ins : *instructions) {
    EXPECT_EQ(ins.manipulativeTypeIndex, 1);
    // Instance numbers go on after the placed ones, here kMax - 2 and kMax - 1.
    EXPECT_GE(ins.instanceIndex, kMax - 2);
  }
}

// A padding wider than half the floor inverts the bounds. Either way every object still appears
// on the floor: from draws over the flipped bounds when they lie on it, else from the search.
TEST_F(RoundSetupTest, FloorNarrowerThanThePaddingStillSpawns) {
  // Measured before the loop; each SetUp() puts the camera back in the same place, so the width
  // stays valid for both cases.
  auto area = setup->GetVisibleFloorArea();
  float halfWidth = std::max(std::abs(area[2].x), std::abs(area[3].x));  // at the far edge, the widest
  struct Case {
    float padding;
    bool insideBounds;  // the flipped bounds are narrow in x, so the points lie inside them
  } cases[] = {{1000, false}, {halfWidth + 0.5f, true}};
  // A padding of 1000 turns the bounds into an area far larger than the floor, so draws mostly
  // miss and the search has to help. Half the width plus 0.5 makes the sides cross by half a unit
  // each, leaving flipped bounds about one unit wide in x that still lie on the floor.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.padding);
    ResetWorld();
    SetUp();
    setup->borderPadding = c.padding;
    auto bounds = setup->CalculateSpawnBounds();
    // The sizes have to be turned positive after the sides cross, since the checks below use half
    // of them as a distance from the centre.
    EXPECT_GE(bounds.size.x, 0);
    EXPECT_GE(bounds.size.z, 0);
    auto round = std::make_shared<RoundData>();
    round->manipulatives = {Kind("apple", 2)};
    testsupport::LogCapture log;
    RunPass(round, false);
    auto objects = setup->GetSpawnedDraggableObjects();
    ASSERT_EQ(objects.size(), 2u) << "every object the round asks for";
    auto polygon = setup->ResolveDragRegionPolygon();
    for (auto* d : objects) {
      Vec3 p = d->GetTransform().Position();
      EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.z));
      EXPECT_TRUE(RoundSetup::IsPointInPolygon(p, polygon)) << platform::ToText(p);
      // With the huge padding, lying inside the bounds would say nothing, so there only the
      // polygon check counts.
      if (c.insideBounds) {
        EXPECT_LE(std::abs(p.x - bounds.center.x), bounds.size.x * 0.5f + 1e-3f) << platform::ToText(p);
        EXPECT_LE(std::abs(p.z - bounds.center.z), bounds.size.z * 0.5f + 1e-3f) << platform::ToText(p);
      }
    }
    EXPECT_EQ(log.Count(LogType::Warning, "Could not find valid spawn position"), 0);
  }
}

// Draws that all miss no longer lose an object: the theme's point when it has one, else a point
// of the drag region outside the zones, and objects keep apart while there is room.
TEST_F(RoundSetupTest, PlacementThatFindsNoPointTakesTheThemesPointOrSearchesTheRegion) {
  // Spawn points and the floor search are separate fallbacks, and both kinds of placement have to
  // reach them.
  for (bool spawnPoints : {false, true})
    for (auto type : {ObjectSpawnType::AppearRandom, ObjectSpawnType::AppearGrid}) {
      SCOPED_TRACE(std::string(spawnPoints ? "spawn points " : "floor ") + std::string(Quorvel::Config::EnumName(type)));
      ResetWorld();
      SetUp();
      auto& controller = UseTheme("tubes", spawnPoints);
      setup->maxSpawnAttempts = 0;  // every random try misses
      auto round = std::make_shared<RoundData>();
      round->dropZoneLayoutType = DropZoneLayoutType::Triple;
      round->objectSpawnType = type;
      round->manipulatives = {Kind("apple", 6)};
      // Three zones take up part of the region, so the search has to keep out of them as well.
      setup->SpawnDropZones(round);
      // Bounds far off the floor: the grid cells and their rings miss as well.
      setup->borderPadding = -1000;
      testsupport::LogCapture log;
      RunPass(round, false);
      auto objects = setup->GetSpawnedDraggableObjects();
      ASSERT_EQ(objects.size(), 6u);
      EXPECT_EQ(log.Count(LogType::Warning, "Could not find valid spawn position"), 0);
      auto polygon = setup->ResolveDragRegionPolygon();
      std::vector<Vec3> points;
      if (spawnPoints)
        for (auto& p : dynamic_cast<TransformSpawnProvider*>(controller.GetSpawnProvider())->spawnPoints)
          points.push_back(p->GetTransform().Position());
      for (std::size_t i = 0; i < objects.size(); ++i) {
        Vec3 p = objects[i]->GetTransform().Position();
        if (spawnPoints) {
          EXPECT_TRUE(std::any_of(points.begin(), points.end(), [&](Vec3 q) { return glm::distance(p, q) < 0.01f; }));
          // Objects at the theme's points are not checked for distance from each other; the
          // spacing rule below is for the floor search.
          continue;
        }
        EXPECT_TRUE(RoundSetup::IsPointInPolygon(p, polygon)) << platform::ToText(p);
        EXPECT_TRUE(setup->IsValidSpawnPosition(p)) << platform::ToText(p);
        // Compares each object with those placed before it, so each pair is checked once.
        for (std::size_t j = 0; j < i; ++j)
          EXPECT_GE(glm::distance(p, objects[j]->GetTransform().Position()), RoundSetup::kPrefillMinDistance);
      }
    }
}

// The shipped scene: its camera over each theme's floor, zones and drag region. Over many seeds
// every object a round asks for finds its place, with and without the theme's spawn points.
TEST_F(RoundSetupTest, EveryThemeAndLayoutPlacesEveryObjectOverAThousandSeeds) {
  struct Layout {
    DropZoneLayoutType type;
    ObjectSpawnType spawn;
  } layouts[] = {{DropZoneLayoutType::Single, ObjectSpawnType::AppearRandom},
                 {DropZoneLayoutType::Double, ObjectSpawnType::AppearRandom},
                 {DropZoneLayoutType::Triple, ObjectSpawnType::AppearGrid},
                 {DropZoneLayoutType::TenFrame, ObjectSpawnType::AppearRandom},
                 {DropZoneLayoutType::TenFrame, ObjectSpawnType::AppearGrid}};
  // With ten objects, each index gets 100 different seeds.
  constexpr int kSeeds = 1000;
  constexpr int kObjects = 10;
  for (const auto& f : testsupport::ThemeFiles())
    for (bool spawnPoints : {false, true}) {
      ResetWorld();
      SetUp();
      auto* camera = platform::Camera::Main();
      camera->GetTransform().SetPosition(Vec3(0, 20.5f, -16.8f));
      camera->GetTransform().SetRotation(platform::Euler(68, 0, 0));
      UseTheme(f.key, spawnPoints);
      for (const auto& layout : layouts) {
        SCOPED_TRACE(std::string(f.key) + (spawnPoints ? " spawn points " : " floor ") +
                     std::string(Quorvel::Config::EnumName(layout.type)) + " " +
                     std::string(Quorvel::Config::EnumName(layout.spawn)));
        auto round = std::make_shared<RoundData>();
        round->dropZoneLayoutType = layout.type;
        round->objectSpawnType = layout.spawn;
        round->manipulatives = {Kind("apple", kObjects)};
        // Done once per layout: the zones, bounds and instructions stay the same, and only the
        // random state changes from seed to seed.
        setup->SpawnDropZones(round);
        ASSERT_FALSE(setup->GetActiveDropZones().empty());
        auto bounds = setup->CalculateSpawnBounds();
        auto instructions = setup->BuildRemainingSpawnInstructions(*round, {}, false);
        ASSERT_TRUE(instructions);
        testsupport::LogCapture log;
        int placed = 0;
        // One object per seed, the seeds walking through every object and grid cell of the round.
        for (int seed = 0; seed < kSeeds; ++seed) {
          // Makes each try repeatable on its own, so the seed printed with a failed check is
          // enough to reproduce it.
          platform::Random::Shared().InitState(static_cast<std::uint32_t>(seed));
          int k = seed % kObjects;
          Vec3 p;
          platform::Quat q;
          // Asks for a pose without spawning anything, so no earlier object takes up room. The 4
          // by 3 grid has twelve cells for the ten objects. A miss is only left uncounted here and
          // shows up in the total below.
          if (!setup->FindSpawnPose(*round, (*instructions)[k], bounds, k, 4, 3, p, q)) continue;
          ++placed;
          // Theme points and grid cells are left out of these two checks; for them the test only
          // asks that a pose is found.
          if (!spawnPoints && layout.spawn == ObjectSpawnType::AppearRandom) {
            EXPECT_TRUE(setup->IsPositionInVisibleArea(p)) << seed;
            EXPECT_TRUE(setup->IsValidSpawnPosition(p)) << seed;
          }
        }
        EXPECT_EQ(placed, kSeeds);
        EXPECT_EQ(log.Count(LogType::Warning, "Could not find valid spawn position"), 0);
      }
    }
  // The generator is shared by the whole process, so later tests should not inherit the state left
  // by the last seed.
  platform::Random::Shared().InitState(0);
}

// The prefilled pass places one object a frame, so an unbounded count from the document would
// keep the round waiting for ever; it ends with the same error as the remaining pass.
TEST_F(RoundSetupTest, HugePrefilledCountsEndThePrefilledPassWithAnError) {
  constexpr int kMax = std::numeric_limits<int>::max();
  // The count can come from a zone rule or from the round's start count, and both ways have to end
  // in the same error.
  for (bool byRule : {true, false}) {
    SCOPED_TRACE(byRule ? "zone rules" : "primary zone");
    ResetWorld();
    SetUp();
    UseTheme("market", false);
    auto round = std::make_shared<RoundData>();
    round->dropZoneLayoutType = DropZoneLayoutType::Double;
    // One kind only, so the total is exactly 2147483647, the figure in the expected message.
    round->manipulatives = {Kind("apple", kMax)};
    if (byRule) {
      DropZoneConfig rule;
      rule.prefilledManipulatives = {{"apple", kMax}};
      round->dropZoneConfigs = {rule};
    } else {
      round->startWithObjectsInDropZone = true;
      round->startObjectsCount = kMax;
    }
    setup->SpawnDropZones(round);
    testsupport::LogCapture log;
    // Started by hand instead of through RunPass(), which allows 400 frames: here the pass must be
    // over after a single step, before it places anything.
    auto handle = setup->StartRoutine(setup->SpawnManipulativesCoroutine(round, true));
    Step();
    EXPECT_FALSE(handle.IsRunning());
    EXPECT_TRUE(setup->spawnedRoundObjects->empty());
    EXPECT_EQ(log.Count(LogType::Error, "GameEngine: Could not allocate the spawn list for 2147483647 manipulatives"), 1);
  }
}

}  // namespace
