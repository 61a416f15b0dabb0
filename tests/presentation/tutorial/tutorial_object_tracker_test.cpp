/*
 * Checks which object and zone the tutorial tracker offers for a drag, a reverse drag or a
 * counting tap. Each test describes its play space as small tables, which Build turns into live
 * components and a round record with one rule per zone before handing them to the tracker. Answers
 * are compared as names, and the table test also looks for a debug line written on the way. Some
 * tests change the zones directly between queries without telling the tracker, so the answers have
 * to follow the present contents of the zones.
 */
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/config/RoundData.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "playspace/DraggableObject.h"
#include "playspace/DropZone.h"
#include "presentation/tutorial/TutorialObjectTracker.h"
#include "tests/presentation/tutorial/TutorialFixture.h"
#include "tests/support/LogCapture.h"

using Quorvel::Config::DropZoneConfig;
using Quorvel::Config::RoundData;
using Quorvel::Tutorial::TutorialObjectTracker;

namespace {

// A small play space described by text: zones "Z0", "Z1" ..., objects by name, each either free
// or placed in a zone.
class TutorialTrackerTest : public tutorialtest::TutorialFixture {
 protected:
  // The table test calls this again by hand after ResetWorld, so that tracker points at a
  // component in the present world.
  void SetUp() override {
    TutorialFixture::SetUp();
    tracker = &world->CreateObject("TutorialObjectTracker").AddComponent<TutorialObjectTracker>();
  }

  struct Zone {
    bool locked = false;
    std::vector<std::string> validNames;  // empty: no rule
  };
  struct Item {
    std::string name;
    int zone = -1;  // -1: not placed
    bool active = true;
  };

  // Item.zone is an index into zoneList and must be below its size, since only negative values are
  // filtered out. The pointer lists are cleared first so that a second call does not mix old
  // components with new ones.
  void Build(const std::vector<Zone>& zoneList, const std::vector<Item>& itemList, bool withRound = true) {
    zones.clear();
    items.clear();
    round = std::make_shared<RoundData>();
    for (std::size_t i = 0; i < zoneList.size(); ++i) {
      zones.push_back(&world->CreateObject(fmt::format("Z{}", i)).AddComponent<DropZone>());
      DropZoneConfig rule;
      rule.validManipulativeNames = zoneList[i].validNames;
      // Rules are matched to zones by position, so one is pushed for every zone, even a zone
      // without names. Skipping one would shift the later rules onto the wrong zones.
      round->dropZoneConfigs.push_back(rule);
    }
    for (const Item& entry : itemList) {
      auto& item = world->CreateObject(entry.name).AddComponent<DraggableObject>();
      items.push_back(&item);
      if (entry.zone >= 0) zones[entry.zone]->ForceAddDroppedItem(&item);
      // Switched off only after the placing, so an object can be inactive and still stand in a
      // zone's list, as "e" does further down.
      item.Object().SetActive(entry.active);
    }
    // Locking waits until the objects are in, so ForceAddDroppedItem works on zones that Build has
    // not locked yet.
    for (std::size_t i = 0; i < zoneList.size(); ++i)
      if (zoneList[i].locked) zones[i]->Lock();
    tracker->InitializeForRound(zones, &items, withRound ? round : nullptr);
  }

  // Null becomes "none", so an empty result can be compared as text like any other pair.
  static std::string Name(const platform::Component* c) { return c ? c->Object().Name() : "none"; }
  std::string Pair(std::pair<DraggableObject*, DropZone*> p) { return Name(p.first) + " -> " + Name(p.second); }
  std::vector<std::string> Names(const std::vector<DraggableObject*>& list) {
    std::vector<std::string> out;
    for (auto* d : list) out.push_back(Name(d));
    return out;
  }

