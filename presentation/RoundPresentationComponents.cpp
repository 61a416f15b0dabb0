#include "presentation/RoundPresentationComponents.h"

#include "core/engine/RoundProgressManager.h"

void RegisterRoundPresentationComponents() {
  Quorvel::Engine::RoundProgressManager::Register();
}
