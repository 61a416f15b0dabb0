#pragma once

#include <cstdint>
#include <vector>

#include "platform/base/Math.h"
#include "platform/render/MeshRenderer.h"

namespace platform {

struct MeshVertex {
  Vec3 position{0, 0, 0};
  Vec3 normal{0, 1, 0};  // unit length, pointing out of the shape
};

// Triangles of a shape in its own space. Each triangle (a, b, c) winds so that
// cross(b - a, c - a) points out of the shape, the side it is seen from.
struct MeshData {
  std::vector<MeshVertex> vertices;
  std::vector<std::uint16_t> indices;  // three per triangle
};

// The geometry of a built-in shape, filling exactly PrimitiveLocalBounds(p). Curved shapes are
// cut finely enough to read as round at full-screen size, and coarsely enough that thirty of
// them cost little to draw.
MeshData BuildPrimitiveMesh(Primitive p);

}  // namespace platform
