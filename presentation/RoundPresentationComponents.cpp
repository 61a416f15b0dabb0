/*
 * Calls the static Register function of ten component types, one after another: the effects first,
 * then the mascot controllers, then the overlays and the arched text. The function keeps no state
 * and returns nothing, so a type is covered here only if it has both its include and its call in
 * the list.
 */
#include "presentation/RoundPresentationComponents.h"

#include "presentation/effects/SceneEffectsManager.h"
#include "presentation/effects/UI_ParticleSystem.h"
#include "presentation/effects/VFXManager.h"
#include "presentation/mascot/CharacterController.h"
#include "presentation/mascot/CharacterEventHandler.h"
#include "presentation/mascot/CharacterIntroController.h"
#include "presentation/mascot/CharacterTransformController.h"
#include "presentation/overlays/GlyphraArchCurve.h"
#include "presentation/overlays/UI_EndGameOverlay.h"
#include "presentation/overlays/UI_TutorialOverlay.h"

void RegisterRoundPresentationComponents() {
  VFXManager::Register();
  Quorvel::Engine::SceneEffectsManager::Register();
  Quorvel::Engine::UI_ParticleSystem::Register();
  Quorvel::Engine::CharacterController::Register();
  Quorvel::Engine::CharacterEventHandler::Register();
  Quorvel::Engine::CharacterTransformController::Register();
  Quorvel::Engine::CharacterIntroController::Register();
  UI_TutorialOverlay::Register();
  UI_EndGameOverlay::Register();
  GlyphraArchCurve::Register();
}
