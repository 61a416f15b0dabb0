#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "platform/base/Math.h"

namespace platform {

struct UiVertex {
  Vec3 position{0, 0, 0};
  Color color = Color::kWhite;
  Vec2 uv{0, 0};
};

// Builds the mesh of a drawable element: vertices and the triangles between them.
class VertexHelper {
 public:
  void Clear() {
    vertices_.clear();
    indices_.clear();
  }
  // Vertices so far.
  std::size_t Count() const { return vertices_.size(); }
  std::size_t IndexCount() const { return indices_.size(); }

  void AddVert(const UiVertex& v) { vertices_.push_back(v); }
  void AddVert(Vec3 position, Color color, Vec2 uv) { vertices_.push_back(UiVertex{position, color, uv}); }
  void AddTriangle(int a, int b, int c) { indices_.insert(indices_.end(), {a, b, c}); }
  // Four corners in drawing order (bottom-left, top-left, top-right, bottom-right for glyphs);
  // two triangles 0-1-2 and 2-3-0.
  void AddQuad(const std::array<UiVertex, 4>& quad) {
    const int start = static_cast<int>(vertices_.size());
    vertices_.insert(vertices_.end(), quad.begin(), quad.end());
    AddTriangle(start, start + 1, start + 2);
    AddTriangle(start + 2, start + 3, start);
  }

  const UiVertex& Vertex(std::size_t i) const { return vertices_[i]; }
  void SetVertex(std::size_t i, const UiVertex& v) { vertices_[i] = v; }
  const std::vector<UiVertex>& Vertices() const { return vertices_; }
  const std::vector<int>& Indices() const { return indices_; }

 private:
  std::vector<UiVertex> vertices_;
  std::vector<int> indices_;
};

}  // namespace platform
