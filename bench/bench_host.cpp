// The activity as a host app runs it, in process: the host's start message through the catalog,
// the loading scene and the main scene to the first round's objects; and the heap and resident
// memory while the scripted child plays a whole level. Frames are 1/60 s of game time on the
// manual clock, stepped as fast as the machine goes, so the level's own delays cost no wall time.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "core/engine/GameEngine.h"
#include "host/autoplay/HostSession.h"
#include "platform/base/Log.h"
#include "platform/base/Memory.h"
#include "platform/base/Time.h"
#include "platform/scene/World.h"

namespace {

using Quorvel::Autoplay::HostSession;

constexpr const char* kCompleted = "flutter-bridge-activity-completed";
constexpr const char* kCleanedUp = "flutter-bridge-activity-cleaned-up";
constexpr double kMegabyte = 1048576.0;

std::string ReadExample(const std::string& name) {
  std::ifstream in(std::string(QUORVEL_SOURCE_DIR) + "/examples/" + name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool RoundObjectsSpawned(HostSession& s) {
  auto* engine = s.World().FindFirst<Quorvel::Engine::GameEngine>(true);
  return engine && !engine->GetSpawnedDraggableObjects().empty();
}

bool CleanUp(HostSession& s) {
  const std::size_t from = s.Messages().size();
  s.Cleanup();
  return s.StepUntilAction(kCleanedUp, 30, from);
}

// Wall time from "flutter-activity-start" to the first round's objects, the default content read
// from the build's content folder. Each iteration is a fresh activity in the same session, as a
// host runs one after another; the first start of the process is left out as a warm-up.
void BM_HostStartToFirstRound(benchmark::State& state) {
  platform::MarkMainThread();
  platform::Log::SetConsoleOutput(false);
  const std::string document = ReadExample("counting_k_tubes.json");
  HostSession s(HostSession::Options{.autoplay = false});
  if (!s.Ok()) {
    state.SkipWithError(s.Error().c_str());
    return;
  }
  s.Ready();
  s.Start(document);
  if (!s.StepUntil([&] { return RoundObjectsSpawned(s); }, 60) || !CleanUp(s)) {
    state.SkipWithError("the warm-up start did not reach its first round");
    return;
  }

  double gameSeconds = 0, frames = 0, worstMs = 0;
  for (auto _ : state) {
    const double gameStart = platform::Time::GameTime();
    int stepped = 0;
    const auto wallStart = std::chrono::steady_clock::now();
    s.Start(document);
    const bool reached = s.StepUntil(
        [&] {
          ++stepped;
          return RoundObjectsSpawned(s);
        },
        60);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wallStart).count();
    state.SetIterationTime(ms / 1000.0);
    if (!reached) {
      state.SkipWithError("the start did not reach its first round within 60 s of game time");
      break;
    }
    gameSeconds = platform::Time::GameTime() - gameStart;
    frames = stepped - 1;
    worstMs = std::max(worstMs, ms);
    if (!CleanUp(s)) {
      state.SkipWithError("the cleanup was not answered");
      break;
    }
  }
  state.counters["game_s"] = gameSeconds;
  state.counters["frames"] = frames;
  state.counters["worst_ms"] = worstMs;
  state.counters["target_ms"] = 100;
}
BENCHMARK(BM_HostStartToFirstRound)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

std::int64_t PeakResidentBytes() {
  rusage usage{};
  if (getrusage(RUSAGE_SELF, &usage) != 0) return 0;
  return static_cast<std::int64_t>(usage.ru_maxrss) * 1024;  // kilobytes on Linux
}

// The heap in use, sampled every frame, while the scripted child plays a whole level from the
// start message to its completion; and the process's peak resident size when it is done.
void BM_HostLevelPeakMemory(benchmark::State& state, const char* file) {
  platform::MarkMainThread();
  platform::Log::SetConsoleOutput(false);
  const std::string document = ReadExample(file);
  std::int64_t before = 0, peak = 0;
  double gameSeconds = 0;
  for (auto _ : state) {
    HostSession s;
    if (!s.Ok()) {
      state.SkipWithError(s.Error().c_str());
      break;
    }
    s.Ready();
    before = platform::Memory::TotalAllocatedBytes();
    peak = before;
    const double gameStart = platform::Time::GameTime();
    const std::size_t from = s.Messages().size();
    s.Start(document);
    const bool completed = s.StepUntil(
        [&] {
          peak = std::max(peak, platform::Memory::TotalAllocatedBytes());
          return s.IndexOf(kCompleted, from) >= 0;
        },
        600);
    if (!completed) {
      state.SkipWithError("the level did not complete within 600 s of game time");
      break;
    }
    gameSeconds = platform::Time::GameTime() - gameStart;
    if (!CleanUp(s)) {
      state.SkipWithError("the cleanup was not answered");
      break;
    }
  }
  state.counters["heap_before_MB"] = before / kMegabyte;
  state.counters["heap_peak_MB"] = peak / kMegabyte;
  state.counters["rss_peak_MB"] = PeakResidentBytes() / kMegabyte;
  state.counters["target_MB"] = 64;
  state.counters["game_s"] = gameSeconds;
}
BENCHMARK_CAPTURE(BM_HostLevelPeakMemory, k_tubes, "counting_k_tubes.json")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK_CAPTURE(BM_HostLevelPeakMemory, ps_market, "counting_ps_market.json")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
