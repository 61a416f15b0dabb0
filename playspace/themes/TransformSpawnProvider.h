#pragma once

#include <vector>

#include "platform/base/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "playspace/themes/IOutOfBoundsRespawnProvider.h"
#include "playspace/themes/IRandomizedSpawnProvider.h"
#include "playspace/themes/IStaggeredSpawnProvider.h"
#include "playspace/themes/IThemeSpawnProvider.h"

#include "platform/scene/SceneObject.h"

namespace Quorvel::Engine::Themes {

// Answers the spawn, stagger, order and respawn questions of a theme from marker transforms
// placed in its scene. Random draws come from platform::Random::Shared().
class TransformSpawnProvider : public platform::Component,
                               public IStaggeredSpawnProvider,
                               public IThemeSpawnProvider,
                               public IRandomizedSpawnProvider,
                               public IOutOfBoundsRespawnProvider {
  QV_COMPONENT(TransformSpawnProvider)
 public:
  static void Register();

  enum class RespawnPointMode { UseRespawnPoints = 0, UseSpawnPoints = 1, RandomChoice = 2 };

  TransformSpawnProvider() = default;
  TransformSpawnProvider(const TransformSpawnProvider&) = default;

  std::vector<platform::Ref<platform::SceneObject>> spawnPoints;
  bool cyclePerType = true;      // per manipulative entry instead of one global cycle
  bool randomizeRotation = true;  // number blocks keep the marker's rotation regardless
  platform::Vec3 additionalPositionJitter{0, 0, 0};  // per-axis random offset range
  bool randomizeSpawnOrder = false;
  bool enableStaggeredSpawning = false;
  float staggerInterval = 0.5f;
  float intervalVariance = 0.1f;
  std::vector<platform::Ref<platform::SceneObject>> respawnPoints;
  RespawnPointMode respawnMode = RespawnPointMode::UseRespawnPoints;
  bool applyJitterToRespawn = true;

  bool IsStaggeredSpawningEnabled() const override { return enableStaggeredSpawning; }
  bool IsReadyToSpawn() override;
  void ResetSpawnTiming() override;
  bool TryGetNextSpawn(const Config::RoundData* round, int manipulativeTypeIndex, int spawnedIndexForType,
                       const platform::Bounds& fallbackBounds, platform::Vec3& position,
                       platform::Quat& rotation) override;
  bool IsRandomizeSpawnOrderEnabled() const override { return randomizeSpawnOrder; }
  bool TryGetRespawnPoint(const DraggableObject* draggableObject, platform::Vec3& position,
                          platform::Quat& rotation) override;
  const platform::LifeToken& Life() const override { return platform::Component::Life(); }

  // Development aid: logs the respawn point an object-less request would get.
  void TestRespawnPoint();

  float NextSpawnTime() const { return _nextSpawnTime; }

 private:
  platform::Vec3 Jitter() const;

  // Cycles go on across rounds: nothing resets the two indices.
  int _globalIndex = 0;
  float _lastSpawnTime = 0;
  float _nextSpawnTime = 0;
  int _respawnIndex = 0;
};

}  // namespace Quorvel::Engine::Themes
