#pragma once

#include "platform/ui/TextBase.h"

namespace platform {

// Text drawn in the 3D scene, in the object's local x-y plane (z = 0). One font-size unit is
// 0.1 local units, so a size-10 text has a 1-unit em. Without a RectTransform the lines align
// about the object's origin.
class TextMesh : public TextBase {
  QV_COMPONENT(TextMesh)
 public:
  static void Register();

  static constexpr float kUnitsPerFontSize = 0.1f;
  float UnitsPerFontSize() const override { return kUnitsPerFontSize; }
};

}  // namespace platform
