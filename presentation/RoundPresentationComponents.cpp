#include "presentation/RoundPresentationComponents.h"

#include "core/engine/RoundProgressManager.h"
#include "playspace/decorations/DecorationObject.h"
#include "playspace/decorations/ParticleObject.h"
#include "presentation/effects/SceneEffectsManager.h"
#include "presentation/effects/UI_ParticleSystem.h"
#include "presentation/effects/VFXManager.h"

void RegisterRoundPresentationComponents() {
  Quorvel::Engine::RoundProgressManager::Register();
  Quorvel::Engine::DecorationObject::Register();
  Quorvel::Engine::ParticleObject::Register();
  VFXManager::Register();
  Quorvel::Engine::SceneEffectsManager::Register();
  Quorvel::Engine::UI_ParticleSystem::Register();
}
