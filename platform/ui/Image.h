#pragma once

#include "platform/ui/Graphic.h"

namespace platform {

// A plain rectangle of colour (and main texture) over its rect.
class Image : public Graphic {
  QV_COMPONENT(Image)
 public:
  static void Register();
};

}  // namespace platform
