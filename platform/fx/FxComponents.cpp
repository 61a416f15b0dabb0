/*
 * Passes registration of the effect components on to ParticleSystem itself.
 */
#include "platform/fx/FxComponents.h"

#include "platform/fx/ParticleSystem.h"

namespace platform {

void RegisterFxComponents() { ParticleSystem::Register(); }

}  // namespace platform
