/*
 * Implements the scalar, vector, rotation, colour, plane and x-z polygon maths on top of glm. The
 * functions are free of shared state, so calls need no order; results depend on the arguments
 * alone. The scalar helpers carry the edge cases for the rest: Clamp01 bounds the blend factors,
 * RoundHalfToEven turns colour channels into bytes, and Approximately decides when a ray is
 * parallel to a plane. Degenerate input such as a zero-length vector or quaternion mostly yields a
 * fixed fallback value instead of a division by zero.
 */
#include "platform/base/Math.h"

#include <algorithm>
#include <limits>

#include <fmt/format.h>
#include <glm/gtc/matrix_transform.hpp>

namespace platform {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRadToDeg = 180.0 / kPi;
constexpr double kDegToRad = kPi / 180.0;

// Below this cos(pitch) the roll and yaw axes coincide and roll is read as 0. It sits well above
// the noise of a float quaternion (~1e-7), so a locked rotation reads back cleanly.
constexpr double kGimbalCos = 1e-5;

// Result lies in [0, 360). fmod keeps the sign of its dividend, so -90 stays -90 and the added 360
// makes it 270.
float WrapDegrees(double degrees) {
  double d = std::fmod(degrees, 360.0);
  if (d < 0) d += 360.0;
  float f = static_cast<float>(d);
  return f >= 360.0f ? 0.0f : f;  // a tiny negative angle rounds up to 360
}

}  // namespace

float Clamp01(float value) { return Clamp(value, 0.0f, 1.0f); }
float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }

// Also works for a descending range: a = 10, b = 0, value = 7.5 gives -2.5 / -10 = 0.25.
float InverseLerp(float a, float b, float value) {
  if (a == b) return 0.0f;
  return Clamp01((value - a) / (b - a));
}

float Smoothstep(float from, float to, float t) {
  t = Clamp01(t);
  t = -2.0f * t * t * t + 3.0f * t * t;
  return to * t + from * (1.0f - t);
}

// Returns target itself once it is within reach, so repeated calls settle exactly and never
// overshoot. A negative maxDelta moves away from target.
float MoveTowards(float current, float target, float maxDelta) {
  if (std::fabs(target - current) <= maxDelta) return target;
  return current + (target > current ? maxDelta : -maxDelta);
}

// floor, unlike fmod, wraps negatives upwards: t = -30, length = 360 gives -30 + 360 = 330. The
// clamp catches rounding that lands just outside the range.
float Repeat(float t, float length) {
  if (length == 0.0f) return 0.0f;
  return Clamp(t - std::floor(t / length) * length, 0.0f, length);
}

// From 350 to 10 the raw -340 wraps to 20; from 10 to 350 it wraps to 340 and becomes -20. An
// exact half turn stays +180.
float DeltaAngle(float current, float target) {
  float d = Repeat(target - current, 360.0f);
  return d > 180.0f ? d - 360.0f : d;
}

// The tolerance is relative, about 0.001 at 1000. Compared with 0 only the tiny absolute floor
// counts, and that floor is also what lets 0 equal 0 under the strict comparison.
bool Approximately(float a, float b) {
  const float tolerance = std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)),
                                   std::numeric_limits<float>::denorm_min() * 8.0f);
  return std::fabs(b - a) < tolerance;
}

int RoundHalfToEven(double value) {
  if (std::isnan(value)) return 0;
  double r = std::floor(value);
  const double diff = value - r;
  if (diff > 0.5 || (diff == 0.5 && std::fmod(r, 2.0) != 0.0)) r += 1.0;
  // Saturate before the cast, because converting an out-of-range double to int is undefined.
  // Infinities end here too: their diff is NaN, so r is left unchanged.
  if (r >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (r <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return static_cast<int>(r);
}

Vec2 Lerp(Vec2 a, Vec2 b, float t) { return a + (b - a) * Clamp01(t); }
Vec3 Lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * Clamp01(t); }
Vec4 Lerp(Vec4 a, Vec4 b, float t) { return a + (b - a) * Clamp01(t); }
Vec3 LerpUnclamped(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }

Vec3 MoveTowards(Vec3 current, Vec3 target, float maxDistance) {
  const Vec3 d = target - current;
  const float len = glm::length(d);
  // The zero-length test matters when maxDistance is negative: without it, equal points would
  // divide 0 by 0.
  if (len <= maxDistance || len == 0.0f) return target;
  return current + d / len * maxDistance;
}

Vec2 NormalizeSafe(Vec2 v) {
  const float len = glm::length(v);
  return len > 1e-5f ? v / len : Vec2(0.0f);
}

Vec3 NormalizeSafe(Vec3 v) {
  const float len = glm::length(v);
  return len > 1e-5f ? v / len : Vec3(0.0f);
}

bool IsNaN(Vec3 v) { return std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z); }

