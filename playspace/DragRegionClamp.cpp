// The drag clamp of DraggableObject and its geometry on world points.
#include <algorithm>
#include <cmath>
#include <limits>

#include "core/config/GameTuningConfig.h"
#include "playspace/DraggableObject.h"

using platform::Vec3;


// Moves the position into the visible area on x and z and limits its height to
// _minHeight.._maxHeight. Fewer than three corners span no area, so the position comes back
// untouched, height included.
Vec3 DraggableObject::ConstrainToVisibleArea(Vec3 position) const {
  const std::span<const Vec3> corners(_visibleAreaCorners);
  if (corners.size() <= 2) return position;
  const Vec3 center = ComputePolygonCenterXZ(corners);
  // Declared outside the block that fills it because polygon may view its storage until the end of
  // the call.
  std::vector<Vec3> scaled;
  std::span<const Vec3> polygon = corners;
  Vec3 result = position;
  bool clamped = false;
  // Read on every call, so a tuning change applies at the next drag step.
  if (const auto* tuning = Quorvel::Config::GameTuningConfig::Instance()) {
    // A scale of 1 or more leaves the full outline in force. Below 1 the circle form uses half the
    // shorter side times the scale: a 4 by 3 area at 0.8 gives a radius of 1.2.
    const float s = platform::Clamp(tuning->dragClampViewportScale, 0.0f, 1.0f);
    if (s < 1.0f) {
      if (tuning->dragClampUseCircle) {
        result = ClampPointToCircleXZ(position, center, s * ComputePolygonMinDimensionXZ(corners) * 0.5f);
        clamped = true;
      } else {
        scaled = ScalePolygonAroundCenterXZ(corners, s, center);
        polygon = scaled;
      }
    }
  }
  if (!clamped && !IsPointInPolygon(position, polygon)) result = GetClosestPointInPolygon(position, polygon);
  result.y = platform::Clamp(result.y, _minHeight, _maxHeight);
  return result;
}

// Averages the corners, so several corners close together pull the centre towards them. The height
// is taken from the first point.
Vec3 DraggableObject::ComputePolygonCenterXZ(std::span<const Vec3> points) {
  if (points.empty()) return Vec3(0, 0, 0);
  float x = 0, z = 0;
  for (const Vec3& p : points) {
    x += p.x;
    z += p.z;
  }
  const float n = static_cast<float>(points.size());
  return Vec3(x / n, points[0].y, z / n);
}

Vec3 DraggableObject::ComputeAabbCenterXZ(std::span<const Vec3> points) {
  if (points.empty()) return Vec3(0, 0, 0);
  const platform::ExtentsXZ e = platform::ExtentsOfXZ(points);
  return Vec3((e.minX + e.maxX) * 0.5f, points[0].y, (e.minZ + e.maxZ) * 0.5f);
}

float DraggableObject::ComputePolygonMinDimensionXZ(std::span<const Vec3> points) {
  if (points.size() < 2) return 0;
  const platform::ExtentsXZ e = platform::ExtentsOfXZ(points);
  return std::min(std::max(e.maxX - e.minX, 0.0f), std::max(e.maxZ - e.minZ, 0.0f));
}

Vec3 DraggableObject::ClampPointToCircleXZ(Vec3 point, Vec3 center, float radius) {
  const float dx = point.x - center.x;
  const float dz = point.z - center.z;
  const float d = std::sqrt(dx * dx + dz * dz);
  if (d <= radius) return point;
  if (d < 1e-8f) return Vec3(center.x + radius, point.y, center.z);
  // Shortens the offset and keeps its direction: with radius 2, an offset of (3, 4) has length 5
  // and becomes (1.2, 1.6).
  return Vec3(center.x + dx * radius / d, point.y, center.z + dz * radius / d);
}

// Heights stay as they are. At scale 0 or below each corner lands on the centre in x and z.
std::vector<Vec3> DraggableObject::ScalePolygonAroundCenterXZ(std::span<const Vec3> points, float scale, Vec3 center) {
  const float s = std::max(scale, 0.0f);
  std::vector<Vec3> out;
  out.reserve(points.size());
  for (const Vec3& p : points) out.emplace_back(center.x + s * (p.x - center.x), p.y, center.z + s * (p.z - center.z));
  return out;
}

// Even-odd test on x and z: each edge crossed on the way towards +x flips the answer. An edge of
// constant z fails the first condition, so the division is never reached with equal z values.
bool DraggableObject::IsPointInPolygon(Vec3 point, std::span<const Vec3> points) {
  const std::size_t n = points.size();
  bool inside = false;
  for (std::size_t i = 0; i < n; ++i) {
    const Vec3& a = points[i];
    const Vec3& b = points[(i + 1) % n];
    if ((point.z < b.z) != (point.z < a.z) && point.x < a.x + (point.z - a.z) * (b.x - a.x) / (b.z - a.z))
      inside = !inside;
  }
  return inside;
}

// Distances include height, which adds equally to each squared distance when the outline is flat,
// so the nearest edge stays the same.
Vec3 DraggableObject::GetClosestPointInPolygon(Vec3 point, std::span<const Vec3> points) {
  const std::size_t n = points.size();
  if (n == 0) return point;
  Vec3 best = point;
  float bestDistance = std::numeric_limits<float>::infinity();
  for (std::size_t i = 0; i < n; ++i) {
    const Vec3 candidate = GetClosestPointOnLineSegment(point, points[i], points[(i + 1) % n]);
    const float d = glm::distance(candidate, point);
    if (d < bestDistance) {  // the first edge wins a tie
      bestDistance = d;
      best = candidate;
    }
  }
  return Vec3(best.x, point.y, best.z);
}

Vec3 DraggableObject::GetClosestPointOnLineSegment(Vec3 point, Vec3 a, Vec3 b) {
  const Vec3 ab = b - a;
  const float length = glm::length(ab);
  // A shorter edge has no usable direction; the zero vector then makes the result a.
  const Vec3 u = length > 0.00001f ? ab / length : Vec3(0, 0, 0);
  const float t = platform::Clamp(glm::dot(point - a, u), 0.0f, length);
  return a + u * t;
}
