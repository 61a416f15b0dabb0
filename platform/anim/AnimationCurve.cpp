/*
 * Stores keys in strictly increasing time order and interpolates between neighbours. AddKey alone
 * inserts keys, and the constructor and presets go through it, so the binary searches in Evaluate
 * can rely on that order.
 */
#include "platform/anim/AnimationCurve.h"

#include <algorithm>
#include <cmath>

namespace platform {

AnimationCurve::AnimationCurve(std::span<const Keyframe> keys) {
  keys_.reserve(keys.size());
  for (const Keyframe& k : keys) AddKey(k);
}

int AnimationCurve::AddKey(Keyframe key) {
  // NaN compares false with everything and would break the sorted order.
  if (std::isnan(key.time)) return -1;
  auto at = std::lower_bound(keys_.begin(), keys_.end(), key.time,
                             [](const Keyframe& k, float t) { return k.time < t; });
  if (at != keys_.end() && at->time == key.time) return -1;
  at = keys_.insert(at, key);
  return static_cast<int>(at - keys_.begin());
}

float AnimationCurve::Evaluate(float t) const {
  if (keys_.empty()) return 0.0f;
  if (!(t > keys_.front().time)) return keys_.front().value;  // NaN reads the first key too
  if (t >= keys_.back().time) return keys_.back().value;

  // First key after t; times strictly increase, so the segment has a positive length.
  const auto right = std::upper_bound(keys_.begin(), keys_.end(), t,
                                      [](float v, const Keyframe& k) { return v < k.time; });
  const Keyframe& k1 = *right;
  const Keyframe& k0 = *(right - 1);
  if (!std::isfinite(k0.outTangent) || !std::isfinite(k1.inTangent)) return k0.value;

  const float dt = k1.time - k0.time;
  const float s = (t - k0.time) / dt;
  const float s2 = s * s, s3 = s2 * s;
  const float h00 = 2 * s3 - 3 * s2 + 1;
  const float h10 = s3 - 2 * s2 + s;
  const float h01 = -2 * s3 + 3 * s2;
  const float h11 = s3 - s2;
  // Tangents are slopes per second while s runs from 0 to 1, hence the factor dt. For keys (0, 0)
  // and (2, 10) with slopes of 5, t = 1 gives 1.25 + 5 - 1.25 = 5.
  return h00 * k0.value + h10 * dt * k0.outTangent + h01 * k1.value + h11 * dt * k1.inTangent;
}

AnimationCurve AnimationCurve::EaseInOut(float t0, float v0, float t1, float v1) {
  AnimationCurve c;
  c.AddKey(Keyframe{t0, v0, 0, 0});
  c.AddKey(Keyframe{t1, v1, 0, 0});
  return c;
}

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
  // Tangents equal to the slope between the keys make the cubic a straight line. Equal times would
  // divide by zero, and the second key is then refused anyway.
  const float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0.0f;
  AnimationCurve c;
  c.AddKey(Keyframe{t0, v0, slope, slope});
  c.AddKey(Keyframe{t1, v1, slope, slope});
  return c;
}

AnimationCurve AnimationCurve::Constant(float t0, float t1, float value) {
  AnimationCurve c;
  c.AddKey(Keyframe{t0, value, 0, 0});
  c.AddKey(Keyframe{t1, value, 0, 0});
  return c;
}

}  // namespace platform
