#pragma once

#include <span>

#include "platform/base/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "playspace/themes/IThemeSpawnProvider.h"

class DraggableObject;
class OutOfBoundsTrigger;
namespace Quorvel::Engine::Themes {
class ThemeController;
}

// Chooses where a lost manipulative comes back: the theme's respawn point, else a spawn point,
// else where it was spawned. One per theme; the theme controller finds or creates it.
class OutOfBoundsManager : public platform::Component {
  QV_COMPONENT(OutOfBoundsManager)
 public:
  static void Register();

  OutOfBoundsManager() = default;
  OutOfBoundsManager(const OutOfBoundsManager&) = default;

  bool useThemeRespawnPoints = true;
  bool enableDebugLogging = true;  // the debug lines below

  void HandleOutOfBounds(DraggableObject* draggableObject);
  // Takes the theme controller's spawn provider again (every round, once all objects are spawned).
  void RefreshSpawnProvider();
  // Only reports the number; the triggers are not kept.
  void RegisterTriggerVolumes(std::span<OutOfBoundsTrigger* const> triggers);
  bool TryGetThemeRespawnPoint(DraggableObject& draggableObject, platform::Vec3& position, platform::Quat& rotation);
  bool HandleSpawnPointFallback(DraggableObject& draggableObject);
  void RespawnObject(DraggableObject& draggableObject, platform::Vec3 position, platform::Quat rotation);

  Quorvel::Engine::Themes::IThemeSpawnProvider* CurrentSpawnProvider() const { return _currentSpawnProvider->Get(); }

  void OnStart() override;

 private:
  platform::Transient<platform::Ref<Quorvel::Engine::Themes::ThemeController>> _themeController;
  platform::Transient<platform::Ref<Quorvel::Engine::Themes::IThemeSpawnProvider>> _currentSpawnProvider;
};
