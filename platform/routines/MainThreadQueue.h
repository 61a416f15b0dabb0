#pragma once

#include <cstddef>
#include <functional>

namespace platform {

// Work handed to the main thread: results from other threads, timers on real time, yields.
// The frame loop drains it first thing every frame.
class MainThreadQueue {
 public:
  // Any thread. Runs at the next drain.
  static void Post(std::function<void()> work);
  // Any thread. Runs at the first drain at which real time has reached now + seconds.
  static void PostAfterRealSeconds(double seconds, std::function<void()> work);
  // Main thread. Runs the work posted before this call, then the timers that are due (so a result
  // that arrived wins a tie with its timeout). Work posted while draining waits for the next
  // drain. A failing item is logged and the drain goes on.
  static void Drain();
  // Posted items and timers still waiting.
  static std::size_t Pending();
  // Drops everything waiting (tests).
  static void Clear();
};

}  // namespace platform
