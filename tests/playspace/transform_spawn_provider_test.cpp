/*
 * Checks how TransformSpawnProvider turns marker objects into positions and rotations for first
 * spawns and for respawns. The fixture puts one provider without markers into each test's world,
 * and its helpers line markers up one unit apart on x, so a returned position tells which marker
 * was picked. Tests set the provider's public fields and then call it, through Spawn or directly.
 * The provider remembers its place in the marker cycle and its next spawn time between calls, so
 * the order of calls within a test matters. Random results are checked by range or against the
 * marker's own rotation.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/config/RoundData.h"
#include "platform/base/Random.h"
#include "platform/base/Time.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"
#include "playspace/DraggableObject.h"
#include "playspace/PlayspaceComponents.h"
#include "playspace/themes/TransformSpawnProvider.h"
#include "tests/support/LogCapture.h"
#include "tests/support/WorldFixture.h"

namespace {

using platform::Quat;
using platform::Vec3;
using Quorvel::Engine::Themes::TransformSpawnProvider;
using Mode = TransformSpawnProvider::RespawnPointMode;

// A quaternion and its negative describe the same rotation, hence the absolute value. For unit
// quaternions the dot product is the cosine of half the angle between them, so 0.9999 accepts
// differences up to about 1.6 degrees.
bool SameRotation(Quat a, Quat b) { return std::abs(glm::dot(a, b)) > 0.9999f; }

class TransformSpawnProviderTest : public testsupport::WorldFixture {
 protected:
  void SetUp() override {
    // The base SetUp runs first because the lines below already use its world.
    WorldFixture::SetUp();
    RegisterPlayspaceComponents();
    provider = &world->CreateObject("Spawns").AddComponent<TransformSpawnProvider>();
  }

  // Markers at (offset + i, 0, 0), each turned a further 30 degrees.
  std::vector<platform::Ref<platform::SceneObject>> Markers(int count, float offset) {
    std::vector<platform::Ref<platform::SceneObject>> out;
    for (int i = 0; i < count; ++i) {
      auto& marker = world->CreateObject("marker");
      marker.GetTransform().SetPosition({offset + static_cast<float>(i), 0, 0});
      // The factor is i + 1, so even the first marker is turned (30 degrees) and an untouched
      // identity rotation can't pass for a marker's.
      marker.GetTransform().SetRotation(platform::Euler(0, 30.0f * static_cast<float>(i + 1), 0));
      out.emplace_back(&marker);
    }
    return out;
  }

  // Index of the marker the position belongs to (x = offset + index), or -1.
  static int MarkerAt(Vec3 position, float offset) {
    // With offset 10, x = 12 gives 2 and x = 12.3 gives -1. A marker from another row gives an
    // index that fits no expectation: x = 101 read with offset 0 is 101.
    const float i = position.x - offset;
    return std::abs(i - std::round(i)) < 1e-4f ? static_cast<int>(std::round(i)) : -1;
  }

  // Expects the provider to find a point and returns its position; the rotation is handed out when
  // asked for. A failed expectation doesn't stop the test, so the caller still gets a value to
  // compare.
  Vec3 Spawn(int entry, int index, const Quorvel::Config::RoundData* round = nullptr, Quat* rotation = nullptr) {
    Vec3 p;
    Quat q;
    EXPECT_TRUE(provider->TryGetNextSpawn(round, entry, index, platform::Bounds(), p, q));
    if (rotation) *rotation = q;
    return p;
  }

  TransformSpawnProvider* provider = nullptr;
};

TEST_F(TransformSpawnProviderTest, PerTypeCycleStartsAtARandomPointThenWalksFromPointOne) {
  provider->spawnPoints = Markers(3, 0);
  const int first = MarkerAt(Spawn(0, 0), 0);
  EXPECT_GE(first, 0);
  EXPECT_LT(first, 3);
  // After the random start the walk goes on at marker 1 whatever came first: a start at 2 is
  // followed by 1, not by 0. From there it wraps, giving 1, 2, 0, 1, 2.
  const int expected[] = {1, 2, 0, 1, 2};
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(MarkerAt(Spawn(0, i), 0), expected[i - 1]) << i;
}

TEST_F(TransformSpawnProviderTest, GlobalCycleWalksAcrossEntriesAndRounds) {
  provider->spawnPoints = Markers(3, 10);
  provider->cyclePerType = false;
  Quorvel::Config::RoundData roundA, roundB;
  // Elements of a braced list are evaluated from left to right, so the five spawns happen in the
  // order written. Entry, index and round vary on purpose: with one shared cycle over three
  // markers they have no effect on the result 0, 1, 2, 0, 1.
  const int got[] = {MarkerAt(Spawn(0, 0, &roundA), 10), MarkerAt(Spawn(1, 0, &roundA), 10),
                     MarkerAt(Spawn(0, 5, &roundB), 10), MarkerAt(Spawn(2, 1, &roundB), 10),
                     MarkerAt(Spawn(0, 0, nullptr), 10)};
  const int expected[] = {0, 1, 2, 0, 1};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(got[i], expected[i]) << i;
}

TEST_F(TransformSpawnProviderTest, NumberBlocksKeepTheMarkerRotation) {
  // With a single marker each spawn uses the same base rotation, so a difference can come only
  // from the random turn.
  provider->spawnPoints = Markers(1, 0);
  const Quat markerRotation = provider->spawnPoints[0]->GetTransform().Rotation();
  auto block = platform::SceneObject::CreateTemplate("block");
  block->AddComponent<DraggableObject>().isNumberObject = true;
  auto apple = platform::SceneObject::CreateTemplate("apple");
  apple->AddComponent<DraggableObject>();
  Quorvel::Config::RoundData round;
  round.manipulatives.resize(2);
  // The round refers to the two templates, which block and apple keep alive until the test ends.
  round.manipulatives[0].prefab = block.get();
  round.manipulatives[1].prefab = apple.get();

  Quat q;
  Spawn(0, 1, &round, &q);
  EXPECT_TRUE(SameRotation(q, markerRotation)) << "number block";
  Spawn(1, 1, &round, &q);
  EXPECT_FALSE(SameRotation(q, markerRotation)) << "other objects turn at random";
  // Entry 7 lies beyond the two manipulatives, so the lookup has to cope with an index out of
  // range.
  Spawn(7, 1, &round, &q);
  EXPECT_FALSE(SameRotation(q, markerRotation)) << "an entry outside the round is no number block";

  auto& live = world->CreateObject("live block").AddComponent<DraggableObject>();
  live.isNumberObject = true;
  Vec3 p;
  // A respawn is given the live object instead of a round and entry, so the number flag is taken
  // from that object.
  ASSERT_TRUE(provider->TryGetRespawnPoint(&live, p, q));
  EXPECT_TRUE(SameRotation(q, markerRotation)) << "respawned number block";
  provider->randomizeRotation = false;
  // Null is no number block, so here the marker's rotation is kept because of randomizeRotation
  // alone.
  ASSERT_TRUE(provider->TryGetRespawnPoint(nullptr, p, q));
  EXPECT_TRUE(SameRotation(q, markerRotation)) << "no random rotation at all";
}

TEST_F(TransformSpawnProviderTest, ZeroJitterDrawsNoRandomNumbers) {
  provider->spawnPoints = Markers(2, 0);
  // The per-type cycle picks its first point at random and would draw a number, so it is switched
  // off along with random rotation.
  provider->cyclePerType = false;
  provider->randomizeRotation = false;
  // Copying the generator saves its state. Drawing one value from the copy and one from the shared
  // generator at the end gives equal numbers if nothing was drawn in between.
  const platform::Random before = platform::Random::Shared();
  Spawn(0, 0);
  Vec3 p;
  Quat q;
  provider->TryGetRespawnPoint(nullptr, p, q);
  platform::Random copy = before;
  EXPECT_EQ(platform::Random::Shared().Value(), copy.Value());
}

// A jitter component may be negative: the range is drawn in either order, never inverted.
TEST_F(TransformSpawnProviderTest, JitterStaysInsideItsRangeWhateverItsSign) {
  provider->spawnPoints = Markers(1, 0);
  provider->additionalPositionJitter = Vec3(-1, 0, 2);
  // The marker sits at the origin, so the position is the jitter itself: x within -1 to 1, z
  // within -2 to 2, and y exactly 0 because its range is empty.
  for (int i = 0; i < 200; ++i) {
    const Vec3 p = Spawn(0, i);
    ASSERT_LE(std::abs(p.x), 1.0f);
    ASSERT_EQ(p.y, 0.0f);
    ASSERT_LE(std::abs(p.z), 2.0f);
  }
  provider->applyJitterToRespawn = false;
  Vec3 p;
  Quat q;
  ASSERT_TRUE(provider->TryGetRespawnPoint(nullptr, p, q));
  EXPECT_EQ(p, Vec3(0, 0, 0));
}

TEST_F(TransformSpawnProviderTest, StaggeredSpawnsAreSpacedByTheIntervalAndItsVariance) {
  provider->spawnPoints = Markers(1, 0);
  EXPECT_TRUE(provider->IsReadyToSpawn()) << "staggering off";
  provider->enableStaggeredSpawning = true;
  // Spawning is not refused while the provider isn't ready; each call sets a new next time. Game
  // time stands still in this loop, yet the gap stays within 0.4 to 0.6 s, so the next time counts
  // from now and doesn't add up. The 1e-5 absorbs rounding.
  for (int i = 0; i < 50; ++i) {
    Spawn(0, 0);
    const double gap = provider->NextSpawnTime() - platform::Time::GameTime();
    ASSERT_GE(gap, 0.4 - 1e-5);
    ASSERT_LE(gap, 0.6 + 1e-5);
  }
  EXPECT_FALSE(provider->IsReadyToSpawn());
  // 39 frames of 1/64 s make 0.609 s, just over the longest gap of 0.6 s; 38 frames would be 0.594
  // s and could fall short.
  Steps(39);  // 0.61 s
  EXPECT_TRUE(provider->IsReadyToSpawn());
  Spawn(0, 0);
  EXPECT_FALSE(provider->IsReadyToSpawn());
  provider->ResetSpawnTiming();
  EXPECT_TRUE(provider->IsReadyToSpawn());
}

TEST_F(TransformSpawnProviderTest, RespawnMarkersByMode) {
  struct Case {
    const char* label;
    Mode mode;
    int respawnCount;
    int spawnCount;
    float expectedOffset;  // spawn markers sit at x 0.., respawn markers at x 100..
    bool found;
  };
  // RandomChoice appears here with at least one list empty, which leaves a single possible
  // outcome, so the table can name it.
  const Case cases[] = {
      {"respawn points first", Mode::UseRespawnPoints, 2, 2, 100, true},
      {"falls back to spawn points", Mode::UseRespawnPoints, 0, 2, 0, true},
      {"spawn points asked for", Mode::UseSpawnPoints, 2, 2, 0, true},
      {"random choice without respawn points", Mode::RandomChoice, 0, 2, 0, true},
      {"random choice without spawn points", Mode::RandomChoice, 2, 0, 100, true},
      {"no markers", Mode::RandomChoice, 0, 0, 0, false},
      {"spawn points asked for, none there", Mode::UseSpawnPoints, 2, 0, 0, false},
  };
  for (const Case& c : cases) {
    // A new provider per case starts its cycle at marker 0, which the i % 2 check below relies on.
    auto& object = world->CreateObject("provider");
    auto& p = object.AddComponent<TransformSpawnProvider>();
    p.respawnMode = c.mode;
    p.randomizeRotation = false;
    p.spawnPoints = Markers(c.spawnCount, 0);
    p.respawnPoints = Markers(c.respawnCount, 100);
    for (int i = 0; i < 6; ++i) {
      Vec3 pos;
      Quat q;
      ASSERT_EQ(p.TryGetRespawnPoint(nullptr, pos, q), c.found) << c.label;
      if (c.found) {
        // Two markers are visited in turn, 0, 1, 0, 1, 0, 1, and the offset shows which of the two
        // lists they came from.
        EXPECT_EQ(MarkerAt(pos, c.expectedOffset), i % 2) << c.label << " call " << i;
      }
    }
  }
}

TEST_F(TransformSpawnProviderTest, DestroyedMarkersAreNotUsed) {
  provider->spawnPoints = Markers(2, 0);
  provider->cyclePerType = false;
  // The list keeps its two entries and no frame runs after the destruction. The second call
  // reaches the dead entry and reports failure instead of moving on to the live marker.
  world->Destroy(provider->spawnPoints[1].Get());
  Vec3 p;
  Quat q;
  EXPECT_TRUE(provider->TryGetNextSpawn(nullptr, 0, 0, platform::Bounds(), p, q));
  EXPECT_FALSE(provider->TryGetNextSpawn(nullptr, 0, 0, platform::Bounds(), p, q));
  EXPECT_EQ(p, Vec3(0, 0, 0));
}

TEST_F(TransformSpawnProviderTest, TestRespawnPointNeedsNoObject) {
  testsupport::LogCapture logs;
  provider->TestRespawnPoint();
  EXPECT_TRUE(logs.Contains("TransformSpawnProvider: No respawn point available"));
  provider->respawnPoints = Markers(1, 5);
  provider->TestRespawnPoint();
  // The text is compared up to the rotation, whose value is left open because random rotation is
  // on by default.
  EXPECT_TRUE(logs.Contains("TransformSpawnProvider: Test respawn point - Position: (5.00, 0.00, 0.00), Rotation: "));
}

}  // namespace
