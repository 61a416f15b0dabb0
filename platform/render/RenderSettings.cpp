/*
 * Looks up the current world on each call and reads or writes that world's own ambient light.
 */
#include "platform/render/RenderSettings.h"

namespace platform {

Color RenderSettings::AmbientLight() {
  World* w = World::Current();
  return w ? w->Service<RenderSettings>().ambientLight : kDefaultAmbientLight;
}

void RenderSettings::SetAmbientLight(Color c) {
  if (World* w = World::Current()) w->Service<RenderSettings>().ambientLight = c;
}

}  // namespace platform
