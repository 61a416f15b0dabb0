#include <gtest/gtest.h>

#include <cmath>

#include "platform/render/MeshRenderer.h"
#include "platform/render/PrimitiveMesh.h"

using namespace platform;

namespace {

const Primitive kAll[] = {Primitive::Cube, Primitive::Sphere, Primitive::Cylinder,
                          Primitive::Capsule, Primitive::Plane, Primitive::Quad};

// The drawn shape fills the box the renderer reports for picking and culling, and every
// triangle faces out, so back-face culling never removes a side the camera looks at.
TEST(PrimitiveMeshTest, EveryShapeFillsItsBoundsWithOutwardFacingTriangles) {
  for (Primitive p : kAll) {
    SCOPED_TRACE(static_cast<int>(p));
    const MeshData mesh = BuildPrimitiveMesh(p);
    ASSERT_FALSE(mesh.indices.empty());
    ASSERT_EQ(mesh.indices.size() % 3, 0u);
    const Bounds expected = PrimitiveLocalBounds(p);
    Vec3 lo(1e9f), hi(-1e9f);
    for (const MeshVertex& v : mesh.vertices) {
      lo = glm::min(lo, v.position);
      hi = glm::max(hi, v.position);
      EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-4f);
    }
    for (int axis = 0; axis < 3; ++axis) {
      EXPECT_NEAR(lo[axis], expected.Min()[axis], 1e-4f) << "axis " << axis;
      EXPECT_NEAR(hi[axis], expected.Max()[axis], 1e-4f) << "axis " << axis;
    }
    const Vec3 centre = expected.center;
    for (std::size_t t = 0; t < mesh.indices.size(); t += 3) {
      const Vec3 a = mesh.vertices[mesh.indices[t]].position, b = mesh.vertices[mesh.indices[t + 1]].position,
                 c = mesh.vertices[mesh.indices[t + 2]].position;
      const Vec3 facing = glm::cross(b - a, c - a);
      ASSERT_GT(glm::length(facing), 0.0f) << "triangle " << t / 3 << " has no area";
      const Vec3 n = mesh.vertices[mesh.indices[t]].normal;
      EXPECT_GT(glm::dot(facing, n), 0.0f) << "triangle " << t / 3 << " winds against its normal";
      // Closed shapes: the normal points away from the middle.
      if (p != Primitive::Plane && p != Primitive::Quad) {
        EXPECT_GT(glm::dot(n, (a + b + c) / 3.0f - centre), 0.0f) << "triangle " << t / 3 << " faces inwards";
      }
    }
  }
}

TEST(PrimitiveMeshTest, FlatShapesFaceTheWayTheirBoundsSay) {
  // The plane lies in x-z facing up; the quad stands in x-y facing -z, towards a default camera.
  const MeshData plane = BuildPrimitiveMesh(Primitive::Plane);
  for (const MeshVertex& v : plane.vertices) EXPECT_EQ(v.normal, Vec3(0, 1, 0));
  const MeshData quad = BuildPrimitiveMesh(Primitive::Quad);
  for (const MeshVertex& v : quad.vertices) EXPECT_EQ(v.normal, Vec3(0, 0, -1));
}

}  // namespace
