/*
 * Describes components to the shared registry in chains of calls: Register names the type, Field
 * ties a text name to a data member, and Method ties one to a member function. The texts are what
 * templates and scenes refer to, so changing one breaks the data that uses it, while a renamed C++
 * member only needs its pointer updated here. The enum names for the respawn mode are entered
 * ahead of the component whose field uses them.
 */
#include "playspace/PlayspaceComponentsA.h"

#include "platform/scene/ComponentRegistry.h"
#include "playspace/DragRegionPolygon.h"
#include "playspace/DraggableObject.h"
#include "playspace/FollowPositionOnly.h"
#include "playspace/OutOfBoundsManager.h"
#include "playspace/OutOfBoundsTrigger.h"
#include "playspace/themes/TransformSpawnProvider.h"

void RegisterPlayspaceComponentsA() {
  using Quorvel::Engine::Themes::DragRegionPolygon;
  using Quorvel::Engine::Themes::TransformSpawnProvider;
  auto& registry = platform::ComponentRegistry::Instance();

  // Of the two methods entered by name at the end, HandleInvalidPlacement is also called directly
  // by OutOfBoundsTrigger when the scene has no out-of-bounds manager.
  registry.Register<DraggableObject>("DraggableObject")
      .Field("overrideGlobalDragSettings", &DraggableObject::overrideGlobalDragSettings)
      .Field("dragHeight", &DraggableObject::dragHeight)
      .Field("heightTweenDuration", &DraggableObject::heightTweenDuration)
      .Field("heightTweenEase", &DraggableObject::heightTweenEase)
      .Field("punchScaleStrength", &DraggableObject::punchScaleStrength)
      .Field("punchScaleDuration", &DraggableObject::punchScaleDuration)
      .Field("overrideGlobalThrowSettings", &DraggableObject::overrideGlobalThrowSettings)
      .Field("enableThrow", &DraggableObject::enableThrow)
      .Field("throwSampleWindow", &DraggableObject::throwSampleWindow)
      .Field("minThrowSpeed", &DraggableObject::minThrowSpeed)
      .Field("maxThrowSpeed", &DraggableObject::maxThrowSpeed)
      .Field("upwardThrowBoost", &DraggableObject::upwardThrowBoost)
      .Field("pickupVfxWorldOffset", &DraggableObject::pickupVfxWorldOffset)
      .Field("pickupVfxWorldScale", &DraggableObject::pickupVfxWorldScale)
      .Field("pickupSfxVolume", &DraggableObject::pickupSfxVolume)
      .Field("vfxOffset", &DraggableObject::vfxOffset)
      .Field("highlightObject", &DraggableObject::highlightObject)
      .Field("numericValue", &DraggableObject::numericValue)
      .Field("isNumberObject", &DraggableObject::isNumberObject)
      .Method("TryPlayPoofVfx", &DraggableObject::TryPlayPoofVfx)
      .Method("HandleInvalidPlacement", &DraggableObject::HandleInvalidPlacement);

  // A member has to be listed in its chain to be reachable by name; adding one to the class alone
  // does not expose it.
  registry.Register<FollowPositionOnly>("FollowPositionOnly")
      .Field("target", &FollowPositionOnly::target)
      .Field("worldOffset", &FollowPositionOnly::worldOffset)
      .Field("worldRotation", &FollowPositionOnly::worldRotation)
      .Field("worldScale", &FollowPositionOnly::worldScale);

  // The registered name is the bare string, so it stays the same if the class moves to another
  // namespace; only the using-declaration above would change.
  registry.Register<DragRegionPolygon>("DragRegionPolygon")
      .Field("localPoints", &DragRegionPolygon::localPoints)
      .Field("closed", &DragRegionPolygon::closed)
      .Field("clampToWorldY", &DragRegionPolygon::clampToWorldY);

  // Pairs each text with its enumerator, so "RandomChoice" stands for
  // RespawnPointMode::RandomChoice whatever its number is. A new mode needs its own pair here
  // before data can name it.
  platform::ComponentRegistry::RegisterEnum<TransformSpawnProvider::RespawnPointMode>(
      {{"UseRespawnPoints", TransformSpawnProvider::RespawnPointMode::UseRespawnPoints},
       {"UseSpawnPoints", TransformSpawnProvider::RespawnPointMode::UseSpawnPoints},
       {"RandomChoice", TransformSpawnProvider::RespawnPointMode::RandomChoice}});
  // respawnMode is the field that relies on the enum names entered just above.
  registry.Register<TransformSpawnProvider>("TransformSpawnProvider")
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

  // OutOfBoundsTrigger::Register enters the same type, field and method names, so a rename has to
  // be made in both places.
  registry.Register<OutOfBoundsTrigger>("OutOfBoundsTrigger")
      .Field("respawnDelay", &OutOfBoundsTrigger::respawnDelay)
      .Method("TestTrigger", &OutOfBoundsTrigger::TestTrigger);

  // The cached theme controller and spawn provider are left out: they are transient and found
  // again at run time. RefreshSpawnProvider takes no arguments; the methods that need a
  // manipulative or a list of triggers are not exposed by name.
  registry.Register<OutOfBoundsManager>("OutOfBoundsManager")
      .Field("useThemeRespawnPoints", &OutOfBoundsManager::useThemeRespawnPoints)
      .Field("enableDebugLogging", &OutOfBoundsManager::enableDebugLogging)
      .Method("RefreshSpawnProvider", &OutOfBoundsManager::RefreshSpawnProvider);
}