Quat Euler(float x, float y, float z) {
  // Built in double so a round trip through EulerAngles loses only the final float rounding.
  const glm::dquat qx = glm::angleAxis(x * kDegToRad, glm::dvec3(1, 0, 0));
  const glm::dquat qy = glm::angleAxis(y * kDegToRad, glm::dvec3(0, 1, 0));
  const glm::dquat qz = glm::angleAxis(z * kDegToRad, glm::dvec3(0, 0, 1));
  return Quat(glm::normalize(qy * qx * qz));
}

Vec3 EulerAngles(Quat q) {
  glm::dquat d(q);
  const double len = glm::length(d);
  // Written as a negated comparison so that a NaN length is rejected along with zero.
  if (!(len > 0.0)) return Vec3(0.0f);
  d /= len;
  // m[col][row]; R = Ry(y)·Rx(x)·Rz(z).
  const glm::dmat3 m = glm::mat3_cast(d);
  const double r00 = m[0][0], r01 = m[1][0];
  const double r10 = m[0][1], r11 = m[1][1], r12 = m[2][1];
  const double r20 = m[0][2], r21 = m[1][2];

  // Row 1 of R is (cos x · sin z, cos x · cos z, -sin x), so this is |cos x| and pitch always
  // falls in -90..90 before wrapping. A steeper pitch returns as an equivalent triple: Euler(100,
  // 0, 0) reads back as about (80, 180, 180).
  const double cosX = std::hypot(r10, r11);
  const double x = std::atan2(-r12, cosX);
  const double z = cosX < kGimbalCos ? 0.0 : std::atan2(r10, r11);
  // Yaw from R·Rz⁻¹ = Ry·Rx, so it absorbs whatever roll was not read (exact at the lock).
  const double sz = std::sin(z), cz = std::cos(z);
  // The first column of Ry·Rx is (cos y, 0, -sin y), which supplies both arguments.
  const double y = std::atan2(r21 * sz - r20 * cz, r00 * cz - r01 * sz);
  return Vec3(WrapDegrees(x * kRadToDeg), WrapDegrees(y * kRadToDeg), WrapDegrees(z * kRadToDeg));
}

Quat LookRotation(Vec3 forward, Vec3 up) {
  const float flen = glm::length(forward);
  if (!(flen > 1e-6f)) return Quat(1, 0, 0, 0);
  const Vec3 f = forward / flen;
  Vec3 r = glm::cross(up, f);
  const float rlen = glm::length(r);
  if (!(rlen > 1e-6f)) {
    // Forward along up: no plane to place up in, so take the shortest turn from +z.
    const Vec3 axis(-f.y, f.x, 0.0f);  // cross((0,0,1), f)
    const float alen = glm::length(axis);
    // Forward lies on the z axis, so the cross product gives no axis: +z needs no turn, and -z
    // takes a half turn about y.
    if (alen < 1e-6f) return f.z > 0 ? Quat(1, 0, 0, 0) : glm::angleAxis(static_cast<float>(kPi), Vec3(0, 1, 0));
    return glm::angleAxis(std::atan2(alen, f.z), axis / alen);
  }
  r /= rlen;
  // f and r are perpendicular unit vectors, so u is already unit length. The columns r, u, f are
  // the images of x, y and z.
  const Vec3 u = glm::cross(f, r);
  return glm::normalize(glm::quat_cast(glm::mat3(r, u, f)));
}

Vec3 Forward(Quat q) { return q * Vec3(0, 0, 1); }
Vec3 Right(Quat q) { return q * Vec3(1, 0, 0); }
Vec3 Up(Quat q) { return q * Vec3(0, 1, 0); }

