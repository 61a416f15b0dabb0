#pragma once

#include <memory>
#include <vector>

#include "core/config/LevelEnums.h"
#include "core/config/WorldThemeAsset.h"
#include "platform/base/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/scene/SceneObject.h"

class DropZone;
class OutOfBoundsManager;
class OutOfBoundsTrigger;

namespace Quorvel::Engine::Themes {

class DragRegionPolygon;

// Zones per count: Double 2, Triple 3, TenFrame 10, Custom its count (1 below 2), else 1.
int ResolveLayoutCount(Config::DropZoneLayoutType layoutType, int customCount);

// The drop zones a theme uses for one zone count.
struct DropZoneLayoutSceneEntry {
  Config::DropZoneLayoutType layoutType = Config::DropZoneLayoutType::Single;
  int customCount = 1;
  std::vector<platform::Ref<DropZone>> dropZones;
  int ResolveCount() const { return ResolveLayoutCount(layoutType, customCount); }
};

// The drag region a theme uses for one zone count.
struct DragRegionLayoutSceneEntry {
  Config::DropZoneLayoutType layoutType = Config::DropZoneLayoutType::Single;
  int customCount = 1;
  platform::Ref<DragRegionPolygon> dragRegionProvider;
  int ResolveCount() const { return ResolveLayoutCount(layoutType, customCount); }
};

// The scene wiring of one theme.
struct ThemeSceneAssignment {
  std::shared_ptr<const WorldThemeAsset> themeAsset;
  platform::Ref<platform::SceneObject> environmentRoot;
  platform::Ref<platform::Component> spawnProvider;  // must implement IThemeSpawnProvider
  std::vector<DropZoneLayoutSceneEntry> dropZoneLayouts;
  std::vector<platform::Ref<OutOfBoundsTrigger>> outOfBoundsTriggers;
  platform::Ref<OutOfBoundsManager> outOfBoundsManager;
  bool autoCreateOutOfBoundsManager = true;
  platform::Ref<DragRegionPolygon> dragRegionProvider;  // the theme's general drag region
  std::vector<DragRegionLayoutSceneEntry> dragRegionLayouts;
  platform::Color ambientColor{213.0f / 255.0f, 213.0f / 255.0f, 213.0f / 255.0f, 1.0f};
};

}  // namespace Quorvel::Engine::Themes
