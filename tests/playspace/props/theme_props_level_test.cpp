// The props of each theme's scenery at work while the scripted child plays a whole level in the
// main scene with the default content: they run on their own, away from the child's objects.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/engine/GameEngine.h"
#include "core/engine/RoundEvents.h"
#include "platform/base/Time.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Renderer.h"
#include "platform/scene/SceneObject.h"
#include "playspace/DraggableObject.h"
#include "playspace/DragRegionPolygon.h"
#include "playspace/props/ConveyorBelt.h"
#include "playspace/props/FactoryGiftSpawner.h"
#include "playspace/props/FactoryGiftSpawnerManager.h"
#include "playspace/props/RadialLayout.h"
#include "playspace/props/SpringLauncher.h"
#include "playspace/themes/ThemeController.h"
#include "tests/support/HeadlessChild.h"
#include "tests/support/HeadlessWorld.h"
#include "tests/support/LogCapture.h"
#include "tests/support/Examples.h"

namespace propstest {
namespace {

using platform::Vec3;
using Quorvel::Engine::ConveyorBelt;
using Quorvel::Engine::RoundEvents;
using Quorvel::Engine::SpringLauncher;

// Upper limit handed to the scripted child for a whole level, so a level that stalls ends in an
// error instead of running on.
constexpr double kLevelBudgetSeconds = 240.0;
// Serves as the tolerance for watched times: things are seen once a frame, so a moment can be
// recorded up to one frame late.
constexpr double kFrame = testsupport::HeadlessWorld::kFrame;

using testsupport::ReadExample;

// Looks at the props after every frame of the level.
class PropWatcher : public platform::Component {
  QV_COMPONENT(PropWatcher)
 public:
  struct Sample {
    double at;
    Vec3 position;
  };
  // One throw as the watcher recorded it, the time taken from the launcher and the velocity from
  // the body.
  struct Launch {
    double at;
    Vec3 velocity;  // as the launcher left it
  };
  PropWatcher() = default;
  PropWatcher(const PropWatcher&) = default;

  // Runs late in the frame, after the props' ordinary updates, so it sees the state the frame
  // ended with. A theme has only some of the props, and a watch whose prop is not found is
  // skipped, which lets one watcher serve all the levels.
  void OnLateUpdate() override {
    const double now = platform::Time::GameTime();
    // Gathered on each frame because the child's objects come and go with the rounds.
    for (auto* draggable : GetWorld()->FindAll<DraggableObject>())
      manipulativeLayers->insert(draggable->Object().Layer());
    if (auto* manager = GetWorld()->FindFirst<FactoryGiftSpawnerManager>()) WatchGifts(*manager, now);
    if (auto* belt = GetWorld()->FindFirst<ConveyorBelt>()) WatchBelt(*belt, now);
    if (auto* launcher = GetWorld()->FindFirst<SpringLauncher>()) WatchLauncher(*launcher);
  }

  // Works in two passes. The first walks the slots and records gifts that have just appeared. The
  // second walks the gifts seen so far and records those that have gone, which the slots alone
  // could not tell once a gift has left them.
  void WatchGifts(const FactoryGiftSpawnerManager& manager, double now) {
    int shown = 0;
    for (const auto& slot : manager.GiftSpawners()) {
      if (!slot || !slot->Object().ActiveInHierarchy() || !slot->gift || !slot->gift->ActiveInHierarchy()) continue;
      ++shown;
      const platform::SceneObject* gift = slot->gift.Get();
      // Does nothing if the gift is already known, so the time of its first appearance is kept
      // through later rides.
      firstShown->try_emplace(gift, now);
      // A gift seen for the first time starts at -1, as if it were in the pool, so the test below
      // counts it as a spawn.
      auto& seen = showing->try_emplace(gift, -1.0).first->second;
      if (seen < 0) {
        spawns->push_back(now);
        spawnedAt->push_back(gift->GetTransform().Position());
        spawnedOnRoot->push_back(gift->Parent() == slot->giftRoot.Get());
        seen = now;
      }
    }
    for (auto& [gift, since] : *showing) {
      // A ride is over when the gift is hidden or has the pool as its parent, whichever is seen
      // first.
      if (since < 0 || (gift->ActiveInHierarchy() && gift->Parent() != manager.giftPoolRoot.Get())) continue;
      shownFor->push_back(now - since);
      backInPool->push_back(gift->Parent() == manager.giftPoolRoot.Get() && !gift->ActiveSelf());
      // Marks the gift as away, so its next appearance counts as a new spawn.
      since = -1;
    }
    *mostShown = std::max(*mostShown, shown);
    *slotsMade = std::max(*slotsMade, static_cast<int>(manager.GiftSpawners().size()));
  }

