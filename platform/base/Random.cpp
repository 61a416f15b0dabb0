/*
 * Draws integers, floats and rotations from one 128-bit state, which InitState fills from a seed
 * and each Next() advances by one step. The public draws go through Next(), directly or by way of
 * Value(), so adding, dropping or reordering a draw shifts the results that follow for the same
 * seed.
 */
#include "platform/base/Random.h"

#include <cmath>

namespace platform {
namespace {

std::uint32_t Rotl(std::uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }

std::uint64_t SplitMix64(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

constexpr double kTwoPi = 6.28318530717958647692;

}  // namespace

void Random::InitState(std::uint32_t seed) {
  std::uint64_t sm = seed;
  const std::uint64_t a = SplitMix64(sm);
  const std::uint64_t b = SplitMix64(sm);
  s_[0] = static_cast<std::uint32_t>(a);
  s_[1] = static_cast<std::uint32_t>(a >> 32);
  s_[2] = static_cast<std::uint32_t>(b);
  s_[3] = static_cast<std::uint32_t>(b >> 32);
  // From an all-zero state the shifts and XORs in Next() yield only zeros, so one word is forced
  // to 1.
  if ((s_[0] | s_[1] | s_[2] | s_[3]) == 0) s_[0] = 1;
}

std::uint32_t Random::Next() {
  const std::uint32_t result = Rotl(s_[1] * 5, 7) * 9;
  // Taken before s_[1] is changed below; the update lines depend on their order.
  const std::uint32_t t = s_[1] << 9;
  s_[2] ^= s_[0];
  s_[3] ^= s_[1];
  s_[1] ^= s_[2];
  s_[0] ^= s_[3];
  s_[2] ^= t;
  s_[3] = Rotl(s_[3], 11);
  return result;
}

int Random::Range(int min, int maxExclusive) {
  const std::uint64_t draw = Next();
  if (maxExclusive <= min) return min;
  const auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - min);
  // Scales the 32-bit draw by the span and keeps the high half: with min 10 and span 6, a draw of
  // 2^31 gives 10 + 3 = 13. Both factors are below 2^32, so the product fits 64 bits.
  return static_cast<int>(static_cast<std::int64_t>(min) + static_cast<std::int64_t>((draw * span) >> 32));
}

float Random::Value() {
  // 24 bits fill a float's mantissa exactly; dividing by 2^24 − 1 puts both 0 and 1 in reach.
  return static_cast<float>(Next() >> 8) / 16777215.0f;
}

float Random::Range(float a, float b) {
  const float v = Value();
  if (v >= 1.0f) return b;
  // In double so a span wider than the float range neither overflows nor rounds past an end.
  const double r = static_cast<double>(a) + (static_cast<double>(b) - a) * v;
  const float lo = a < b ? a : b, hi = a < b ? b : a;
  return Clamp(static_cast<float>(r), lo, hi);
}

Quat Random::Rotation() {
  // Separate declarators fix the draw order; as arguments of one call they would be evaluated in
  // an unspecified order.
  const double u1 = Value(), u2 = Value(), u3 = Value();
  const double s1 = std::sqrt(1.0 - u1), s2 = std::sqrt(u1);
  const double a = kTwoPi * u2, b = kTwoPi * u3;
  const Quat q(static_cast<float>(s2 * std::cos(b)),   // w
               static_cast<float>(s1 * std::sin(a)),   // x
               static_cast<float>(s1 * std::cos(a)),   // y
               static_cast<float>(s2 * std::sin(b)));  // z
  return glm::normalize(q);
}

Random& Random::Shared() {
  static Random shared(0);
  return shared;
}

}  // namespace platform
