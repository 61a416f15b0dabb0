#pragma once

#include "platform/base/Math.h"
#include "platform/scene/Component.h"

namespace platform {

enum class CanvasRenderMode {
  ScreenSpaceOverlay,  // drawn over the screen; its rect is the screen divided by the scale factor
  WorldSpace,          // placed in the scene; its rect is its own RectTransform's
};

// Root of a 2D interface. A screen-space canvas spans the screen: one canvas unit is
// scaleFactor pixels, with (0, 0) at the bottom left. Canvases with a higher sortingOrder draw
// (and take presses) on top. A canvas below another canvas is laid out as an ordinary rect.
class Canvas : public Component {
  QV_COMPONENT(Canvas)
 public:
  static void Register();

  float scaleFactor = 1;  // pixels per canvas unit
  CanvasRenderMode renderMode = CanvasRenderMode::ScreenSpaceOverlay;
  int sortingOrder = 0;

  // scaleFactor, or 1 when it is not a positive finite number.
  float ScaleFactor() const;
  bool IsRootCanvas() const;
  Canvas* RootCanvas();
  bool IsScreenSpace() const { return renderMode == CanvasRenderMode::ScreenSpaceOverlay; }
  // Screen size / scale factor for a screen-space root canvas (0 by 0 on a 0-height screen).
  Vec2 ScreenSize() const;
  Vec2 CanvasToScreen(Vec2 canvasPoint) const { return canvasPoint * ScaleFactor(); }
  Vec2 ScreenToCanvas(Vec2 screenPoint) const { return screenPoint / ScaleFactor(); }

  void OnEnable() override;
};

}  // namespace platform