  // Where every body on the belt is, frame by frame, while the belt holds it.
  void WatchBelt(const ConveyorBelt& belt, double now) {
    for (auto* body : GetWorld()->FindAll<platform::RigidBody>()) {
      if (!belt.IsLayerAffected(body->Object().Layer())) continue;
      const Vec3 p = body->Object().GetTransform().Position();
      const platform::Bounds area = belt.Object().GetComponent<platform::Collider>()->Bounds();
      // Judged by the body's position alone, so a body that only touches the belt's bounds with
      // its edge is not recorded.
      if (area.Contains(p)) (*onBelt)[&body->Object()].push_back({now, p});
    }
    *scrollSpeeds |= belt.CurrentScrollSpeed() == belt.activeSpeed ? 1 : 0;
    *scrollSpeeds |= belt.CurrentScrollSpeed() == belt.idleSpeed ? 2 : 0;
  }

  // Finds launches by a change in the time the launcher keeps for a body. That time stays the same
  // for many frames, so it is compared with the last record to add each launch once. This counts
  // on a single body being thrown.
  void WatchLauncher(const SpringLauncher& launcher) {
    for (auto* body : GetWorld()->FindAll<platform::RigidBody>()) {
      if (!launcher.IsLayerAffected(body->Object().Layer())) continue;
      const double at = launcher.LastLaunchTime(*body);
      if (at < 0 || (!launches->empty() && launches->back().at == at)) continue;
      launches->push_back({at, body->Velocity()});
    }
  }

  platform::Transient<std::set<int>> manipulativeLayers;
  platform::Transient<std::map<const platform::SceneObject*, double>> showing;  // shown since; negative: in the pool
  platform::Transient<std::map<const platform::SceneObject*, double>> firstShown;
  // Filled together with the two lists below it: entry i of all three describes the same
  // appearance.
  platform::Transient<std::vector<double>> spawns;
  platform::Transient<std::vector<Vec3>> spawnedAt;
  platform::Transient<std::vector<bool>> spawnedOnRoot;
  // One entry for each finished ride, in step with the list below but not with the spawns: a gift
  // still out at the end has a spawn and no ride.
  platform::Transient<std::vector<double>> shownFor;
  platform::Transient<std::vector<bool>> backInPool;
  // The last of these is a set of bits: 1 once the belt has scrolled at its active speed, 2 once
  // at its idle speed. A speed between the two sets neither.
  platform::Transient<int> mostShown, slotsMade, scrollSpeeds;
  platform::Transient<std::map<const platform::SceneObject*, std::vector<Sample>>> onBelt;
  platform::Transient<std::vector<Launch>> launches;
};

// Plays a sample level with the scripted child, the props watched from the level's start.
class ThemePropsLevelTest : public ::testing::Test {
 protected:
  // The order matters: the watcher and the subscriptions are in place before the level starts, so
  // the first gift and the first round are not missed. The log is captured from before the boot so
  // that its texts can explain a failed one.
  void Play(const char* example) {
    std::string error;
    testsupport::LogCapture bootLog;
    ASSERT_TRUE(game.Boot(error)) << error << "\n" << ::testing::PrintToString(bootLog.Texts());
    watcher = &game.World().CreateObject("PropWatcher").AddComponent<PropWatcher>();
    subs += RoundEvents::OnRoundComplete.Subscribe(
        [this](const auto& e) { results.push_back(Quorvel::Engine::ToText(e.Result())); });
    subs += RoundEvents::OnAllRoundsComplete.Subscribe([this](const auto&) { levelEnd = platform::Time::GameTime(); });
    testsupport::HeadlessChild child(game);
    ASSERT_TRUE(game.StartLevel(ReadExample(example), error)) << error;
    ASSERT_TRUE(child.PlayLevel(kLevelBudgetSeconds, error)) << error;
    EXPECT_EQ(results, (std::vector<std::string>{"Correct", "Correct", "Correct"})) << "the level plays as before";
    ExpectPropsAwayFromThePlay();
  }

