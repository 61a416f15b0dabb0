#pragma once

#include "platform/base/Math.h"
#include "platform/scene/Component.h"

namespace platform {

// A directional light: parallel rays along its object's +z, like the sun. The renderer lights
// the scene with the first enabled light on an active object, in find order, and with a soft
// light from above the camera's left shoulder when the scene has none.
class Light final : public Component {
  QV_COMPONENT(Light)
 public:
  static void Register();

  Color color = Color::kWhite;
  float intensity = 1;

  // The direction the light travels, unit length.
  Vec3 Direction() const;
  // The first enabled light on an active object of the current world; null when there is none.
  static Light* Main();
};

}  // namespace platform
