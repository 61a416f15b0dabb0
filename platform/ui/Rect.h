#pragma once

#include "platform/base/Math.h"

namespace platform {

// Axis-aligned 2D rectangle: its bottom-left corner and its size (y up).
struct Rect {
  float x = 0, y = 0;           // bottom-left corner
  float width = 0, height = 0;  // never negative where the layout made it

  static Rect FromMinMax(Vec2 min, Vec2 max) { return Rect{min.x, min.y, max.x - min.x, max.y - min.y}; }

  Vec2 Min() const { return {x, y}; }
  Vec2 Max() const { return {x + width, y + height}; }
  Vec2 Size() const { return {width, height}; }
  Vec2 Center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  // Edges count as inside, so a press on the border of two touching rects hits both.
  bool Contains(Vec2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }

  bool operator==(const Rect&) const = default;
};

}  // namespace platform
