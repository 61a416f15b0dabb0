#pragma once

#include <span>
#include <vector>

namespace platform {

struct Keyframe {
  float time;
  float value;
  float inTangent = 0;   // slope arriving at the key (value per second)
  float outTangent = 0;  // slope leaving the key
};

// Keyed curve: cubic Hermite between neighbouring keys, end values held outside them.
class AnimationCurve {
 public:
  AnimationCurve() = default;
  // Keys are sorted by time; of several keys at one time the first given is kept.
  explicit AnimationCurve(std::span<const Keyframe> keys);

  // Empty curve: 0. Before the first key and after the last: their values. An infinite tangent
  // on either side of a segment makes it a step that holds the left key's value.
  float Evaluate(float t) const;

  // Inserts in time order and returns the key's index; -1 (nothing added) when a key already
  // sits at that time.
  int AddKey(Keyframe key);
  int AddKey(float time, float value) { return AddKey(Keyframe{time, value}); }

  const std::vector<Keyframe>& Keys() const { return keys_; }
  float StartTime() const { return keys_.empty() ? 0.0f : keys_.front().time; }
  float EndTime() const { return keys_.empty() ? 0.0f : keys_.back().time; }
  // Time from the first key to the last; 0 with fewer than two keys.
  float Duration() const { return EndTime() - StartTime(); }

  // Presets. With t0 == t1 each gives a single key (t0, v0).
  // Zero tangents at both ends: 3s² − 2s³ of the way from v0 to v1, 0.5 at the midpoint.
  static AnimationCurve EaseInOut(float t0, float v0, float t1, float v1);
  // Straight line from (t0, v0) to (t1, v1).
  static AnimationCurve Linear(float t0, float v0, float t1, float v1);
  static AnimationCurve Constant(float t0, float t1, float value);

 private:
  std::vector<Keyframe> keys_;  // strictly increasing times
};

}  // namespace platform
