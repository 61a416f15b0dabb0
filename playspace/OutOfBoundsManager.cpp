/*
 * Returns a manipulative that left the play space by trying three places in turn: the theme's
 * respawn point, the theme's next spawn point and the item's original position. HandleOutOfBounds
 * walks this chain, and each route ends in RespawnObject. The first two rely on the spawn provider
 * cached by OnStart, so RefreshSpawnProvider has to run after the theme controller changes its
 * provider.
 */
#include "playspace/OutOfBoundsManager.h"

#include <string>

#include "platform/base/Log.h"
#include "platform/base/TextForms.h"
#include "platform/render/Bounds.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"
#include "platform/scene/World.h"
#include "playspace/DraggableObject.h"
#include "playspace/OutOfBoundsTrigger.h"
#include "playspace/themes/IOutOfBoundsRespawnProvider.h"
#include "playspace/themes/ThemeController.h"

using platform::Log;
using platform::Quat;
using platform::Vec3;
using Quorvel::Engine::Themes::IThemeSpawnProvider;
using Quorvel::Engine::Themes::ThemeController;

namespace {

// The provider's concrete type, for the refresh line.
std::string ProviderTypeName(IThemeSpawnProvider* provider) {
  if (!provider) return "null";
  // A provider need not be a component, so the cast finds out; one that is not is logged under the
  // interface's name.
  if (auto* component = dynamic_cast<platform::Component*>(provider)) return std::string(component->TypeName());
  return "IThemeSpawnProvider";
}

}  // namespace

void OutOfBoundsManager::OnStart() {
  platform::World* world = GetWorld();
  ThemeController* controller = world ? world->FindFirst<ThemeController>() : nullptr;
  *_themeController = controller;
  // With no controller the provider stays unset, and respawns fall through to the original
  // position.
  if (!controller) {
    Log::Warning("OutOfBoundsManager: No ThemeController found in scene. Theme-based respawn will not work.");
    return;
  }
  *_currentSpawnProvider = controller->GetSpawnProvider();
}

void OutOfBoundsManager::RefreshSpawnProvider() {
  ThemeController* controller = _themeController->Get();
  // Relies on the controller found by OnStart; without a live one the cached provider stays as it
  // was.
  if (!controller) return;
  IThemeSpawnProvider* provider = controller->GetSpawnProvider();
  *_currentSpawnProvider = provider;
  // The search for objects below serves the log alone, so it is skipped when logging is off.
  if (!enableDebugLogging) return;
  Log::Info("OutOfBoundsManager: Refreshed spawn provider: " + ProviderTypeName(provider));
  platform::World* world = GetWorld();
  const std::size_t count = world ? world->FindAll<DraggableObject>().size() : 0;
  Log::Info("OutOfBoundsManager: Found {} DraggableObjects in scene after refresh", count);
}

void OutOfBoundsManager::RegisterTriggerVolumes(std::span<OutOfBoundsTrigger* const> triggers) {
  if (triggers.empty() || !enableDebugLogging) return;
  Log::Info("OutOfBoundsManager: Registered {} out-of-bounds trigger volumes", triggers.size());
}

void OutOfBoundsManager::HandleOutOfBounds(DraggableObject* draggableObject) {
  if (!draggableObject) {
    Log::Warning("OutOfBoundsManager: Attempted to handle null DraggableObject");
    return;
  }
  const std::string& name = draggableObject->Object().Name();
  if (enableDebugLogging) Log::Info("OutOfBoundsManager: Handling out-of-bounds for " + name);
  Vec3 position;
  Quat rotation;
  if (TryGetThemeRespawnPoint(*draggableObject, position, rotation)) {
    RespawnObject(*draggableObject, position, rotation);
    return;
  }
  if (HandleSpawnPointFallback(*draggableObject)) return;
  if (enableDebugLogging)
    Log::Warning("OutOfBoundsManager: No spawn provider available, using original position for " + name);
  // Only the position comes from the item's start; it keeps the rotation it has now.
  RespawnObject(*draggableObject, draggableObject->GetOriginalPosition(), draggableObject->GetTransform().Rotation());
}

// The respawn interface is optional: a provider without it fails the cast and gives false, just
// like no provider. Turning useThemeRespawnPoints off skips this step only, so the provider can
// still be asked for a spawn point.
bool OutOfBoundsManager::TryGetThemeRespawnPoint(DraggableObject& draggableObject, Vec3& position, Quat& rotation) {
  if (!useThemeRespawnPoints) return false;
  auto* respawn = dynamic_cast<IOutOfBoundsRespawnProvider*>(_currentSpawnProvider->Get());
  return respawn && respawn->TryGetRespawnPoint(&draggableObject, position, rotation);
}

bool OutOfBoundsManager::HandleSpawnPointFallback(DraggableObject& draggableObject) {
  IThemeSpawnProvider* provider = _currentSpawnProvider->Get();
  if (!provider) return false;
  // The provider gets a fixed area centred on the origin, from -5 to 5 on each axis. If it has no
  // spawn to offer, the item is left untouched and the caller moves on to the original position.
  const platform::Bounds area(Vec3(0, 0, 0), Vec3(10, 10, 10));
  Vec3 position;
  Quat rotation;
  if (!provider->TryGetNextSpawn(nullptr, 0, 0, area, position, rotation)) return false;
  if (enableDebugLogging)
    Log::Info("OutOfBoundsManager: Using spawn provider fallback for " + draggableObject.Object().Name());
  RespawnObject(draggableObject, position, rotation);
  return true;
}

void OutOfBoundsManager::RespawnObject(DraggableObject& draggableObject, Vec3 position, Quat rotation) {
  if (enableDebugLogging)
    Log::Info("OutOfBoundsManager: Respawning {} to {}", draggableObject.Object().Name(), platform::ToText(position));
  // The item carries out the move itself; its transform is not written here.
  draggableObject.HandleOutOfBoundsRespawn(position, rotation);
}

void OutOfBoundsManager::Register() {
  platform::ComponentRegistry::Instance()
      .Register<OutOfBoundsManager>("OutOfBoundsManager")
      .Field("useThemeRespawnPoints", &OutOfBoundsManager::useThemeRespawnPoints)
      .Field("enableDebugLogging", &OutOfBoundsManager::enableDebugLogging)
      .Method("RefreshSpawnProvider", &OutOfBoundsManager::RefreshSpawnProvider);
}