  // Every prop's renderers and colliders lie outside the floor region the child drags on, and no
  // prop acts on the layer of the child's objects.
  void ExpectPropsAwayFromThePlay() {
    auto* themes = game.World().FindFirst<Quorvel::Engine::Themes::ThemeController>();
    ASSERT_NE(themes, nullptr);
    // The provider is known only through its interface, and the check below needs the polygon's
    // own points.
    auto* region = dynamic_cast<Quorvel::Engine::Themes::DragRegionPolygon*>(themes->GetDragRegionProvider());
    ASSERT_NE(region, nullptr);
    // Starts as an empty box on the first point. Starting at the origin would stretch the box to a
    // place the region may not cover.
    platform::Bounds floor(region->Object().GetTransform().TransformPoint(region->localPoints[0]), Vec3(0));
    for (const Vec3& p : region->localPoints) floor.Encapsulate(region->Object().GetTransform().TransformPoint(p));
    // The region is flat, so it is given height, 1 below and 3 above, to cover the space where
    // objects are carried. A box around the polygon is at least as large as the polygon, which
    // makes the check the stricter one.
    floor = platform::Bounds::FromMinMax(floor.Min() - Vec3(0, 1, 0), floor.Max() + Vec3(0, 3, 0));
    platform::SceneObject* props = game.World().FindObject("Props");
    ASSERT_NE(props, nullptr) << "the theme's props";
    for (auto* renderer : props->GetComponentsInChildren<platform::Renderer>(true)) {
      SCOPED_TRACE(renderer->Object().Name());
      EXPECT_FALSE(renderer->WorldBounds().Intersects(floor));
    }
    for (auto* collider : props->GetComponentsInChildren<platform::Collider>(true)) {
      SCOPED_TRACE(collider->Object().Name());
      EXPECT_FALSE(collider->Bounds().Intersects(floor));
    }
    // Without any layer the loop below would check nothing and pass.
    ASSERT_FALSE(watcher->manipulativeLayers->empty());
    for (int layer : *watcher->manipulativeLayers) {
      for (auto* belt : props->GetComponentsInChildren<ConveyorBelt>(true)) EXPECT_FALSE(belt->IsLayerAffected(layer));
      for (auto* pad : props->GetComponentsInChildren<SpringLauncher>(true)) EXPECT_FALSE(pad->IsLayerAffected(layer));
      for (auto* body : props->GetComponentsInChildren<platform::RigidBody>(true))
        EXPECT_NE(body->Object().Layer(), layer) << body->Object().Name();
    }
  }

