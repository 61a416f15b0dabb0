#pragma once

#include <cstdint>

namespace platform {

// The three clocks of a frame, all read from one time source:
//  - game time: scaled by the time scale (routine waits, tweens, physics, animation);
//  - unscaled time: frame deltas without the scale (delayed calls that ignore it, audio);
//  - real time: seconds since start-up (log timings, task delays and timeouts).
// With the manual source a test steps all three by hand and every run repeats exactly.
class Time {
 public:
  // Game clock, as of the current frame.
  static double GameTime();
  static double DeltaTime();
  static double TimeScale();
  static void SetTimeScale(double scale);  // negative scales read as 0

  // Unscaled clock, as of the current frame.
  static double UnscaledTime();
  static double UnscaledDeltaTime();

  // Real time since start-up, read from the source now (not frozen for the frame).
  static double RealtimeSinceStartup();
  static float RealtimeSinceStartupAsFloat() { return static_cast<float>(RealtimeSinceStartup()); }
  static std::int64_t RealtimeMilliseconds();

  // Frames begun so far; the first frame is 1.
  static std::uint64_t FrameCount();

  // Switches to a manual source that only moves through AdvanceManual, and resets the clocks to 0.
  static void UseManualSource();
  // Switches to the steady real-time clock, and resets the clocks to 0.
  static void UseRealSource();
  static bool IsManual();
  // Moves the manual source on; does nothing with the real source.
  static void AdvanceManual(double seconds);

  // The largest game delta a real-time frame may take, so a stall does not become one giant step.
  static constexpr double kMaxRealFrameDelta = 1.0 / 3.0;

  // Samples the source and advances the frame clocks; called once at the start of each frame.
  static void BeginFrame();
};

}  // namespace platform
