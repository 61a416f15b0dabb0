#pragma once

#include "platform/base/Math.h"
#include "platform/scene/Component.h"
#include "platform/ui/Rect.h"

namespace platform {

class Canvas;
class SceneObject;

// 2D layout of a UI element inside its parent's rect. Anchors are fractions of the parent rect;
// the element's pivot sits at the anchor point (the anchors blended by the pivot) moved by
// anchoredPosition; its size is the anchors' span plus sizeDelta. The object's local scale
// scales it about the pivot; its transform position and rotation take no part in UI layout.
// On a screen-space root canvas the rect is the canvas's (screen / scale factor). An object
// without a RectTransform inside the UI spans its parent's rect about its own origin, so plain
// grouping objects leave the layout unchanged.
class RectTransform : public Component {
  QV_COMPONENT(RectTransform)
 public:
  static void Register();

  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchoredPosition{0, 0};
  Vec2 sizeDelta{100, 100};

  // Own rect in local units, relative to the pivot (x, y = its bottom-left corner).
  platform::Rect Rect() const;
  Vec2 Size() const { return Rect().Size(); }
  // Where the pivot sits in the parent's local units.
  Vec2 PivotInParent() const;
  // The rect in the root canvas's units (origin at the canvas's bottom left), scales applied.
  platform::Rect CanvasRect() const;
  // The rect in screen pixels under a screen-space canvas; an empty rect at (0, 0) otherwise.
  platform::Rect ScreenRect() const;
  // The screen-space root canvas this element is drawn on, or null.
  Canvas* ScreenCanvas() const;

  // Anchors and size that fill the parent rect exactly.
  void Stretch();
};

}  // namespace platform
