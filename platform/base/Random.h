#pragma once

#include <cstdint>

#include "platform/base/Math.h"

namespace platform {

// Seedable generator (xoshiro128**, seeded through splitmix64). Every call draws a fixed number
// of 32-bit values in a fixed order, so a fixed seed replays a run exactly:
//   Range(int, int)      1 draw, also when it returns min because max <= min;
//   Range(float, float)  1 draw;
//   Value()              1 draw;
//   Rotation()           3 draws (Value() three times: u1, u2, u3).
class Random {
 public:
  explicit Random(std::uint32_t seed = 0) { InitState(seed); }
  void InitState(std::uint32_t seed);

  // Uniform in [min, maxExclusive); min when maxExclusive <= min. The bias for a span near
  // 2^32 is below span / 2^32, the price of a fixed draw count.
  int Range(int min, int maxExclusive);
  // Uniform between a and b with both ends included, in either order.
  float Range(float a, float b);
  // Uniform in [0, 1], both ends included (24-bit steps).
  float Value();
  // Uniformly distributed unit rotation (Shoemake's method).
  Quat Rotation();

  // The one gameplay generator, seeded 0 until someone calls InitState. Main thread only.
  // Effects and other streams that must not shift gameplay draws own a Random of their own.
  static Random& Shared();

 private:
  std::uint32_t Next();
  std::uint32_t s_[4];  // xoshiro128** state; splitmix64 seeding keeps it from being all zero
};

}  // namespace platform