  testsupport::HeadlessWorld game;
  PropWatcher* watcher = nullptr;
  // Declared after the game and so destroyed before it, which drops the handlers that capture this
  // fixture before the world goes.
  platform::SubscriptionSet subs;
  std::vector<std::string> results;
  // Stays negative until the last round is complete.
  double levelEnd = -1;
};

TEST_F(ThemePropsLevelTest, TheFactorysGiftsComeAtTheirIntervalAndRideTheBelt) {
  Play("counting_pk_factory.json");
  auto* manager = game.World().FindFirst<FactoryGiftSpawnerManager>();
  auto* belt = game.World().FindFirst<ConveyorBelt>();
  ASSERT_NE(manager, nullptr);
  ASSERT_NE(belt, nullptr);
  // Every gift: those back in the pool and those still out on a slot.
  int gifts = static_cast<int>(manager->giftPoolRoot->ChildCount());
  // The test on the parent keeps a gift from being counted twice when its slot still refers to it
  // after it went back to the pool.
  for (const auto& slot : manager->GiftSpawners())
    if (slot && slot->gift && slot->gift->Parent() != manager->giftPoolRoot.Get()) ++gifts;

  // The spawner: a gift at every interval of 2 to 3.5 s once the schedule has caught up with the
  // level's start, never more at once than its pool holds, each back in the pool after its ride.
  const auto& spawns = *watcher->spawns;
  ASSERT_GE(spawns.size(), 2u);
  EXPECT_GE(spawns.back(), levelEnd - manager->yieldTime.y - kFrame) << "gifts keep coming through the level";
  // Index of the first spawn that keeps a normal distance from the one before. With spawns at
  // 10.00, 10.02, 10.03 and 12.50 it stops at 3, and only the gap of 2.47 s is held to the
  // interval.
  std::size_t caughtUp = 1;
  while (caughtUp < spawns.size() && spawns[caughtUp] - spawns[caughtUp - 1] < 2 - kFrame) ++caughtUp;
  EXPECT_LE(caughtUp, static_cast<std::size_t>(gifts)) << "the catch-up burst is bounded by the pool";
  // A ride lasts 7 s and gifts come at least 2 s apart, so the pool of four is never empty when
  // one is due: every gap is one drawn interval.
  for (std::size_t i = caughtUp; i < spawns.size(); ++i) {
    SCOPED_TRACE("spawn " + std::to_string(i));
    EXPECT_GE(spawns[i] - spawns[i - 1], manager->yieldTime.x - kFrame);
    EXPECT_LE(spawns[i] - spawns[i - 1], manager->yieldTime.y + kFrame);
  }
  EXPECT_LE(*watcher->mostShown, gifts);
  // Slots are used again once idle, so there are never more of them than gifts.
  EXPECT_LE(*watcher->slotsMade, gifts);
  for (std::size_t i = 0; i < spawns.size(); ++i) {
    SCOPED_TRACE("spawn " + std::to_string(i));
    EXPECT_TRUE((*watcher->spawnedOnRoot)[i]) << "on its own slot's root";
    EXPECT_NEAR(glm::distance((*watcher->spawnedAt)[i], manager->GetTransform().Position()), 0, 1e-4);
  }
  ASSERT_FALSE(watcher->shownFor->empty());
  for (std::size_t i = 0; i < watcher->shownFor->size(); ++i) {
    SCOPED_TRACE("ride " + std::to_string(i));
    // Both ends of a ride are seen on a frame, so each may add one frame of error.
    EXPECT_NEAR((*watcher->shownFor)[i], 7, 2 * kFrame) << "one pass of the slot's animation";
    EXPECT_TRUE((*watcher->backInPool)[i]);
  }

  // The belt: a gift resting on it travels along +x at the belt's speed and keeps its depth.
  std::set<const platform::SceneObject*> rodeTheBelt;
  // Looks for stretches of one second on the belt. From sample a, b moves on while the samples
  // follow frame by frame, so a gift that left and came back on a later ride is not measured
  // across the break.
  for (const auto& [gift, samples] : *watcher->onBelt) {
    bool rode = false;
    for (std::size_t a = 0; a < samples.size(); ++a) {
      std::size_t b = a;
      while (b + 1 < samples.size() && samples[b + 1].at - samples[b].at < 1.5 * kFrame &&
             samples[b + 1].at - samples[a].at <= 1.0 + 1e-6)
        ++b;
      // The window must reach one second almost exactly, which relies on a whole number of frames
      // adding up to it.
      if (samples[b].at - samples[a].at < 1.0 - 1e-6) continue;
      const Vec3 moved = samples[b].position - samples[a].position;
      const double seconds = samples[b].at - samples[a].at;
      // Moves the window on by one frame, until it holds no more of the fall.
      if (std::abs(moved.y) > 0.05) continue;  // still dropping onto the belt
      SCOPED_TRACE(gift->Name() + " from " + std::to_string(samples[a].at));
      EXPECT_NEAR(moved.x / seconds, belt->speed, 0.15 * belt->speed);
      EXPECT_NEAR(moved.z, 0, 0.05);
      rode = true;
      // The next window starts after this one, so measured seconds do not overlap.
      a = b;
    }
    if (rode) rodeTheBelt.insert(gift);
  }
  // Every gift of the pool that came out early enough to land and ride a second before the end.
  const double end = platform::Time::GameTime();
  int dueToRide = 0;
  for (const auto& [gift, first] : *watcher->firstShown) {
    // Three seconds leave time to drop onto the belt and then ride for the full second measured
    // above.
    if (first > end - 3.0) continue;
    ++dueToRide;
    EXPECT_TRUE(rodeTheBelt.count(gift)) << gift->Name() << " first out at " << first << ", the level over at " << end;
  }
  // Gifts that never came out are not in the map and would go unnoticed in the loop. With a pool
  // of four, at least three must have been checked.
  EXPECT_GE(dueToRide, gifts - 1) << "every gift of the pool came out in time to ride";
  // Both bits set, 1 + 2.
  EXPECT_EQ(*watcher->scrollSpeeds, 3) << "the belt scrolls fast while gifts arrive and idles after";
}

TEST_F(ThemePropsLevelTest, TheMarketsLampsSitOnTheirRingAroundTheSign) {
  Play("counting_ps_market.json");
  auto* ring = game.World().FindFirst<RadialLayout>();
  ASSERT_NE(ring, nullptr);
  const auto& ringObject = ring->Object();
  ASSERT_GE(ringObject.ChildCount(), 3u);
  // Lamps at both ends of the range leave one gap fewer than lamps: five over 288 degrees would
  // stand 72 apart. The check for three children above also keeps the divisor from being zero.
  const float step = (ring->maxAngle - ring->minAngle) / static_cast<float>(ringObject.ChildCount() - 1);
  std::vector<Vec3> spots;
  for (std::size_t i = 0; i < ringObject.ChildCount(); ++i) {
    SCOPED_TRACE("lamp " + std::to_string(i));
    const double angle = (ring->startAngle + step * static_cast<float>(i)) * M_PI / 180.0;
    const Vec3 at = ringObject.Child(i)->GetTransform().LocalPosition();
    EXPECT_NEAR(at.x, std::cos(angle) * ring->radius, 1e-4);
    EXPECT_NEAR(at.y, std::sin(angle) * ring->radius, 1e-4);
    EXPECT_NEAR(at.z, 0, 1e-6);
    // Even spacing over a full turn would put the first and last lamp on the same spot, so the
    // ring's range has to stop short of it.
    for (const Vec3& other : spots) EXPECT_GT(glm::distance(at, other), 0.5f) << "every lamp on a spot of its own";
    spots.push_back(at);
  }
}

TEST_F(ThemePropsLevelTest, TheTubesBallIsLaunchedUpItsTubeAgainAndAgain) {
  Play("counting_k_tubes.json");
  auto* pad = game.World().FindFirst<SpringLauncher>();
  ASSERT_NE(pad, nullptr);
  const auto& launches = *watcher->launches;
  ASSERT_GE(launches.size(), 2u);
  // The last throw may lie at most 3 s before the end, so a ball that came to rest earlier in the
  // level fails.
  EXPECT_GE(launches.back().at, levelEnd - 3) << "still bouncing as the level ends";
  for (std::size_t i = 0; i < launches.size(); ++i) {
    SCOPED_TRACE("launch " + std::to_string(i));
    const Vec3 v = launches[i].velocity;
    // The lower bound is looser because the speed is read at the end of the frame, when the ball
    // may already have slowed a little.
    EXPECT_GE(v.y, pad->launchForce * (1 - pad->forceVariation) - 0.2f);
    EXPECT_LE(v.y, pad->launchForce * (1 + pad->forceVariation) + 1e-3f);
    // The throw must go straight up, or the ball would drift into the wall of its tube.
    EXPECT_NEAR(v.x, 0, 1e-3);
    EXPECT_NEAR(v.z, 0, 1e-3);
    if (i > 0) {
      EXPECT_GE(launches[i].at - launches[i - 1].at, pad->cooldownTime);
    }
  }
}

}  // namespace
}  // namespace propstest
