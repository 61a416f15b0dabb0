#include "core/engine/RoundEngineComponents.h"

#include "core/engine/GameEngine.h"
#include "core/engine/SubtractionHintController.h"
#include "core/engine/SubtractModeTriggerDetector.h"
#include "platform/anim/Animator.h"
#include "platform/scene/ComponentRegistry.h"
#include "playspace/themes/ThemeController.h"

namespace Quorvel::Engine {

void RegisterRoundEngineComponents() {
  using platform::Ref;
  auto& registry = platform::ComponentRegistry::Instance();
  registry.Register<SubtractModeSpecialCaseController>("SubtractModeSpecialCaseController")
      .Field("subtractTargetVFX", &SubtractModeSpecialCaseController::subtractTargetVFX)
      .Field("subtractVolumeTrigger", &SubtractModeSpecialCaseController::subtractVolumeTrigger);
  registry.Register<SubtractModeTriggerDetector>("SubtractModeTriggerDetector")
      .Field("controller", &SubtractModeTriggerDetector::controller);
  registry.Register<GameEngine>("GameEngine")
      .Field<Ref<Config::LevelLoader>>("levelLoader", &GameEngine::levelLoader)
      .Field<float>("spawnHeightMin", &GameEngine::spawnHeightMin)
      .Field<float>("spawnHeightMax", &GameEngine::spawnHeightMax)
      .Field<float>("floorY", &GameEngine::floorY)
      .Field<Ref<platform::SceneObject>>("spawnedObjectsParent", &GameEngine::spawnedObjectsParent)
      .Field<float>("borderPadding", &GameEngine::borderPadding)
      .Field<int>("maxSpawnAttempts", &GameEngine::maxSpawnAttempts)
      .Field<float>("farWallInset", &GameEngine::farWallInset)
      .Field<Ref<Themes::ThemeController>>("themeController", &GameEngine::themeController)
      .Field<Ref<platform::SceneObject>>("subtractModeSpecialCaseController",
                                         &GameEngine::subtractModeSpecialCaseController)
      .Field<Ref<platform::Animator>>("introFadeOverlay", &GameEngine::introFadeOverlay)
      .Field<bool>("debug", &GameEngine::debug)
      .Field<bool>("autoStart", &GameEngine::autoStart);
}

}  // namespace Quorvel::Engine
