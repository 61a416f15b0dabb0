#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <type_traits>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace platform {

// Coordinates: left-handed, x right, y up, z forward. Angles in the API are degrees.
using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;  // constructed (w, x, y, z); identity is Quat(1, 0, 0, 0)
using Mat4 = glm::mat4;

// "Not found" point; a NaN or infinite point must never reach a transform.
inline constexpr Vec3 kNegativeInfinity3{-std::numeric_limits<float>::infinity(),
                                         -std::numeric_limits<float>::infinity(),
                                         -std::numeric_limits<float>::infinity()};

// ---- scalars ----
// The type comes from value alone, so Clamp(f, 0, 1) stays a float clamp.
template <class T>
constexpr T Clamp(T value, std::type_identity_t<T> min, std::type_identity_t<T> max) {
  return value < min ? min : (value > max ? max : value);
}
float Clamp01(float value);
float Lerp(float a, float b, float t);  // t clamped to 0..1
float LerpUnclamped(float a, float b, float t);
float InverseLerp(float a, float b, float value);  // clamped to 0..1; 0 when a == b
// 3t² − 2t³ between from and to, t clamped; t = 0.5 gives exactly the midpoint.
float Smoothstep(float from, float to, float t);
float MoveTowards(float current, float target, float maxDelta);
// Shortest signed difference from current to target, in -180..180 degrees.
float DeltaAngle(float current, float target);
// t wrapped into 0..length.
float Repeat(float t, float length);
// |b − a| < max(1e-6·max(|a|, |b|), 8 × the smallest positive float).
bool Approximately(float a, float b);
// Half to even: 2.5 -> 2, 3.5 -> 4, -2.5 -> -2. NaN gives 0; out-of-range values saturate.
int RoundHalfToEven(double value);

// ---- vectors ----
Vec2 Lerp(Vec2 a, Vec2 b, float t);
Vec3 Lerp(Vec3 a, Vec3 b, float t);
Vec4 Lerp(Vec4 a, Vec4 b, float t);
Vec3 LerpUnclamped(Vec3 a, Vec3 b, float t);
Vec3 MoveTowards(Vec3 current, Vec3 target, float maxDistance);
// Unit vector, or the zero vector when the magnitude is at most 1e-5.
Vec2 NormalizeSafe(Vec2 v);
Vec3 NormalizeSafe(Vec3 v);
bool IsNaN(Vec3 v);  // any component

// ---- rotations ----
// Roll about z, then pitch about x, then yaw about y, all about world axes (q = qy·qx·qz).
// Positive pitch tilts +z down; positive yaw turns +z towards +x.
Quat Euler(float x, float y, float z);
inline Quat Euler(Vec3 degrees) { return Euler(degrees.x, degrees.y, degrees.z); }
// Inverse of Euler(): each angle in [0, 360). At ±90° pitch (gimbal lock) z reads as 0 and y
// carries the whole turn about the vertical.
Vec3 EulerAngles(Quat q);
// Rotation whose forward (0, 0, 1) is `forward` and whose up lies in the plane of forward and
// `up`. A zero forward gives identity; a forward parallel to up gives the shortest turn from +z.
Quat LookRotation(Vec3 forward, Vec3 up = Vec3(0, 1, 0));
Vec3 Forward(Quat q);
Vec3 Right(Quat q);
Vec3 Up(Quat q);
Quat Lerp(Quat a, Quat b, float t);  // normalised, along the shorter arc; t clamped
Quat Slerp(Quat a, Quat b, float t);  // shorter arc; t clamped
Mat4 TRS(Vec3 translation, Quat rotation, Vec3 scale);

// ---- colour ----
struct Color {
  float r, g, b, a;

  static const Color kWhite;
  static const Color kBlack;
  static const Color kClear;

  bool operator==(const Color&) const = default;
};
inline constexpr Color Color::kWhite{1, 1, 1, 1};
inline constexpr Color Color::kBlack{0, 0, 0, 1};
inline constexpr Color Color::kClear{0, 0, 0, 0};

Color Lerp(const Color& a, const Color& b, float t);  // all four channels, t clamped
Color LerpUnclamped(const Color& a, const Color& b, float t);
// Six upper-case hex digits of r, g, b: each channel clamped to 0..1, × 255, rounded half to even.
std::string ToHexRGB(const Color& c);
// h, s, v in 0..1 (h = 1 is red again); alpha 1.
Color HSVToRGB(float h, float s, float v);

// ---- rays and planes ----
struct Ray {
  Vec3 origin;
  Vec3 direction;  // normalised by the maker where it matters; GetPoint does not normalise
  Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

struct Plane {
  Vec3 normal;     // unit length
  float distance;  // dot(normal, p) + distance = 0 for points p on the plane

  Plane(Vec3 inNormal, Vec3 point);
  // Distance along the ray to the plane. False when the ray runs parallel (enter = 0) or the
  // plane lies behind the origin (enter is then the negative distance).
  bool Raycast(const Ray& ray, float& enter) const;
};

// ---- polygons in the x-z plane (y ignored) ----
// Even-odd rule; fewer than 3 points is never inside.
bool PointInPolygonXZ(std::span<const Vec3> polygon, Vec3 p);
// Nearest point on the closed polygon's edges (last point joins the first); the first edge wins
// a tie. The result keeps p's y. An empty polygon returns p.
Vec3 ClosestPointOnPolygonEdgesXZ(std::span<const Vec3> polygon, Vec3 p);
// The points' extents on the x-z plane; with no points, an empty box (min +inf, max -inf).
struct ExtentsXZ {
  float minX, maxX, minZ, maxZ;
};
ExtentsXZ ExtentsOfXZ(std::span<const Vec3> points);

}  // namespace platform
