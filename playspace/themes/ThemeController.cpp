/*
 * Switches between theme environments and answers layout questions from the active one. ApplyTheme
 * takes the level's theme or the default, tears down the previous one, then stores the asset and
 * the index of its first matching assignment. That assignment then drives the ambient light, the
 * out-of-bounds triggers and an optional template instance under the environment root. The lookups
 * for drop zones, drag regions and spawn providers go through the stored index, so they come back
 * null or empty until ApplyTheme has found a match.
 */
#include "playspace/themes/ThemeController.h"

#include "platform/scene/ComponentRegistry.h"
#include "playspace/DragRegionPolygon.h"
#include "playspace/DropZone.h"
#include "playspace/OutOfBoundsManager.h"
#include "playspace/OutOfBoundsTrigger.h"
#include "playspace/themes/IThemeDragRegionProvider.h"
#include "playspace/themes/IThemeSpawnProvider.h"
#include "playspace/themes/ThemePrefabStore.h"
#include "platform/base/Log.h"
#include "platform/base/TextForms.h"
#include "platform/render/RenderSettings.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"
#include "platform/scene/World.h"
#include "playspace/themes/ThemeSceneAssignmentCodec.h"

using platform::Log;
using platform::World;

namespace Quorvel::Engine::Themes {

// Custom counts below 2 collapse to 1, so 0 and 1 both give 1 while 4 gives 4; Single takes the
// default branch.
int ResolveLayoutCount(Config::DropZoneLayoutType layoutType, int customCount) {
  using L = Config::DropZoneLayoutType;
  switch (layoutType) {
    case L::Double: return 2;
    case L::Triple: return 3;
    case L::TenFrame: return 10;
    case L::Custom: return customCount < 2 ? 1 : customCount;
    default: return 1;
  }
}

// The active assignment is kept as an index, which stays right when the vector reallocates. The
// range check turns an index past the end into null.
ThemeSceneAssignment* ThemeController::Active() {
  auto& i = *_activeSceneAssignment;
  return i && *i < sceneAssignments.size() ? &sceneAssignments[*i] : nullptr;
}

// The cast only shares the lookup with Active(), which changes nothing; callers still get a const
// pointer.
const ThemeSceneAssignment* ThemeController::ActiveSceneAssignment() const {
  return const_cast<ThemeController*>(this)->Active();
}

void ThemeController::ApplyTheme(const Config::LevelData* levelData) {
  if (!levelData) {
    Log::Warning("ThemeController.ApplyTheme called with null LevelData");
    return;
  }
  ThemePtr theme = levelData->worldThemeAsset;
  if (!theme && !availableThemes.empty()) theme = availableThemes.front();

  // Reapplying the running theme keeps its spawned instance and triggers. If its root was switched
  // off in the meantime, the full setup runs again.
  if (theme && SameTheme(theme, *_activeThemeAsset)) {
    const ThemeSceneAssignment* active = ActiveSceneAssignment();
    if (active && active->environmentRoot && active->environmentRoot->ActiveInHierarchy()) return;
  }

  // Must run before the resets below, because the cleanup reads the old index to tell which
  // assignment's triggers to leave alone.
  CleanupActiveTheme();
  _activeThemeAsset->reset();
  _activeSceneAssignment->reset();

  *_activeThemeAsset = theme;
  // The first match wins. Without one the index stays empty although the theme asset is already
  // stored.
  for (std::size_t i = 0; i < sceneAssignments.size(); ++i) {
    if (SameTheme(sceneAssignments[i].themeAsset, theme)) {
      *_activeSceneAssignment = i;
      break;
    }
  }

  if (!theme) Log::Warning("ThemeController: No theme asset is assigned or available.");

  ThemeSceneAssignment* wiring = Active();
  // Without a root there is nothing to show or spawn under, but the ambient color still applies
  // and the assignment stays active for the lookups.
  if (!wiring || !wiring->environmentRoot) {
    Log::Warning("ThemeController: No environmentRoot set for active theme scene assignment.");
    if (wiring) ApplyAmbientColor(*wiring);
    return;
  }

  // Off first, on last, so a root shared by two assignments still ends up on.
  for (auto& w : sceneAssignments)
    if (w.environmentRoot) w.environmentRoot->SetActive(false);
  // Comes before SetupOutOfBounds, which tests ActiveInHierarchy on the triggers; those below a
  // root that is still off would read as inactive.
  wiring->environmentRoot->SetActive(true);

  ApplyAmbientColor(*wiring);
  SetupOutOfBounds(*wiring);
  if (spawnDynamicThemePrefab) SpawnDynamicThemePrefab(*wiring);
}

void ThemeController::CleanupActiveTheme() {
  for (auto& w : sceneAssignments)
    if (w.environmentRoot) w.environmentRoot->SetActive(false);
  if (auto* instance = _activeThemePrefabInstance->Get()) {
    if (World* world = GetWorld()) world->Destroy(instance);
  }
  _activeThemePrefabInstance->Reset();
  // The active wiring's own triggers stay as they are; its root is off anyway.
  const ThemeSceneAssignment* active = ActiveSceneAssignment();
  // With no active assignment nothing is skipped, so the triggers of all assignments go off.
  for (auto& w : sceneAssignments) {
    if (&w == active) continue;
    for (auto& t : w.outOfBoundsTriggers)
      if (t) t->Object().SetActive(false);
  }
}

void ThemeController::ApplyAmbientColor(const ThemeSceneAssignment& wiring) {
  platform::RenderSettings::SetAmbientLight(wiring.ambientColor);
  Log::Info("ThemeController: Applied ambient color: " + platform::ToText(wiring.ambientColor));
}

void ThemeController::ApplyActiveThemeAmbientColor() const {
  if (const auto* wiring = ActiveSceneAssignment()) ApplyAmbientColor(*wiring);
}

// Looks for a manager in the wiring, then in the world, and creates one under the environment root
// only if both fail and the wiring allows it. The result is not written back to the wiring.
void ThemeController::SetupOutOfBounds(ThemeSceneAssignment& wiring) {
  World* world = GetWorld();
  OutOfBoundsManager* manager = wiring.outOfBoundsManager.Get();
  if (!manager && world) manager = world->FindFirst<OutOfBoundsManager>();
  if (!manager && wiring.autoCreateOutOfBoundsManager && world) {
    auto& object = world->CreateObject("OutOfBoundsManager", wiring.environmentRoot.Get());
    manager = &object.AddComponent<OutOfBoundsManager>();
    Log::Info("ThemeController: Auto-created OutOfBoundsManager for theme");
  }
  // A manager may have been created by now even when there are no triggers to register.
  const auto& wired = wiring.outOfBoundsTriggers;
  if (!manager || wired.empty()) return;

  std::vector<OutOfBoundsTrigger*> triggers;
  for (auto& t : wired) triggers.push_back(t.Get());
  manager->RegisterTriggerVolumes(triggers);
  // Undoes the cleanup: on a switch from A to B, CleanupActiveTheme turned B's triggers off
  // because A was still active, and here they come back on.
  for (auto* t : triggers)
    if (t && !t->Object().ActiveInHierarchy()) t->Object().SetActive(true);
}

std::optional<std::string> ThemeController::ResolveThemePrefabKey(const WorldThemeAsset* theme) {
  std::string key;
  if (theme && !theme->Name().empty()) {
    Log::Info("ThemeController: Resolving theme prefab key for theme asset: " + theme->Name());
    key = theme->Name();
  }
  if (key.empty()) {
    Log::Error("ThemeController: Could not resolve theme prefab key for current theme/environment.");
    return std::nullopt;
  }
  std::string lower = platform::ToLowerInvariant(key);
  // The order of the words decides when a name holds several: "Factory Market" gives "market",
  // since that is tried before "factory".
  for (const char* word : {"tubes", "market", "factory"})
    if (lower.find(word) != std::string::npos) return std::string(word);
  return std::nullopt;
}

void ThemeController::SpawnDynamicThemePrefab(ThemeSceneAssignment& wiring) {
  if (!wiring.environmentRoot) return;
  World* world = GetWorld();
  if (auto* earlier = _activeThemePrefabInstance->Get(); earlier && world) world->Destroy(earlier);
  _activeThemePrefabInstance->Reset();

  // Reads the stored theme asset, so ApplyTheme has to set it before spawning.
  auto key = ResolveThemePrefabKey(_activeThemeAsset->get());
  if (!key) {
    Log::Warning("ThemeController: Could not resolve dynamic theme prefab key for current theme/environment.");
    return;
  }
  Config::ObjectTemplate prefab;
  if (!ThemePrefabStore::TryGet(*key, prefab) || !world) {
    Log::Warning("ThemeController: Theme prefab for key '" + *key + "' was not preloaded. Skipping spawn.");
    return;
  }
  auto& instance = world->Instantiate(*prefab, wiring.environmentRoot.Get(), false);
  instance.SetName(prefab->Name());
  auto& t = instance.GetTransform();
  // The local pose is reset so the instance sits exactly on the environment root, whatever pose
  // the template had.
  t.SetLocalPosition(platform::Vec3(0));
  t.SetLocalRotation(platform::Quat(1, 0, 0, 0));
  t.SetLocalScale(platform::Vec3(1));
  *_activeThemePrefabInstance = platform::Ref<platform::SceneObject>(&instance);
}

std::vector<DropZone*> ThemeController::ResolveDropZonesForCount(int requested) const {
  std::vector<DropZone*> result;
  const ThemeSceneAssignment* wiring = ActiveSceneAssignment();
  if (wiring && !wiring->dropZoneLayouts.empty()) {
    Log::Info("ThemeController: Resolving drop zones for count: " + std::to_string(requested));
    // Only the first entry with the requested count is used. For 3 that is a Triple or a Custom of
    // 3, whichever is listed earlier; if it holds no live zone, later entries are not tried and
    // the error below is logged.
    for (const auto& entry : wiring->dropZoneLayouts) {
      if (entry.ResolveCount() != requested) continue;
      for (const auto& zone : entry.dropZones)
        if (zone) result.push_back(zone.Get());
      break;
    }
    if (!result.empty()) return result;
  }
  Log::Error("ThemeController: No scene drop zones configured for requested count {}.", requested);
  return result;
}

std::vector<DropZone*> ThemeController::GetAllManagedDropZones() const {
  std::vector<DropZone*> all;
  for (const auto& wiring : sceneAssignments)
    for (const auto& entry : wiring.dropZoneLayouts)
      for (const auto& zone : entry.dropZones)
        if (zone) all.push_back(zone.Get());
  return all;
}

IThemeDragRegionProvider* ThemeController::GetDragRegionProviderForCount(int requested) const {
  if (const ThemeSceneAssignment* wiring = ActiveSceneAssignment()) {
    for (const auto& entry : wiring->dragRegionLayouts) {
      if (entry.ResolveCount() != requested) continue;
      if (entry.dragRegionProvider) return entry.dragRegionProvider.Get();
      // A matching entry without a provider ends the search and falls back to the theme's general
      // drag region.
      break;
    }
  }
  return GetDragRegionProvider();
}

IThemeDragRegionProvider* ThemeController::GetDragRegionProvider() const {
  const ThemeSceneAssignment* wiring = ActiveSceneAssignment();
  if (!wiring) return nullptr;
  if (wiring->dragRegionProvider) return wiring->dragRegionProvider.Get();
  if (wiring->environmentRoot) return wiring->environmentRoot->GetComponentInChildren<IThemeDragRegionProvider>(false);
  return nullptr;
}

IThemeSpawnProvider* ThemeController::GetSpawnProvider() const {
  const ThemeSceneAssignment* wiring = ActiveSceneAssignment();
  if (!wiring) return nullptr;
  if (wiring->spawnProvider) {
    // The field accepts any component, so the interface has to be checked at run time.
    if (auto* provider = dynamic_cast<IThemeSpawnProvider*>(wiring->spawnProvider.Get())) return provider;
    Log::Warning(
        "ThemeController: Assigned spawnProvider does not implement IThemeSpawnProvider; falling back to search under "
        "environmentRoot.");
  }
  if (wiring->environmentRoot) return wiring->environmentRoot->GetComponentInChildren<IThemeSpawnProvider>(false);
  return nullptr;
}

// Reports the wired manager only, not one that SetupOutOfBounds found or created.
OutOfBoundsManager* ThemeController::GetActiveOutOfBoundsManager() const {
  const ThemeSceneAssignment* wiring = ActiveSceneAssignment();
  return wiring ? wiring->outOfBoundsManager.Get() : nullptr;
}

// Missing triggers stay in the list as null, so positions match the wiring and callers must check
// each entry.
std::vector<OutOfBoundsTrigger*> ThemeController::GetActiveOutOfBoundsTriggers() const {
  std::vector<OutOfBoundsTrigger*> out;
  if (const ThemeSceneAssignment* wiring = ActiveSceneAssignment())
    for (auto& t : wiring->outOfBoundsTriggers) out.push_back(t.Get());
  return out;
}

void ThemeController::RefreshOutOfBoundsSpawnProvider() const {
  OutOfBoundsManager* manager = GetActiveOutOfBoundsManager();
  // The world search can reach a manager that the wiring does not name.
  if (!manager)
    if (World* world = GetWorld()) manager = world->FindFirst<OutOfBoundsManager>();
  if (manager) manager->RefreshSpawnProvider();
}

void ThemeController::OnValidate() {
  for (const auto& theme : availableThemes) {
    if (!theme) continue;
    bool wired = false;
    // Checks the growing list, so a theme listed twice in availableThemes gets one assignment. New
    // ones go to the end, which keeps existing indices valid.
    for (const auto& w : sceneAssignments) wired = wired || SameTheme(w.themeAsset, theme);
    if (wired) continue;
    ThemeSceneAssignment fresh;
    fresh.themeAsset = theme;
    sceneAssignments.push_back(std::move(fresh));
  }
}

// The strings are the field names used in scene files, so renaming one breaks saved scenes.
// Reading sceneAssignments relies on the codecs in ThemeSceneAssignmentCodec.h.
void ThemeController::Register() {
  platform::ComponentRegistry::Instance()
      .Register<ThemeController>("ThemeController")
      .Field("availableThemes", &ThemeController::availableThemes)
      .Field("sceneAssignments", &ThemeController::sceneAssignments)
      .Field("spawnDynamicThemePrefab", &ThemeController::spawnDynamicThemePrefab);
}

}  // namespace Quorvel::Engine::Themes
