/*
 * Registers the round engine's component types in one call, RoundProgressManager among them.
 * RoundSetup comes before GameEngine, whose own registration names it as its base.
 */
#include "core/engine/RoundEngineComponents.h"

#include "core/engine/GameEngine.h"
#include "core/engine/RoundProgressManager.h"
#include "core/engine/RoundSetup.h"
#include "core/engine/SubtractionHintController.h"
#include "core/engine/SubtractModeTriggerDetector.h"

namespace Quorvel::Engine {

void RegisterRoundEngineComponents() {
  RoundSetup::Register();
  SubtractModeSpecialCaseController::Register();
  SubtractModeTriggerDetector::Register();
  GameEngine::Register();
  RoundProgressManager::Register();
}

}  // namespace Quorvel::Engine
