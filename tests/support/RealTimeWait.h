#pragma once

#include <chrono>
#include <thread>

namespace testsupport {

// How long a test waits in real time for work on other threads (loads, the thread pool, HTTP)
// before it gives up: generous, since a sanitizer build on a busy machine is slow.
inline constexpr double kWorkerWaitSeconds = 30.0;

// Calls `step` until `done` holds. Gives up only when at least `minSteps` steps have run and
// `realSeconds` of real time have passed: game-driven work needs its frames, while worker
// threads need real time, which the frames of a fast build outrun. The steps past `minSteps`
// pause a millisecond each, so game time does not race ahead while a worker catches up.
template <class StepFn, class DoneFn>
bool StepUntilInRealTime(StepFn&& step, DoneFn&& done, long long minSteps,
                         double realSeconds = kWorkerWaitSeconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(realSeconds);
  for (long long i = 0; !done(); ++i) {
    const bool overtime = i >= minSteps;
    if (overtime && std::chrono::steady_clock::now() >= deadline) return false;
    step();
    if (overtime)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    else
      std::this_thread::yield();
  }
  return true;
}

}  // namespace testsupport