Quat Lerp(Quat a, Quat b, float t) {
  t = Clamp01(t);
  // b and -b are the same rotation; flipping the sign when the dot product is negative keeps the
  // blend on the shorter arc.
  if (glm::dot(a, b) < 0.0f) b = -b;
  const Quat mixed(a.w + (b.w - a.w) * t, a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
  const float len = glm::length(mixed);
  return len > 0.0f ? mixed / len : Quat(1, 0, 0, 0);
}

Quat Slerp(Quat a, Quat b, float t) { return glm::normalize(glm::slerp(a, b, Clamp01(t))); }

Mat4 TRS(Vec3 translation, Quat rotation, Vec3 scale) {
  // Applied right to left: scale, then rotation, then translation.
  return glm::translate(Mat4(1.0f), translation) * glm::mat4_cast(rotation) * glm::scale(Mat4(1.0f), scale);
}

Color Lerp(const Color& a, const Color& b, float t) { return LerpUnclamped(a, b, Clamp01(t)); }

Color LerpUnclamped(const Color& a, const Color& b, float t) {
  return Color{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

std::string ToHexRGB(const Color& c) {
  // Clamping first keeps each value in 0..255, hence two digits. 0.5 gives 127.5 and rounds to
  // 128; a NaN channel passes the clamp and becomes 0.
  auto byte = [](float v) { return RoundHalfToEven(static_cast<double>(Clamp01(v)) * 255.0); };
  return fmt::format("{:02X}{:02X}{:02X}", byte(c.r), byte(c.g), byte(c.b));
}

Color HSVToRGB(float h, float s, float v) {
  if (s <= 0.0f) return Color{v, v, v, 1.0f};
  const float h6 = Clamp01(h) * 6.0f;
  const float sector = std::floor(h6);
  const float f = h6 - sector;
  const float p = v * (1.0f - s);
  const float q = v * (1.0f - s * f);
  const float t = v * (1.0f - s * (1.0f - f));
  // h = 0.5 with s = v = 1 gives sector 3, f = 0, so (p, q, v) = (0, 1, 1). h = 1 gives sector 6,
  // which the modulo folds back to 0.
  switch (static_cast<int>(sector) % 6) {
    case 0: return Color{v, t, p, 1.0f};
    case 1: return Color{q, v, p, 1.0f};
    case 2: return Color{p, v, t, 1.0f};
    case 3: return Color{p, q, v, 1.0f};
    case 4: return Color{t, p, v, 1.0f};
    default: return Color{v, p, q, 1.0f};
  }
}

// distance reads the normalised member, so normal must stay declared before distance in the
// struct.
Plane::Plane(Vec3 inNormal, Vec3 point) : normal(NormalizeSafe(inNormal)), distance(-glm::dot(normal, point)) {}

// With normal (0, 1, 0) through y = 2, distance is -2; a ray from y = 5 pointing down has vdot =
// -1, ndot = -3 and enter = 3. Either face can be hit, but an origin on the plane returns false.
// enter counts in lengths of ray.direction.
bool Plane::Raycast(const Ray& ray, float& enter) const {
  const float vdot = glm::dot(ray.direction, normal);
  const float ndot = -glm::dot(ray.origin, normal) - distance;
  if (Approximately(vdot, 0.0f)) {
    enter = 0.0f;
    return false;
  }
  enter = ndot / vdot;
  return enter > 0.0f;
}

bool PointInPolygonXZ(std::span<const Vec3> polygon, Vec3 p) {
  const std::size_t n = polygon.size();
  if (n < 3) return false;
  bool inside = false;
  for (std::size_t i = 0; i < n; ++i) {
    const Vec3& a = polygon[i];
    const Vec3& b = polygon[(i + 1) % n];
    // Counts edges crossed by a ray from p towards +x. The first test passes only if the edge's
    // ends lie on different sides of p.z, so b.z - a.z cannot be zero in the division.
    if ((p.z < b.z) != (p.z < a.z) && p.x < a.x + (p.z - a.z) * (b.x - a.x) / (b.z - a.z)) inside = !inside;
  }
  return inside;
}

Vec3 ClosestPointOnPolygonEdgesXZ(std::span<const Vec3> polygon, Vec3 p) {
  const std::size_t n = polygon.size();
  if (n == 0) return p;
  const Vec2 q(p.x, p.z);
  Vec2 best(polygon[0].x, polygon[0].z);
  float bestDist = std::numeric_limits<float>::infinity();
  for (std::size_t i = 0; i < n; ++i) {
    const Vec2 a(polygon[i].x, polygon[i].z);
    const Vec2 b(polygon[(i + 1) % n].x, polygon[(i + 1) % n].z);
    const float len = glm::length(b - a);
    // A near-zero edge, including the single-point polygon's edge to itself, gets a zero
    // direction, so onEdge falls back to a.
    const Vec2 u = len > 1e-5f ? (b - a) / len : Vec2(0.0f);
    const Vec2 onEdge = a + u * Clamp(glm::dot(q - a, u), 0.0f, len);
    const float d = glm::length(q - onEdge);
    if (d < bestDist) {  // strict: the first edge keeps a tie
      bestDist = d;
      best = onEdge;
    }
  }
  return Vec3(best.x, p.y, best.y);
}

ExtentsXZ ExtentsOfXZ(std::span<const Vec3> points) {
  const float inf = std::numeric_limits<float>::infinity();
  // Inverted infinities let the first point set both bounds. A NaN coordinate fails the
  // comparisons inside min and max and leaves the box unchanged.
  ExtentsXZ e{inf, -inf, inf, -inf};
  for (const Vec3& p : points) {
    e.minX = std::min(e.minX, p.x);
    e.maxX = std::max(e.maxX, p.x);
    e.minZ = std::min(e.minZ, p.z);
    e.maxZ = std::max(e.maxZ, p.z);
  }
  return e;
}

}  // namespace platform
