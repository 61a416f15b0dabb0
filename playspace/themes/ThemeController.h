#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "core/config/LevelData.h"
#include "core/config/WorldThemeAsset.h"
#include "playspace/themes/IThemeDragRegionProvider.h"
#include "playspace/themes/IThemeSpawnProvider.h"
#include "playspace/themes/ThemeSceneAssignment.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

class DropZone;
class OutOfBoundsManager;
class OutOfBoundsTrigger;

namespace Quorvel::Engine::Themes {

// Switches the level's theme on and the others off, and answers the round engine's layout
// questions (zones for a count, drag region, spawn provider) from the active theme's wiring.
class ThemeController : public platform::Component {
  QV_COMPONENT(ThemeController)

 public:
  static void Register();

  using ThemePtr = std::shared_ptr<const WorldThemeAsset>;

  std::vector<ThemePtr> availableThemes;  // the first is the default theme
  std::vector<ThemeSceneAssignment> sceneAssignments;
  bool spawnDynamicThemePrefab = true;

  ThemeController() = default;
  ThemeController(const ThemeController&) = default;

  void ApplyTheme(const Config::LevelData* levelData);
  std::vector<DropZone*> ResolveDropZonesForCount(int requested) const;
  // Every zone of every theme, in wiring order; repeats are kept.
  std::vector<DropZone*> GetAllManagedDropZones() const;
  IThemeDragRegionProvider* GetDragRegionProviderForCount(int requested) const;
  IThemeDragRegionProvider* GetDragRegionProvider() const;
  IThemeSpawnProvider* GetSpawnProvider() const;
  void RefreshOutOfBoundsSpawnProvider() const;
  const ThemePtr& ActiveThemeAsset() const { return *_activeThemeAsset; }
  std::vector<OutOfBoundsTrigger*> GetActiveOutOfBoundsTriggers() const;
  OutOfBoundsManager* GetActiveOutOfBoundsManager() const;
  void ApplyActiveThemeAmbientColor() const;
  // The dynamic template instance placed under the active environment root, or null.
  platform::SceneObject* ActiveThemePrefabInstance() const { return _activeThemePrefabInstance->Get(); }
  const ThemeSceneAssignment* ActiveSceneAssignment() const;

  // Editing-time settings check: every available theme without wiring gets a default one.
  void OnValidate();

  // "tubes", "market" or "factory" from a theme asset's name; nullopt when none fits.
  static std::optional<std::string> ResolveThemePrefabKey(const WorldThemeAsset* theme);

 private:
  void CleanupActiveTheme();
  void SetupOutOfBounds(ThemeSceneAssignment& wiring);
  void SpawnDynamicThemePrefab(ThemeSceneAssignment& wiring);
  static void ApplyAmbientColor(const ThemeSceneAssignment& wiring);
  ThemeSceneAssignment* Active();

  platform::Transient<ThemePtr> _activeThemeAsset;
  // Index into sceneAssignments; the list itself only changes at editing time.
  platform::Transient<std::optional<std::size_t>> _activeSceneAssignment;
  platform::Transient<platform::Ref<platform::SceneObject>> _activeThemePrefabInstance;  // owned
};

}  // namespace Quorvel::Engine::Themes
