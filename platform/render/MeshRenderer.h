#pragma once

#include "platform/render/Renderer.h"

namespace platform {

// Built-in shapes; our content draws these with coloured materials.
enum class Primitive { Cube, Sphere, Capsule, Cylinder, Plane, Quad };

// The shape's box in its own space: unit cube and sphere (diameter 1), capsule and cylinder
// 1 wide and 2 tall, a 10 x 10 plane in x-z, a 1 x 1 quad in x-y facing -z.
Bounds PrimitiveLocalBounds(Primitive p);

// Draws a built-in shape.
class MeshRenderer final : public Renderer {
  QV_COMPONENT(MeshRenderer)
 public:
  static void Register();

  MeshRenderer() = default;
  explicit MeshRenderer(Primitive p) : primitive(p) {}

  Primitive primitive = Primitive::Cube;

  Bounds LocalBounds() const override { return PrimitiveLocalBounds(primitive); }
};

}  // namespace platform
