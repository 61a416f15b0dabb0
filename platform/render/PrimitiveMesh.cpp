#include "platform/render/PrimitiveMesh.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr int kSegments = 16;  // around the y axis; a multiple of 4 reaches the bounds
constexpr int kRings = 10;     // pole to pole on a sphere; per half on a capsule

class Builder {
 public:
  explicit Builder(MeshData& out) : out_(out) {}

  std::uint16_t Vertex(Vec3 p, Vec3 n) {
    out_.vertices.push_back(MeshVertex{p, glm::normalize(n)});
    return static_cast<std::uint16_t>(out_.vertices.size() - 1);
  }
  // Keeps the winding rule whatever order the corners were given in.
  void Triangle(std::uint16_t a, std::uint16_t b, std::uint16_t c) {
    const Vec3 pa = out_.vertices[a].position, pb = out_.vertices[b].position, pc = out_.vertices[c].position;
    const Vec3 n = out_.vertices[a].normal + out_.vertices[b].normal + out_.vertices[c].normal;
    if (glm::dot(glm::cross(pb - pa, pc - pa), n) < 0) std::swap(b, c);
    out_.indices.insert(out_.indices.end(), {a, b, c});
  }
  void Quad(std::uint16_t a, std::uint16_t b, std::uint16_t c, std::uint16_t d) {
    Triangle(a, b, c);
    Triangle(a, c, d);
  }
  // A flat rectangle: centre, two half-edge vectors and its outward normal.
  void Face(Vec3 centre, Vec3 u, Vec3 v, Vec3 n) {
    Quad(Vertex(centre - u - v, n), Vertex(centre + u - v, n), Vertex(centre + u + v, n), Vertex(centre - u + v, n));
  }

  // A surface of revolution about y: rings[i] = (radius, height, normal's radial part, normal's y).
  void Revolve(const std::vector<Vec4>& rings) {
    const auto first = static_cast<std::uint16_t>(out_.vertices.size());
    for (const Vec4& r : rings)
      for (int s = 0; s <= kSegments; ++s) {
        const float a = 2.0f * kPi * static_cast<float>(s) / kSegments;
        const float cx = std::cos(a), sz = std::sin(a);
        Vertex(Vec3(r.x * cx, r.y, r.x * sz), Vec3(r.z * cx, r.w, r.z * sz));
      }
    const int row = kSegments + 1;
    for (std::size_t i = 0; i + 1 < rings.size(); ++i)
      for (int s = 0; s < kSegments; ++s) {
        const auto at = [&](std::size_t ring, int seg) {
          return static_cast<std::uint16_t>(first + ring * row + static_cast<std::size_t>(seg));
        };
        const auto a = at(i, s), b = at(i, s + 1), c = at(i + 1, s + 1), d = at(i + 1, s);
        // Rings of zero radius (the poles) would give triangles of no area.
        if (rings[i].x > 0) Triangle(a, b, c);
        if (rings[i + 1].x > 0) Triangle(a, c, d);
      }
  }
  // A flat disc closing a revolved shape at height y.
  void Cap(float radius, float y, float ny) {
    const std::uint16_t centre = Vertex(Vec3(0, y, 0), Vec3(0, ny, 0));
    const auto first = static_cast<std::uint16_t>(out_.vertices.size());
    for (int s = 0; s <= kSegments; ++s) {
      const float a = 2.0f * kPi * static_cast<float>(s) / kSegments;
      Vertex(Vec3(radius * std::cos(a), y, radius * std::sin(a)), Vec3(0, ny, 0));
    }
    for (int s = 0; s < kSegments; ++s)
      Triangle(centre, static_cast<std::uint16_t>(first + s), static_cast<std::uint16_t>(first + s + 1));
  }

 private:
  MeshData& out_;
};

// Rings of a half sphere of `radius` from its equator (at `y`) to its pole, up or down.
void HemisphereRings(std::vector<Vec4>& rings, float radius, float y, float direction, bool equatorFirst) {
  std::vector<Vec4> half;
  for (int i = 0; i <= kRings / 2; ++i) {
    const float t = 0.5f * kPi * static_cast<float>(i) / (kRings / 2);
    const float c = std::cos(t), s = std::sin(t);
    half.emplace_back(radius * c, y + direction * radius * s, c, direction * s);
  }
  if (!equatorFirst) std::reverse(half.begin(), half.end());
  rings.insert(rings.end(), half.begin(), half.end());
}

void BuildCube(Builder& b) {
  const float h = 0.5f;
  b.Face(Vec3(h, 0, 0), Vec3(0, h, 0), Vec3(0, 0, h), Vec3(1, 0, 0));
  b.Face(Vec3(-h, 0, 0), Vec3(0, h, 0), Vec3(0, 0, h), Vec3(-1, 0, 0));
  b.Face(Vec3(0, h, 0), Vec3(h, 0, 0), Vec3(0, 0, h), Vec3(0, 1, 0));
  b.Face(Vec3(0, -h, 0), Vec3(h, 0, 0), Vec3(0, 0, h), Vec3(0, -1, 0));
  b.Face(Vec3(0, 0, h), Vec3(h, 0, 0), Vec3(0, h, 0), Vec3(0, 0, 1));
  b.Face(Vec3(0, 0, -h), Vec3(h, 0, 0), Vec3(0, h, 0), Vec3(0, 0, -1));
}

void BuildSphere(Builder& b) {
  std::vector<Vec4> rings;
  HemisphereRings(rings, 0.5f, 0, -1, false);  // south pole up to the equator
  rings.pop_back();                             // the equator once
  HemisphereRings(rings, 0.5f, 0, 1, true);
  b.Revolve(rings);
}

void BuildCylinder(Builder& b) {
  b.Revolve({Vec4(0.5f, -1, 1, 0), Vec4(0.5f, 1, 1, 0)});
  b.Cap(0.5f, 1, 1);
  b.Cap(0.5f, -1, -1);
}

void BuildCapsule(Builder& b) {
  std::vector<Vec4> rings;
  HemisphereRings(rings, 0.5f, -0.5f, -1, false);
  HemisphereRings(rings, 0.5f, 0.5f, 1, true);
  b.Revolve(rings);
}

}  // namespace

MeshData BuildPrimitiveMesh(Primitive p) {
  MeshData mesh;
  Builder b(mesh);
  switch (p) {
    case Primitive::Cube: BuildCube(b); break;
    case Primitive::Sphere: BuildSphere(b); break;
    case Primitive::Cylinder: BuildCylinder(b); break;
    case Primitive::Capsule: BuildCapsule(b); break;
    case Primitive::Plane: b.Face(Vec3(0), Vec3(5, 0, 0), Vec3(0, 0, 5), Vec3(0, 1, 0)); break;
    case Primitive::Quad: b.Face(Vec3(0), Vec3(0.5f, 0, 0), Vec3(0, 0.5f, 0), Vec3(0, 0, -1)); break;
  }
  return mesh;
}

}  // namespace platform
