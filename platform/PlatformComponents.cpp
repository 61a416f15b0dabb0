/*
 * Gathers the engine layer's component registration in one call by running the physics, render,
 * animation, effects, UI and audio groups one after another.
 */
#include "platform/PlatformComponents.h"

#include "platform/anim/AnimComponents.h"
#include "platform/audio/AudioComponents.h"
#include "platform/fx/FxComponents.h"
#include "platform/physics/PhysicsComponents.h"
#include "platform/render/RenderComponents.h"
#include "platform/ui/UiComponents.h"

namespace platform {

void RegisterPlatformComponents() {
  RegisterPhysicsComponents();
  RegisterRenderComponents();
  RegisterAnimComponents();
  RegisterFxComponents();
  RegisterUiComponents();
  RegisterAudioComponents();
}

}  // namespace platform
