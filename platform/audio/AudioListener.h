#pragma once

#include "platform/scene/Component.h"

namespace platform {

// Marks where the game hears from. Every source mixes flat, so the listener carries only its
// enabled state; the game switches listeners on and off between cameras.
class AudioListener : public Component {
  QV_COMPONENT(AudioListener)
 public:
  static void Register();
};

}  // namespace platform
