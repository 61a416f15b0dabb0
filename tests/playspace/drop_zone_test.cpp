/*
 * Checks which objects a drop zone accepts, how it counts and sums them, when it shakes and
 * speaks, and how its lock, cover and marker glow behave. Many tests register objects by direct
 * calls, so acceptance and timing are tested without a fall; the second argument of AddDroppedItem
 * says whether the child made the drop, which decides whether an event is raised. The derived drag
 * fixture instead moves a scripted pointer in front of a camera and lets release, fall and trigger
 * box do the registering. The list of active zones and the sum-voice switch are static, so the
 * fixture resets them before and after a test.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/config/LevelData.h"
#include "core/config/RoundData.h"
#include "core/engine/RoundEvents.h"
#include "playspace/DraggableObject.h"
#include "playspace/DropZone.h"
#include "playspace/DropZoneVolume.h"
#include "platform/anim/Tweens.h"
#include "platform/audio/AudioClip.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/input/Pointer.h"
#include "platform/physics/Collider.h"
#include "platform/input/ScriptedPointer.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Camera.h"
#include "platform/scene/World.h"
#include "platform/ui/TextMesh.h"
#include "tests/playspace/ThemeTestSupport.h"
#include "tests/support/LogCapture.h"

using platform::Vec3;
using Quorvel::Config::BasicOperationMode;
using Quorvel::Config::DropZoneConfig;
using Quorvel::Config::DropZoneLayoutType;
using Quorvel::Config::LearningObjectiveType;
using Quorvel::Config::LevelData;
using Quorvel::Config::RoundData;
using Quorvel::Config::SpawnItem;
using Quorvel::Engine::RoundEvents;

namespace {

class DropZoneTest : public testsupport::PlayspaceFixture {
 protected:
  void SetUp() override {
    PlayspaceFixture::SetUp();
    DropZone::SetActiveDropZones(nullptr);
    DropZone::SetEnableSumVO(false);
    subs.push_back(RoundEvents::OnCorrectDrop.Subscribe([this](const auto&) { ++correct; }));
    subs.push_back(RoundEvents::OnIncorrectDrop.Subscribe([this](const auto&) { ++incorrect; }));
    MakeFloor();
  }

  void MakeFloor() {
    auto& box = world->CreateObject("Floor").AddComponent<platform::BoxCollider>();
    // A centre at -0.5 and a height of 1 put the floor's top at y = 0.
    box.center = Vec3(0, -0.5f, 0);
    box.size = Vec3(40, 1, 40);
  }
  void TearDown() override {
    // One test calls TearDown and SetUp again in a loop. Without this clear, the old handlers
    // would stay beside the new ones and count a drop twice.
    subs.clear();
    DropZone::SetActiveDropZones(nullptr);
    DropZone::SetEnableSumVO(false);
    PlayspaceFixture::TearDown();
  }

  // A zone whose trigger box sits on the floor, below the held height.
  DropZone& MakeZone(const std::string& name, Vec3 position, Vec3 size = Vec3(2, 0.4f, 2)) {
    auto& object = world->CreateObject(name);
    object.GetTransform().SetPosition(position);
    auto& box = object.AddComponent<platform::BoxCollider>();
    box.SetTrigger(true);
    // Raised by half its height, the box starts at the zone's own y; the default spans 0 to 0.4
    // above it.
    box.center = Vec3(0, size.y / 2, 0);
    box.size = size;
    auto& text = object.CreateChild("CountText").AddComponent<platform::TextMesh>();
    auto& zone = object.AddComponent<DropZone>();
    zone.volume = &box;
    zone.textCountText = &text;
    return zone;
  }

  DraggableObject& MakeItem(const std::string& kind, int value, Vec3 position) {
    auto& t = LoadTemplate("Prefabs/manipulatives/apple.prefab");
    auto& object = world->Instantiate(t, position, platform::Quat(1, 0, 0, 0));
    auto& item = *object.GetComponent<DraggableObject>();
    item.numericValue = value;
    // The item is handed a raw pointer. Holding the SpawnItem through unique_ptr keeps its address
    // valid when the vector grows.
    items.push_back(std::make_unique<SpawnItem>(SpawnItem{nullptr, 1, kind, true}));
    item.SetSpawnItemData(items.back().get());
    return item;
  }

  static std::shared_ptr<RoundData> Round(DropZoneLayoutType layout = DropZoneLayoutType::Single) {
    auto round = std::make_shared<RoundData>();
    round->dropZoneLayoutType = layout;
    return round;
  }

  static std::string CountText(const DropZone& zone) { return zone.textCountText->Text(); }

  int correct = 0, incorrect = 0;
  std::vector<platform::Subscription> subs;
  std::vector<std::unique_ptr<SpawnItem>> items;
};

// Runs three reasons for refusal with and without the child as the dropper, in a fresh world for
// each of the six runs. A refusal must return false, leave the count alone and send the object
// back either way; the incorrect event is raised for the child's drop alone.
TEST_F(DropZoneTest, RefusalsSendTheObjectBackAndOnlyTheChildsDropRaisesTheEvent) {
  struct Case {
    const char* name;
    bool locked;
    bool tenFrameFull;
    bool wrongKind;
  } cases[] = {{"locked zone", true, false, false},
               {"full ten-frame cell", false, true, false},
               {"kind not valid for the zone", false, false, true}};
  for (const auto& c : cases) {
    for (bool child : {false, true}) {
      ResetWorld();
      correct = incorrect = 0;
      auto& zone = MakeZone("Zone", Vec3(0, 0, 0));
      auto round = Round(c.tenFrameFull ? DropZoneLayoutType::TenFrame : DropZoneLayoutType::Single);
      DropZoneConfig rule;
      rule.validManipulativeNames = {"apple"};
      round->dropZoneConfigs.push_back(rule);
      zone.SetValidationData(round, 0, std::make_shared<LevelData>());
      Step();
      // Fills the cell first, so in this row the count before the refused drop is 1, not 0.
      if (c.tenFrameFull) zone.ForceAddDroppedItem(&MakeItem("apple", 1, Vec3(0, 0.3f, 0)));
      if (c.locked) zone.Lock();
      auto& item = MakeItem(c.wrongKind ? "pear" : "apple", 1, Vec3(5, 0.5f, 5));
      Step();  // the item records where it came from
      // Moved by hand with no step after it, so the call below decides about the object and not
      // the trigger box.
      item.GetTransform().SetPosition(Vec3(0, 0.3f, 0));
      int before = zone.GetDroppedItemCount();

      EXPECT_FALSE(zone.AddDroppedItem(&item, child)) << c.name;
      EXPECT_EQ(zone.GetDroppedItemCount(), before) << c.name;
      EXPECT_NEAR(item.GetTransform().Position().x, 5, 1e-4) << c.name << ": sent back";
      EXPECT_EQ(incorrect, child ? 1 : 0) << c.name;
      EXPECT_EQ(correct, 0) << c.name;
    }
  }
}

// The values are 2, -3 and 4; the negative one counts as 0, which gives 2 for the first zone and 6
// for both. Once an object or a zone is destroyed, the sums drop at once, with no step in between.
TEST_F(DropZoneTest, AcceptedObjectsCountAndSumWhileTheyExist) {
  auto& zone = MakeZone("Zone", Vec3(0, 0, 0));
  zone.SetValidationData(Round(), -1, std::make_shared<LevelData>());
  auto& other = MakeZone("Other", Vec3(4, 0, 0));
  DropZone::SetActiveDropZones(std::vector<DropZone*>{&zone, &other});
  auto& a = MakeItem("apple", 2, Vec3(0, 0.3f, 0));
  auto& b = MakeItem("apple", -3, Vec3(0, 0.3f, 0));
  auto& c = MakeItem("apple", 4, Vec3(4, 0.3f, 0));
  EXPECT_TRUE(zone.AddDroppedItem(&a, false));
  EXPECT_TRUE(zone.AddDroppedItem(&b, false));
  EXPECT_FALSE(zone.AddDroppedItem(&a, false)) << "registered once";
  other.ForceAddDroppedItem(&c);
  EXPECT_EQ(CountText(zone), "2");
  EXPECT_EQ(zone.GetDroppedItemValueSum(), 2) << "a negative value counts 0";
  EXPECT_EQ(DropZone::GetAllDropzonesItemValueSum(), 6);
  EXPECT_EQ(c.GetCurrentDropZone(), &other);
  EXPECT_TRUE(c.IsProgrammaticallyPlaced());

  // Objects and zones destroyed elsewhere simply stop counting.
  world->Destroy(&a.Object());
  EXPECT_EQ(zone.GetDroppedItemValueSum(), 0);
  EXPECT_EQ(zone.GetDroppedItems().size(), 1u);
  world->Destroy(&other.Object());
  EXPECT_EQ(DropZone::GetAllDropzonesItemValueSum(), 0);
  EXPECT_EQ(DropZone::GetActiveDropZones().size(), 1u);
  Step();
  EXPECT_EQ(DropZone::GetAllDropzonesItemValueSum(), 0);

  // The gone object keeps its place: the count is the list's size, and a later add does not
  // shrink it under a caller that read it before.
  EXPECT_EQ(zone.GetDroppedItemCount(), 2);
  auto& d = MakeItem("apple", 5, Vec3(0, 0.3f, 0));
  // The list now holds the destroyed a, then b and d: the count is 3, the sum is 0 + 5 = 5, and
  // the copy has 2 entries.
  EXPECT_TRUE(zone.AddDroppedItem(&d, false));
  EXPECT_EQ(zone.GetDroppedItemCount(), 3);
  EXPECT_EQ(CountText(zone), "3");
  EXPECT_EQ(zone.GetDroppedItemValueSum(), 5);
  EXPECT_EQ(zone.GetDroppedItems().size(), 2u) << "the copy holds the objects that exist";

  zone.ClearDroppedItems();
  EXPECT_EQ(zone.GetDroppedItemCount(), 0);
  EXPECT_EQ(CountText(zone), "0");
}

// Two maximum values already exceed the range of int, so the sum of three has to stop at the
// maximum, both for the zone and across the active zones.
TEST_F(DropZoneTest, SumsOfHugeValuesClampInsteadOfOverflowing) {
  auto& zone = MakeZone("Zone", Vec3(0, 0, 0));
  DropZone::SetActiveDropZones(std::vector<DropZone*>{&zone});
  for (int i = 0; i < 3; ++i) zone.ForceAddDroppedItem(&MakeItem("apple", std::numeric_limits<int>::max(), Vec3(0)));
  EXPECT_EQ(zone.GetDroppedItemValueSum(), std::numeric_limits<int>::max());
  EXPECT_EQ(DropZone::GetAllDropzonesItemValueSum(), std::numeric_limits<int>::max());
}

// The reach is generous above and at the sides but not below. With the box's top at y = 1, a point
// at 15 is in and one at 21.5 is out; with its side at x = 1, 1.4 is in and 1.6 is out.
// IsPointInsideBox accepts just the points within the box.
TEST_F(DropZoneTest, PointTestsReachAboveAndBesideTheBox) {
  auto& zone = MakeZone("Zone", Vec3(0, 0, 0), Vec3(2, 1, 2));  // x, z in -1..1, y in 0..1
  struct Case {
    Vec3 point;
    bool contains, insideBox;
  } cases[] = {{Vec3(0, 0.5f, 0), true, true},   {Vec3(0, 15, 0), true, false},   {Vec3(0, 21.5f, 0), false, false},
               {Vec3(1.4f, 0.5f, 0), true, false}, {Vec3(1.6f, 0.5f, 0), false, false}, {Vec3(0, -0.1f, 0), false, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(zone.ContainsPoint(c.point), c.contains) << platform::ToText(c.point);
    EXPECT_EQ(zone.IsPointInsideBox(c.point), c.insideBox) << platform::ToText(c.point);
  }
  // Without a volume the two queries differ: the point test answers false, while the bounds fall
  // back on the object's own trigger box.
  zone.volume = nullptr;
  EXPECT_FALSE(zone.ContainsPoint(Vec3(0, 0.5f, 0)));
  EXPECT_EQ(zone.GetVolumeBounds().size, Vec3(2, 1, 2)) << "the first trigger box stands in";
}

// Count time from the first drop that shakes. At 0.4 s the shake is skipped, but the total of 3 is
// spoken. At 0.75 s first speaks again, and third, added in the same instant, meets the zone's
// voice cooldown. At 1.1 s first returns 0.35 s after its last voice and is stopped by its own
// cooldown of 0.5 s.
TEST_F(DropZoneTest, CelebrationsRespectTheirCooldownsAndTheStartDelay) {
  auto& zone = MakeZone("Zone", Vec3(0, 0, 0));
  zone.debug = true;
  auto level = std::make_shared<LevelData>();
  level->learningObjectiveType = LearningObjectiveType::Counting;
  level->countingVoClips.assign(11, platform::AudioClip::Create("vo", 1, 8000, std::vector<float>(8, 0.0f)));
  zone.SetValidationData(Round(), 0, level);
  DropZone::SetActiveDropZones(std::vector<DropZone*>{&zone});
  DropZone::SetEnableSumVO(true);
  Step();
  // The objects wait outside the box, so only these calls register them.
  float x = 10;
  // A call places its object 2 units further out, starting at x = 12, so the objects keep clear of
  // the zone and one another.
  auto item = [&]() -> DraggableObject& { return MakeItem("apple", 1, Vec3(x += 2, 0.5f, 0)); };
  testsupport::LogCapture log;
  zone.AddDroppedItem(&item(), true);
  EXPECT_FALSE(platform::Tweens::IsTweening(zone.Object())) << "no shake during the first 3 s";
  Steps(200);  // past the start delay
  auto& first = item();
  zone.AddDroppedItem(&first, true);
  EXPECT_TRUE(platform::Tweens::IsTweening(zone.Object()));
  Step(0.4);
  zone.AddDroppedItem(&item(), true);
  EXPECT_EQ(log.CountContaining("Effect cooldown active, skipping effect play on Zone"), 1u);
  EXPECT_EQ(log.CountContaining("Playing sum VO for value 2"), 1u);
  EXPECT_EQ(log.CountContaining("Playing sum VO for value 3"), 1u);
  // A clear keeps the per-object voice times: the same object in again within 0.5 s of its
  // voice speaks no total.
  Step(0.35);
  zone.ClearDroppedItems();
  zone.AddDroppedItem(&first, true);
  EXPECT_EQ(log.CountContaining("SumVO cooldown active for apple"), 0u) << "its voice was 0.75 s ago";
  auto& third = item();
  zone.AddDroppedItem(&third, true);  // zone cooldown: 0 s since the last voice
  EXPECT_EQ(log.CountContaining("Global SumVO cooldown active for zone 0"), 1u);
  Step(0.35);
  zone.ClearDroppedItems();
  zone.AddDroppedItem(&first, true);
  EXPECT_EQ(log.CountContaining("SumVO cooldown active for apple"), 1u) << "0.35 s since its voice";
  // Six calls named the child as dropper: the cooldowns silence the effects, not the event.
  EXPECT_EQ(correct, 6);
  Steps(64);
  EXPECT_EQ(zone.GetTransform().LocalScale(), Vec3(1)) << "the shake ends on the resting scale";
}

// A target delta of -2 makes AutoFromDelta a subtraction. The child's drop then counts as correct
// but gets no shake and no spoken total.
TEST_F(DropZoneTest, SubtractionDropsAreSilentButStillCorrect) {
  auto& zone = MakeZone("Zone", Vec3(0, 0, 0));
  zone.debug = true;
  auto level = std::make_shared<LevelData>();
  level->learningObjectiveType = LearningObjectiveType::BasicAddSubtract;
  level->countingVoClips.assign(11, platform::AudioClip::Create("vo", 1, 8000, std::vector<float>(8, 0.0f)));
  auto round = Round();
  round->basicOperationMode = BasicOperationMode::AutoFromDelta;
  round->targetDelta = -2;
  zone.SetValidationData(round, 0, level);
  DropZone::SetEnableSumVO(true);
  Step();
  // Past the 3 s start delay, so a missing shake can be put down to the subtraction rule.
  Steps(200);
  testsupport::LogCapture log;
  EXPECT_TRUE(zone.AddDroppedItem(&MakeItem("apple", 1, Vec3(0)), true));
  EXPECT_FALSE(platform::Tweens::IsTweening(zone.Object()));
  EXPECT_FALSE(log.Contains("Playing sum VO"));
  EXPECT_EQ(correct, 1);
}

// The lock freezes the zone's objects at once, but the cover follows later: hidden at 0.25 s,
// shown at 0.55 s, at full size a second after that. Without an animator, RoundEndAnimation logs
// the fact and still unlocks the zone, frees the item and lets the cover shrink away.
TEST_F(DropZoneTest, LockFreezesTheObjectsAndShowsTheCoverLater) {
  auto& zone = MakeZone("Zone", Vec3(0, 0, 0));
  auto& cover = zone.Object().CreateChild("Cover");
  zone.dropZoneTopLocked = &cover;
  Step();
  EXPECT_FALSE(cover.ActiveSelf()) << "hidden at start";
  auto& item = MakeItem("apple", 1, Vec3(0));
  zone.ForceAddDroppedItem(&item);
  zone.Lock();
  EXPECT_TRUE(item.IsDragFrozen());
  Step(0.25);
  EXPECT_FALSE(cover.ActiveSelf());
  Step(0.3);
  EXPECT_TRUE(cover.ActiveSelf());
  Steps(64);
  EXPECT_NEAR(cover.GetTransform().LocalScale().x, 1, 1e-4);
  testsupport::LogCapture log;
  zone.RoundEndAnimation();
  EXPECT_TRUE(log.Contains("DropZone: roundEndAnimator is null on Zone"));
  EXPECT_FALSE(zone.IsLocked());
  EXPECT_FALSE(item.IsDragFrozen());
  Steps(64);
  EXPECT_FALSE(cover.ActiveSelf()) << "shrunk and hidden";
}

// Unlocking at 0.25 s frees the zone but leaves the pending appearance running, so at 0.55 s the
// cover shows over an unlocked zone.
TEST_F(DropZoneTest, UnlockDoesNotCancelACoverStillWaitingToAppear) {
  auto& zone = MakeZone("Zone", Vec3(0, 0, 0));
  auto& cover = zone.Object().CreateChild("Cover");
  zone.dropZoneTopLocked = &cover;
  Step();
  zone.Lock();
  Step(0.25);
  zone.Unlock();
  EXPECT_FALSE(zone.IsLocked());
  Step(0.3);
  EXPECT_TRUE(cover.ActiveSelf()) << "the lock's cover still comes";
}

// The glow stays on while a marker is inside. The zone looks again as time passes, so a marker
// deactivated without an exit also ends the glow. Accepting an object ends it too, even with the
// marker still active.
TEST_F(DropZoneTest, ValidationMarkersMakeTheZoneGlowWhileTheyAreInside) {
  auto& zone = MakeZone("Zone", Vec3(0, 0, 0));
  auto& glowObject = zone.Object().CreateChild("Glow");
  glowObject.SetActive(false);
  zone.validationParticleSystem = &glowObject.AddComponent<platform::ParticleSystem>();
  auto& marker = world->CreateObject("Marker");
  marker.SetTag(DropZone::kValidationTag);
  auto& markerBox = marker.AddComponent<platform::BoxCollider>();
  Step();

  zone.HandleEnter(markerBox);
  EXPECT_TRUE(glowObject.ActiveSelf());
  EXPECT_EQ(zone.GetDroppedItemCount(), 0) << "a marker is no manipulative";
  Step(0.35);
  EXPECT_TRUE(glowObject.ActiveSelf()) << "the marker is still there";
  marker.SetActive(false);  // gone without an exit
  Step(0.35);
  EXPECT_FALSE(glowObject.ActiveSelf());

  marker.SetActive(true);
  zone.HandleEnter(markerBox);
  EXPECT_TRUE(glowObject.ActiveSelf());
  zone.ForceAddDroppedItem(&MakeItem("apple", 1, Vec3(9, 0.5f, 0)));
  EXPECT_FALSE(glowObject.ActiveSelf()) << "an accepted object switches it off";
}

// The child drags a manipulative from its spawn point into the zone and lets go; the object
// falls into the trigger box and is registered as the child's drop.
class DropZoneDragTest : public DropZoneTest {
 protected:
  void SetUp() override {
    DropZoneTest::SetUp();
    auto& cam = world->CreateObject("Main Camera");
    cam.SetTag(platform::Camera::kMainCameraTag);
    // From here, pitched down 45 degrees, the view centres on the world origin, so the spawn
    // points and zones around it can be projected onto the screen.
    cam.GetTransform().SetPosition(Vec3(0, 10, -10));
    cam.GetTransform().SetRotation(platform::Euler(45, 0, 0));
    camera = &cam.AddComponent<platform::Camera>();
  }

  platform::Vec2 Screen(Vec3 world) const { return platform::Vec2(camera->WorldToScreenPoint(world)); }

  // Press on the object, move over the zone in a few frames, release, let it settle.
  void Drag(DraggableObject& item, Vec3 to) {
    auto* pointer = platform::Pointer::Scripted();
    ASSERT_NE(pointer, nullptr);
    // Read before the press, because the pick-up changes the height. The path is interpolated in
    // world space and projected point by point, with a step after each of the 8 moves so that the
    // object follows. The 90 frames after the release (1.4 s) cover the fall and the zone's
    // answer.
    Vec3 from = item.GetTransform().Position();
    pointer->Press(Screen(from));
    Step();
    for (int i = 1; i <= 8; ++i) {
      pointer->MoveTo(Screen(glm::mix(from, to, static_cast<float>(i) / 8.0f)));
      Step();
    }
    Steps(20);  // come to rest: a release at rest drops dead
    pointer->Release();
    Steps(90);
  }

  platform::Camera* camera = nullptr;
};

// The default box is 0.4 high and lies below the held object, so the object enters it after the
// release. That makes it the child's drop, with a single correct event.
TEST_F(DropZoneDragTest, DragFromTheSpawnPointIntoTheZoneIsTheChildsDrop) {
  auto& zone = MakeZone("Zone", Vec3(0, 0, 2));
  zone.SetValidationData(Round(), 0, std::make_shared<LevelData>());
  DropZone::SetActiveDropZones(std::vector<DropZone*>{&zone});
  auto& item = MakeItem("apple", 3, Vec3(-3, 0.5f, -2));
  item.SetVisibleArea(std::vector<Vec3>{{-8, 0, -6}, {8, 0, -6}, {8, 0, 6}, {-8, 0, 6}}, 0.5f, 2);
  Steps(30);

  Drag(item, Vec3(0, 0.5f, 2));
  EXPECT_EQ(zone.GetDroppedItemCount(), 1);
  EXPECT_EQ(zone.GetDroppedItemValueSum(), 3);
  EXPECT_EQ(item.GetCurrentDropZone(), &zone);
  EXPECT_EQ(correct, 1);
  EXPECT_EQ(incorrect, 0);
}

TEST_F(DropZoneDragTest, EveryThemeZoneTakesAnObjectDraggedFromASpawnPoint) {
  for (const auto& f : testsupport::ThemeFiles()) {
    for (int count : {1, 3, 10}) {
      SCOPED_TRACE(std::string(f.key) + " " + std::to_string(count));
      // Rebuilds the fixture for each theme and count, so no active zone, counter handler or scene
      // object of one pass reaches the next.
      TearDown();
      SetUp();
      correct = incorrect = 0;
      auto& controller = MakeThemeController();
      LevelData themed;
      themed.worldThemeAsset = std::make_shared<const Quorvel::Engine::Themes::WorldThemeAsset>(f.key);
      controller.ApplyTheme(&themed);
      auto zones = controller.ResolveDropZonesForCount(count);
      ASSERT_EQ(zones.size(), static_cast<std::size_t>(count));
      for (DropZone* z : zones) z->Object().SetActive(true);  // as a round does
      DropZone& zone = *zones[0];
      zone.SetValidationData(Round(count == 10 ? DropZoneLayoutType::TenFrame : DropZoneLayoutType::Single), 0,
                             std::make_shared<LevelData>());
      Vec3 spawn;
      platform::Quat rotation;
      // Spawn point and drag region both come from the theme, so a region that keeps the object
      // away from its first zone would fail the test.
      ASSERT_TRUE(controller.GetSpawnProvider()->TryGetNextSpawn(nullptr, 0, 0, {}, spawn, rotation));
      auto& item = MakeItem("apple", 2, spawn);
      std::vector<Vec3> region;
      ASSERT_TRUE(controller.GetDragRegionProvider()->TryGetDragRegion(region));
      item.SetVisibleArea(region, 0.5f, 2);
      Steps(60);  // lands on the theme's floor

      Drag(item, zone.GetVolumeBounds().center + Vec3(0, 0.5f, 0));
      EXPECT_EQ(zone.GetDroppedItemCount(), 1);
      EXPECT_EQ(zone.GetDroppedItemValueSum(), 2);
      EXPECT_EQ(correct, 1) << "released above the zone: the child's drop, once";
      EXPECT_EQ(incorrect, 0);
    }
  }
}

// A box tall enough to reach the held object: it registers the object while the child still
// holds it, silently, and the release inside raises nothing either.
TEST_F(DropZoneDragTest, ObjectThatEntersWhileHeldIsRegisteredSilently) {
  // The box spans y 0 to 3 and so takes in the height range of 0.5 to 2 set below; the object
  // enters it during the drag.
  auto& zone = MakeZone("Tall", Vec3(0, 0, 2), Vec3(2, 3, 2));
  zone.SetValidationData(Round(), 0, std::make_shared<LevelData>());
  auto& item = MakeItem("apple", 1, Vec3(-3, 0.5f, -2));
  item.SetVisibleArea(std::vector<Vec3>{{-8, 0, -6}, {8, 0, -6}, {8, 0, 6}, {-8, 0, 6}}, 0.5f, 2);
  Steps(30);
  Drag(item, Vec3(0, 0.5f, 2));
  EXPECT_EQ(zone.GetDroppedItemCount(), 1);
  EXPECT_EQ(correct, 0);
  EXPECT_EQ(incorrect, 0);
}

TEST_F(DropZoneDragTest, RefusedDropGoesBackToWhereItCameFrom) {
  auto& zone = MakeZone("Zone", Vec3(0, 0, 2));
  zone.SetValidationData(Round(), 0, std::make_shared<LevelData>());
  Step();
  zone.Lock();
  auto& item = MakeItem("apple", 1, Vec3(-3, 0.5f, -2));
  item.SetVisibleArea(std::vector<Vec3>{{-8, 0, -6}, {8, 0, -6}, {8, 0, 6}, {-8, 0, 6}}, 0.5f, 2);
  Steps(30);
  // Read after 30 frames of settling, so it is the resting place and not the spawn height. The
  // tolerance of 1 unit leaves room for settling again after the return.
  Vec3 start = item.GetTransform().Position();

  Drag(item, Vec3(0, 0.5f, 2));
  EXPECT_EQ(zone.GetDroppedItemCount(), 0);
  EXPECT_EQ(incorrect, 1);
  EXPECT_EQ(correct, 0);
  EXPECT_LT(glm::distance(item.GetTransform().Position(), start), 1.0f);
}

TEST_F(DropZoneDragTest, ExtraVolumesFeedTheirZone) {
  auto& zone = MakeZone("Zone", Vec3(0, 0, 2));
  // With the zone's own box switched off, the registration has to come through the extra volume.
  zone.volume->Object().GetComponent<platform::BoxCollider>()->SetEnabled(false);
  auto& extra = world->CreateObject("ExtraBox");
  extra.GetTransform().SetPosition(Vec3(0, 0, 2));
  auto& box = extra.AddComponent<platform::BoxCollider>();
  box.SetTrigger(true);
  box.center = Vec3(0, 0.3f, 0);
  box.size = Vec3(2, 0.6f, 2);
  extra.AddComponent<DropZoneVolume>().dropZone = &zone;
  auto& item = MakeItem("apple", 1, Vec3(0, 2, 2));
  Steps(90);
  EXPECT_EQ(zone.GetDroppedItemCount(), 1) << "fell into the extra box";
  // The exit is reported by hand while the object still lies in the box, which tests the
  // deregistration by itself.
  zone.HandleExit(*item.Object().GetComponent<platform::Collider>());
  EXPECT_EQ(zone.GetDroppedItemCount(), 0) << "left it again";
  EXPECT_EQ(item.GetCurrentDropZone(), nullptr);
}

}  // namespace
