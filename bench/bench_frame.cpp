// One frame of the engine loop with many live routines and tweens.
#include <benchmark/benchmark.h>

#include <memory>

#include "platform/anim/Tweens.h"
#include "platform/base/Log.h"
#include "platform/base/Time.h"
#include "platform/routines/MainThreadQueue.h"
#include "platform/scene/World.h"

using namespace platform;

namespace {

class Ticker : public Component {
  QV_COMPONENT(Ticker)
};

Routine Forever(int& counter) {
  for (;;) {
    co_await WaitForNextFrame();
    ++counter;
  }
}

Routine Timed(int& counter) {
  for (;;) {
    co_await WaitForSeconds(0.5);
    ++counter;
  }
}

// A fresh world on the manual clock with n live routines (half every frame, half timed).
std::unique_ptr<World> WorldWithRoutines(int n, int& counter) {
  Log::SetConsoleOutput(false);
  Time::UseManualSource();
  MainThreadQueue::Clear();
  auto world = std::make_unique<World>();
  auto& host = world->CreateObject("host").AddComponent<Ticker>();
  for (int i = 0; i < n; ++i) host.StartRoutine(i % 2 ? Forever(counter) : Timed(counter));
  return world;
}

void BM_FrameWithRoutines(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  int counter = 0;
  auto world = WorldWithRoutines(n, counter);
  for (auto _ : state) world->Step(1.0 / 60.0);
  benchmark::DoNotOptimize(counter);
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_FrameWithRoutines)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The workload: 10,000 live routines and 10,000 live tweens in one frame.
void BM_FrameWithRoutinesAndTweens(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  int counter = 0;
  auto world = WorldWithRoutines(n, counter);
  for (int i = 0; i < n; ++i) {
    auto& o = world->CreateObject("t");
    Tweens::LocalMoveY(o, 5.0f, 1.0f).SetLoops(-1, LoopType::Yoyo).SetEase(i % 2 ? Ease::InOutSine : Ease::OutCubic);
  }
  world->Step(1.0 / 60.0);
  for (auto _ : state) world->Step(1.0 / 60.0);
  benchmark::DoNotOptimize(counter);
}
BENCHMARK(BM_FrameWithRoutinesAndTweens)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
