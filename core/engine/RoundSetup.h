#pragma once

#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/config/LevelData.h"
#include "core/config/RoundData.h"
#include "core/config/SpawnItem.h"
#include "playspace/themes/IThemeSpawnProvider.h"
#include "platform/base/Math.h"
#include "platform/render/Bounds.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace platform {
class Camera;
class SceneObject;
}  // namespace platform

class DraggableObject;
class DropZone;

namespace Quorvel::Engine::Themes {
class ThemeController;
}  // namespace Quorvel::Engine::Themes

namespace Quorvel::Engine {

// The round-setup operations of the round engine: switch on the theme's drop zones for the
// round's layout, put the prefilled objects into them, then spread the remaining manipulatives
// over the visible floor (grid or random) unless the theme places them itself. All of it rests
// on where the camera's view meets the floor plane. The round engine derives from it; it owns
// every object spawned here and clears the lists between rounds.
class RoundSetup : public platform::Component {
  QV_COMPONENT(RoundSetup)

 public:
  static void Register();
  // The spawn settings, bound for this type and for every type derived from it.
  static void BindFields(platform::ComponentTypeBuilder<RoundSetup>& type);

  // One object still to spawn.
  struct SpawnInstruction {
    int manipulativeTypeIndex = 0;  // index of the kind in the round's manipulatives
    int instanceIndex = 0;          // index within its kind, counting those already placed
    const Config::SpawnItem* item = nullptr;
  };

  // More than this many objects in one pass (prefilled or remaining) is not a playable round;
  // the pass ends with an error instead of placing or allocating them.
  static constexpr long long kMaxSpawnInstructions = 100000;
  static constexpr int kPrefillPositionAttempts = 20;
  static constexpr float kPrefillMinDistance = 1.5f;
  static constexpr int kSearchLevels = 6;  // the search's finest grid has 2^6 cells a side

  platform::Transient<std::shared_ptr<const Config::LevelData>> levelData;
  float spawnHeightMin = 0.5f;
  float spawnHeightMax = 2.0f;
  float floorY = 0.0f;
  platform::Ref<platform::SceneObject> spawnedObjectsParent;
  float borderPadding = 0.5f;  // margin kept free along the floor area's edges
  int maxSpawnAttempts = 50;   // random tries per object
  float farWallInset = 5.0f;   // the far edge of the floor area is pulled in this much
  platform::Ref<Themes::ThemeController> themeController;
  bool debug = false;

  // Round state; the round loop empties these between rounds.
  platform::Transient<std::vector<platform::Ref<platform::SceneObject>>> spawnedRoundObjects;  // spawn order
  platform::Transient<std::vector<platform::Ref<DropZone>>> activeDropZones;  // left to right
  platform::Ref<platform::SceneObject> roundRoot;
  platform::Ref<platform::Camera> mainCamera;  // Camera::Main() when unset
  platform::Transient<platform::Ref<Themes::IThemeSpawnProvider>> themeSpawnProvider;

  RoundSetup() = default;
  RoundSetup(const RoundSetup&) = default;

  void SpawnDropZones(const std::shared_ptr<const Config::RoundData>& round);
  platform::Routine SpawnManipulativesCoroutine(std::shared_ptr<const Config::RoundData> round,
                                                bool spawnPrefilledOnly);
  std::vector<DraggableObject*> GetSpawnedDraggableObjects() const;
  // Immediate per-zone prefill: moves objects already spawned (and in no zone) into the zones
  // their rules name.
  void PrefillDropZonesFromConfig(const Config::RoundData& round);
  std::vector<DropZone*> GetActiveDropZones() const;
  // Floor points under the screen corners: bottom left, bottom right, top right, top left.
  std::vector<platform::Vec3> GetVisibleFloorArea() const;

  int GetPrefilledObjectCount(const Config::RoundData& round) const;
  // Null (after an error line) when the list cannot be allocated.
  std::optional<std::vector<SpawnInstruction>> BuildRemainingSpawnInstructions(
      const Config::RoundData& round, const std::map<std::string, int>& alreadySpawned, bool randomizeOrder) const;
  platform::Vec3 GetNonOverlappingPositionInDropZone(const DropZone& zone,
                                                     const std::vector<platform::Ref<platform::SceneObject>>& existing) const;
  platform::Vec3 GetRandomPositionInDropZone(const DropZone& zone) const;
  platform::Vec3 ScreenToFloorPoint(platform::Vec2 screenPoint) const;
  std::vector<platform::Vec3> GetAdjustedFloorArea() const;
  platform::Bounds CalculateSpawnBounds() const;
  std::vector<platform::Vec3> ResolveDragRegionPolygon() const;
  static bool IsPointInPolygon(platform::Vec3 point, std::span<const platform::Vec3> polygon);
  bool IsPositionInVisibleArea(platform::Vec3 point) const;
  bool IsValidSpawnPosition(platform::Vec3 point) const;
  // Nothing when every try lands outside the drag region or inside a zone.
  std::optional<platform::Vec3> FindRandomValidSpawnPosition(const platform::Bounds& bounds) const;
  // Where one remaining object appears: its grid cell or a random point, replaced by the theme's
  // point when the spawn provider answers, else the search's point. False, after the warning,
  // when there is none; the object is then left out.
  bool FindSpawnPose(const Config::RoundData& round, const SpawnInstruction& instruction,
                     const platform::Bounds& bounds, int gridCell, int columns, int rows, platform::Vec3& position,
                     platform::Quat& rotation) const;
  // The same answer sought without chance: a point of the drag region outside every zone,
  // preferring one clear of the objects already spawned. Nothing only when the search finds no
  // such point, e.g. a region covered by zones.
  std::optional<platform::Vec3> SearchValidSpawnPosition() const;

 private:
  platform::Camera* CameraInUse() const;
  // False, after the error line, when a pass asks for more objects than a round can hold.
  bool WithinSpawnLimit(long long count) const;
  bool IsClearOfSpawnedObjects(platform::Vec3 point) const;
  platform::Routine SpawnPrefilledObjects(std::shared_ptr<const Config::RoundData> round, int prefilledCount);
  platform::Routine SpawnRemainingObjects(std::shared_ptr<const Config::RoundData> round);
  platform::SceneObject* PlacePrefilledObject(const Config::RoundData& round, const Config::SpawnItem& item,
                                              DropZone& zone);
  platform::SceneObject* CreateObject(const Config::SpawnItem& item, platform::Vec3 position, platform::Quat rotation);
  void GiveVisibleArea(DraggableObject& object, const Config::SpawnItem& item);
  std::optional<platform::Vec3> GridPosition(int counter, int columns, int rows, const platform::Bounds& bounds) const;
};

}  // namespace Quorvel::Engine
