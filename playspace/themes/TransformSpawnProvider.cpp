/*
 * Picks spawn and respawn poses from marker objects and paces spawning when staggering is on. A
 * caller asks IsReadyToSpawn, then TryGetNextSpawn, which picks a marker, adds jitter, chooses a
 * rotation and sets the next allowed time. TryGetNextSpawn does not check the time itself, so the
 * caller has to ask first. Respawns use their own running index and leave the spawn timing alone.
 */
#include "playspace/themes/TransformSpawnProvider.h"

#include "core/config/RoundData.h"
#include "platform/base/Log.h"
#include "platform/base/Random.h"
#include "platform/base/TextForms.h"
#include "platform/base/Time.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/Transform.h"
#include "playspace/DraggableObject.h"

using platform::Quat;
using platform::Vec3;

namespace Quorvel::Engine::Themes {

namespace {

float Now() { return static_cast<float>(platform::Time::GameTime()); }

// False for a bad index, a missing prefab or one without a DraggableObject, so such entries may
// get a random rotation. The range test comes before the cast, which would turn -1 into a huge
// index.
bool IsNumberBlockEntry(const Config::RoundData* round, int index) {
  if (!round || index < 0 || index >= static_cast<int>(round->manipulatives.size())) return false;
  const platform::SceneObject* prefab = round->manipulatives[static_cast<std::size_t>(index)].prefab.Get();
  const DraggableObject* manipulative = prefab ? prefab->GetComponent<DraggableObject>() : nullptr;
  return manipulative && manipulative->isNumberObject;
}

}  // namespace

Vec3 TransformSpawnProvider::Jitter() const {
  const Vec3 j = additionalPositionJitter;
  // A zero jitter draws nothing, so it leaves the gameplay stream untouched.
  if (glm::dot(j, j) < 1e-10f) return Vec3(0, 0, 0);
  platform::Random& random = platform::Random::Shared();
  // Drawn into named values to fix the order x, y, z; as constructor arguments the draws could
  // happen in any order.
  const float x = random.Range(-j.x, j.x);
  const float y = random.Range(-j.y, j.y);
  const float z = random.Range(-j.z, j.z);
  return Vec3(x, y, z);
}

bool TransformSpawnProvider::IsReadyToSpawn() { return !enableStaggeredSpawning || Now() >= _nextSpawnTime; }

// A next time of 0 lets the following spawn go ahead without waiting. The marker indices are kept.
void TransformSpawnProvider::ResetSpawnTiming() {
  _lastSpawnTime = 0;
  _nextSpawnTime = 0;
}

bool TransformSpawnProvider::TryGetNextSpawn(const Config::RoundData* round, int manipulativeTypeIndex,
                                             int spawnedIndexForType, const platform::Bounds& /*fallbackBounds*/,
                                             Vec3& position, Quat& rotation) {
  // Failed calls leave the origin and no rotation in the outputs, not the caller's old values.
  position = Vec3(0, 0, 0);
  rotation = Quat(1, 0, 0, 0);
  const int n = static_cast<int>(spawnPoints.size());
  if (n == 0) return false;
  int index;
  if (!cyclePerType) {
    // The double modulo keeps the index in range even for a negative counter: with 3 markers, -1
    // gives 2. The counter moves on even if the marker turns out missing, so the next call tries
    // another.
    index = ((_globalIndex % n) + n) % n;
    ++_globalIndex;
  } else if (spawnedIndexForType > 0) {
    // The first item of a type takes a random marker and later ones follow their own number: with
    // 4 markers, item 5 uses marker 1.
    index = spawnedIndexForType % n;
  } else {
    index = platform::Random::Shared().Range(0, n);
  }
  const platform::SceneObject* marker = spawnPoints[static_cast<std::size_t>(index)].Get();
  // Returns before the timing is touched, so a missing marker does not delay the next attempt.
  if (!marker) return false;
  position = marker->GetTransform().Position() + Jitter();
  rotation = !randomizeRotation || IsNumberBlockEntry(round, manipulativeTypeIndex) ? marker->GetTransform().Rotation()
                                                                                   : platform::Random::Shared().Rotation();
  if (enableStaggeredSpawning) {
    _lastSpawnTime = Now();
    const float spread = intervalVariance > 0 ? platform::Random::Shared().Range(-intervalVariance, intervalVariance) : 0;
    // With the defaults, a spawn at 10.0 allows the next between about 10.4 and 10.6.
    _nextSpawnTime = _lastSpawnTime + staggerInterval + spread;
  }
  return true;
}

bool TransformSpawnProvider::TryGetRespawnPoint(const DraggableObject* draggableObject, Vec3& position,
                                                Quat& rotation) {
  position = Vec3(0, 0, 0);
  rotation = Quat(1, 0, 0, 0);
  const std::vector<platform::Ref<platform::SceneObject>>* markers = nullptr;
  switch (respawnMode) {
    case RespawnPointMode::UseSpawnPoints:
      markers = &spawnPoints;
      break;
    // Chooses between the lists, not the markers, and leaves out empty ones so that a filled list
    // is used whenever there is one.
    case RespawnPointMode::RandomChoice: {
      const std::vector<platform::Ref<platform::SceneObject>>* candidates[2];
      int count = 0;
      if (!respawnPoints.empty()) candidates[count++] = &respawnPoints;
      if (!spawnPoints.empty()) candidates[count++] = &spawnPoints;
      if (count > 0) markers = candidates[platform::Random::Shared().Range(0, count)];
      break;
    }
    default:
      markers = !respawnPoints.empty() ? &respawnPoints : &spawnPoints;
      break;
  }
  if (!markers || markers->empty()) return false;
  const int n = static_cast<int>(markers->size());
  // Both lists share one counter: at 4, a list of 3 gives marker 1 and a list of 5 gives marker 4.
  const int index = ((_respawnIndex % n) + n) % n;
  ++_respawnIndex;
  const platform::SceneObject* marker = (*markers)[static_cast<std::size_t>(index)].Get();
  if (!marker) return false;
  position = marker->GetTransform().Position();
  if (applyJitterToRespawn) position += Jitter();
  // A missing object counts as not a number block.
  const bool numberBlock = draggableObject && draggableObject->isNumberObject;
  rotation = !randomizeRotation || numberBlock ? marker->GetTransform().Rotation() : platform::Random::Shared().Rotation();
  return true;
}

// Makes a real request, so it advances the respawn index and may use up random draws.
void TransformSpawnProvider::TestRespawnPoint() {
  Vec3 position;
  Quat rotation;
  if (TryGetRespawnPoint(nullptr, position, rotation))
    platform::Log::Info("TransformSpawnProvider: Test respawn point - Position: {}, Rotation: {}",
                        platform::ToText(position), platform::ToText(rotation));
  else
    platform::Log::Warning("TransformSpawnProvider: No respawn point available");
}

// Scene data refers to the enum values and fields by these strings, so they must stay stable even
// if the members are renamed.
void TransformSpawnProvider::Register() {
  platform::ComponentRegistry::RegisterEnum<RespawnPointMode>(
      {{"UseRespawnPoints", RespawnPointMode::UseRespawnPoints},
       {"UseSpawnPoints", RespawnPointMode::UseSpawnPoints},
       {"RandomChoice", RespawnPointMode::RandomChoice}});
  platform::ComponentRegistry::Instance()
      .Register<TransformSpawnProvider>("TransformSpawnProvider")
      .Field("spawnPoints", &TransformSpawnProvider::spawnPoints)
      .Field("cyclePerType", &TransformSpawnProvider::cyclePerType)
      .Field("randomizeRotation", &TransformSpawnProvider::randomizeRotation)
      .Field("additionalPositionJitter", &TransformSpawnProvider::additionalPositionJitter)
      .Field("randomizeSpawnOrder", &TransformSpawnProvider::randomizeSpawnOrder)
      .Field("enableStaggeredSpawning", &TransformSpawnProvider::enableStaggeredSpawning)
      .Field("staggerInterval", &TransformSpawnProvider::staggerInterval)
      .Field("intervalVariance", &TransformSpawnProvider::intervalVariance)
      .Field("respawnPoints", &TransformSpawnProvider::respawnPoints)
      .Field("respawnMode", &TransformSpawnProvider::respawnMode)
      .Field("applyJitterToRespawn", &TransformSpawnProvider::applyJitterToRespawn)
      .Method("TestRespawnPoint", &TransformSpawnProvider::TestRespawnPoint);
}

}  // namespace Quorvel::Engine::Themes
