#include "presentation/RoundPresentationComponents.h"

#include "core/engine/RoundProgressManager.h"
#include "playspace/decorations/DecorationObject.h"
#include "playspace/decorations/ParticleObject.h"

void RegisterRoundPresentationComponents() {
  Quorvel::Engine::RoundProgressManager::Register();
  Quorvel::Engine::DecorationObject::Register();
  Quorvel::Engine::ParticleObject::Register();
}
