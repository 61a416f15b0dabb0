#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "platform/base/Random.h"
#include "platform/base/Time.h"
#include "platform/routines/MainThreadQueue.h"
#include "platform/scene/World.h"
#include "tests/support/RealTimeWait.h"

namespace testsupport {

// A headless world on the manual clock; each test starts at time 0 with an empty queue.
class WorldFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::Time::UseManualSource();
    platform::MainThreadQueue::Clear();
    platform::Random::Shared().InitState(1234);
    world = std::make_unique<platform::World>();
  }
  void TearDown() override {
    world.reset();
    platform::MainThreadQueue::Clear();
  }

  // A fresh world and clocks, for table cases that each need a clean start.
  void ResetWorld() {
    world.reset();
    platform::Time::UseManualSource();
    platform::MainThreadQueue::Clear();
    world = std::make_unique<platform::World>();
  }

  // One frame of `seconds` on all three clocks.
  void Step(double seconds = kFrame) { world->Step(seconds); }
  void Steps(int frames, double seconds = kFrame) { world->RunFrames(frames, seconds); }

  // Steps frames until the condition holds; false once `minFrames` frames and the real-time
  // bound have both passed. Loads and network answers finish on real time, so a frame that did
  // not reach it also gives the other threads a millisecond.
  template <class F>
  bool StepUntil(F&& done, int minFrames = 5000, double realSeconds = kWorkerWaitSeconds) {
    auto step = [&] {
      Step();
      if (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    return StepUntilInRealTime(step, done, minFrames, realSeconds);
  }

  // An exactly representable frame time, so thresholds are hit without rounding doubt.
  static constexpr double kFrame = 0.015625;

  std::unique_ptr<platform::World> world;
};

}  // namespace testsupport
