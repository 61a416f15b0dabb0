#pragma once

#include "platform/base/Math.h"

namespace platform {

// Axis-aligned box in world space, kept as centre and full size. Shared by renderers and
// colliders so both report the same type.
struct Bounds {
  Vec3 center{0, 0, 0};
  Vec3 size{0, 0, 0};  // full edge lengths, never negative

  Bounds() = default;
  Bounds(Vec3 c, Vec3 s) : center(c), size(s) {}
  static Bounds FromMinMax(Vec3 min, Vec3 max) { return Bounds((min + max) * 0.5f, max - min); }

  Vec3 Extents() const { return size * 0.5f; }
  Vec3 Min() const { return center - Extents(); }
  Vec3 Max() const { return center + Extents(); }

  // Faces count as inside.
  bool Contains(Vec3 p) const {
    Vec3 lo = Min(), hi = Max();
    return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
  }
  // Grows the box just enough to hold p.
  void Encapsulate(Vec3 p) { *this = FromMinMax(glm::min(Min(), p), glm::max(Max(), p)); }
  void Encapsulate(const Bounds& b) {
    *this = FromMinMax(glm::min(Min(), b.Min()), glm::max(Max(), b.Max()));
  }
  bool Intersects(const Bounds& b) const {
    Vec3 lo = Min(), hi = Max(), blo = b.Min(), bhi = b.Max();
    return lo.x <= bhi.x && hi.x >= blo.x && lo.y <= bhi.y && hi.y >= blo.y && lo.z <= bhi.z && hi.z >= blo.z;
  }
  Vec3 ClosestPoint(Vec3 p) const { return glm::clamp(p, Min(), Max()); }

  bool operator==(const Bounds&) const = default;
};

}  // namespace platform
