#pragma once

#include "platform/ui/TextBase.h"

namespace platform {

// Text on a 2D canvas, aligned in its RectTransform's rect; one font-size unit is one canvas
// unit.
class Text2D : public TextBase {
  QV_COMPONENT(Text2D)
 public:
  static void Register();

  float UnitsPerFontSize() const override { return 1.0f; }
};

}  // namespace platform