  TutorialObjectTracker* tracker = nullptr;
  std::vector<DropZone*> zones;
  std::vector<DraggableObject*> items;
  std::shared_ptr<RoundData> round;
};

// In the first case pear leads the list, but Z0 is locked and Z1 names only apple, so the pair is
// apple -> Z1. The cases expect pear only where no open zone names an active unplaced object, or
// where there are no names to go by.
TEST_F(TutorialTrackerTest, DragPairIsAnUnplacedObjectAndAZoneThatNamesIt) {
  struct Case {
    const char* name;
    std::vector<Zone> zones;
    std::vector<Item> items;
    bool withRound;
    std::string pair;
    std::string debugLine;  // written in debug mode on the way
  } cases[] = {
      {"locked first zone, second names apple", {{true, {}}, {false, {"apple"}}}, {{"pear"}, {"apple"}}, true,
       "apple -> Z1", "[TutorialObjectTracker] Found appropriate draggable apple for drop zone 1"},
      {"first zone names one that is not there", {{false, {"banana"}}, {false, {"apple"}}}, {{"pear"}, {"apple"}},
       true, "apple -> Z1", "[TutorialObjectTracker] No matching draggable found for zone 0 with valid names: banana"},
      {"no zone names anything", {{true, {}}, {false, {}}}, {{"pear"}, {"apple"}}, true, "pear -> Z1",
       "[TutorialObjectTracker] No validManipulativeNamesProp configured for zone 1, using fallback"},
      // Only a distractor is left: it is still guided to the first open zone, which will refuse it.
      {"only a distractor left unplaced", {{false, {"apple"}}, {false, {"apple"}}}, {{"apple", 0}, {"pear"}}, true,
       "pear -> Z0", "[TutorialObjectTracker] Using fallback: first unplaced draggable pear for unlocked drop zone"},
      {"no round record", {{false, {"apple"}}}, {{"pear"}, {"apple"}}, false, "pear -> Z0",
       "[TutorialObjectTracker] Using fallback: first unplaced draggable pear for unlocked drop zone"},
      {"every zone locked", {{true, {"apple"}}, {true, {}}}, {{"apple"}}, true, "none -> none",
       "[TutorialObjectTracker] Skipping locked drop zone 1"},
      {"all objects placed", {{false, {}}}, {{"apple", 0}, {"pear", 0}}, true, "none -> none",
       "[TutorialObjectTracker] HasObjectsForDragTutorial - unplacedDraggables: 0, dropZones: 1, result: False"},
      {"no zones", {}, {{"apple"}}, true, "none -> none",
       "[TutorialObjectTracker] HasObjectsForDragTutorial - unplacedDraggables: 1, dropZones: 0, result: False"},
      {"inactive apple is passed over", {{false, {"apple"}}}, {{"apple", -1, false}, {"pear"}}, true, "pear -> Z0",
       "[TutorialObjectTracker] Found 1 unplaced draggables out of 2 total"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new world, tracker and log capture for each case keep objects and log lines of an earlier
    // case from satisfying a later one.
    ResetWorld();
    SetUp();
    tracker->debugMode = true;
    testsupport::LogCapture log;
    Build(c.zones, c.items, c.withRound);
    EXPECT_EQ(Pair(tracker->GetFirstAvailableObjects()), c.pair);
    EXPECT_TRUE(log.Contains(c.debugLine)) << ::testing::PrintToString(log.Texts());
  }
}

TEST_F(TutorialTrackerTest, PlacedAndUnplacedFollowTheZonesLists) {
  // The placed list follows the order of the objects, not of the zones: a in Z1 comes before c in
  // Z0. The inactive d and e appear in neither list.
  Build({{false, {}}, {false, {}}}, {{"a", 1}, {"b"}, {"c", 0}, {"d", -1, false}, {"e", 0, false}});
  EXPECT_EQ(Names(tracker->GetUnplacedDraggables()), std::vector<std::string>{"b"});
  EXPECT_EQ(Names(tracker->GetPlacedDraggables()), (std::vector<std::string>{"a", "c"}));
  EXPECT_TRUE(tracker->HasObjectsForDragTutorial());
  EXPECT_TRUE(tracker->HasObjectsForReverseDragTutorial());
  EXPECT_EQ(Pair(tracker->GetFirstAvailablePlacedObjects()), "a -> Z1");
  EXPECT_EQ(Name(tracker->GetDropZoneContainingDraggable(items[2])), "Z0");
  // The count takes in the inactive d and e as well: five objects, two zones.
  EXPECT_EQ(tracker->GetObjectCounts(), std::make_pair(5, 2));
  ASSERT_NE(tracker->GetFirstAvailableDraggableTransform(), nullptr);
  // Compared through the owning objects, because one side is a transform and the other a
  // draggable.
  EXPECT_EQ(&tracker->GetFirstAvailableDraggableTransform()->Object(), &items[1]->Object());

  // Taken out, destroyed: the lists follow at the next query.
  zones[1]->RemoveDroppedItem(items[0]);
  world->Destroy(&items[1]->Object());
  // b is destroyed and a is free again, while d stays out because it is inactive.
  EXPECT_EQ(Names(tracker->GetUnplacedDraggables()), std::vector<std::string>{"a"});
  EXPECT_EQ(Pair(tracker->GetFirstAvailablePlacedObjects()), "c -> Z0");

  // All placed: nothing to drag, and no source for a drag without an object.
  zones[0]->ForceAddDroppedItem(items[0]);
  // a is placed again, b is destroyed and d is inactive, so no candidate is left.
  EXPECT_FALSE(tracker->HasObjectsForDragTutorial());
  EXPECT_EQ(tracker->GetFirstAvailableDraggableTransform(), nullptr);
  EXPECT_TRUE(tracker->HasObjectsForReverseDragTutorial());
}

TEST_F(TutorialTrackerTest, NothingPlacedGivesNoReverseDragPair) {
  Build({{false, {}}}, {{"a"}, {"b"}});
  EXPECT_FALSE(tracker->HasObjectsForReverseDragTutorial());
  EXPECT_EQ(Pair(tracker->GetFirstAvailablePlacedObjects()), "none -> none");
  EXPECT_EQ(tracker->GetNextUntargetedPlacedDraggable(), nullptr);
}

TEST_F(TutorialTrackerTest, CountingTargetGoesRoundRobinOverThePlacedObjects) {
  Build({{false, {}}, {false, {}}}, {{"A", 0}, {"B", 1}, {"C", 0}, {"D"}});
  std::vector<std::string> picked;
  for (int i = 0; i < 7; ++i) picked.push_back(Name(tracker->GetNextUntargetedPlacedDraggable()));
  // Seven picks make two full rounds and the first step of a third. D is not placed yet and takes
  // no turn.
  EXPECT_EQ(picked, (std::vector<std::string>{"A", "B", "C", "A", "B", "C", "A"}));

  // B leaves its zone and D is placed: D joins at its list position, B drops out.
  zones[1]->RemoveDroppedItem(items[1]);
  zones[1]->ForceAddDroppedItem(items[3]);
  picked.clear();
  for (int i = 0; i < 4; ++i) picked.push_back(Name(tracker->GetNextUntargetedPlacedDraggable()));
  // A already had its turn in the third round, so C and the new D complete it. The next round then
  // starts at A and goes on to C.
  EXPECT_EQ(picked, (std::vector<std::string>{"C", "D", "A", "C"}));

  tracker->ClearTappingTargets();
  // C was picked last, so without the clearing the next pick would be D.
  EXPECT_EQ(Name(tracker->GetNextUntargetedPlacedDraggable()), "A");
  tracker->InitializeForRound(zones, nullptr, round);  // keeps the objects, forgets the targets
  // A comes twice in a row. Had the targets been kept, this pick would be C.
  EXPECT_EQ(Name(tracker->GetNextUntargetedPlacedDraggable()), "A");
  EXPECT_EQ(tracker->GetObjectCounts(), std::make_pair(4, 2));
}

TEST_F(TutorialTrackerTest, DebugLinesOnlyInDebugMode) {
  testsupport::LogCapture log;
  Build({{false, {"apple"}}}, {{"apple"}});
  tracker->GetFirstAvailableObjects();
  tracker->GetNextUntargetedPlacedDraggable();
  // The capture starts before Build, so setting up the round has to be silent too.
  EXPECT_EQ(log.CountContaining("[TutorialObjectTracker]"), 0u);
  tracker->Initialize(true);
  // The round set up by Build survives Initialize(true), so the same query finds the same apple
  // and now logs it.
  tracker->GetFirstAvailableObjects();
  EXPECT_TRUE(log.Contains("[TutorialObjectTracker] Found matching draggable apple with manipulative name 'apple' for zone 0"));
}

}  // namespace
