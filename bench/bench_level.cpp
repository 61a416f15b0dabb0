// A whole three-round level played by the scripted child on the manual clock, each frame 1/60 s
// of game time, as fast as the machine steps it. Booting the content and the main scene is left
// out of the figure.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/base/Log.h"
#include "platform/base/Time.h"

// The headless world lives with the tests; the benchmarks link it without the test framework.
#include "tests/support/HeadlessChild.h"
#include "tests/support/HeadlessWorld.h"

namespace {

std::string ReadExample(const std::string& name) {
  std::ifstream in(std::string(QUORVEL_SOURCE_DIR) + "/examples/" + name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void BM_Level(benchmark::State& state, const char* file) {
  platform::MarkMainThread();
  platform::Log::SetConsoleOutput(false);
  const std::string document = ReadExample(file);
  double gameSeconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto game = std::make_unique<testsupport::HeadlessWorld>();
    std::string error;
    if (!game->Boot(error)) {
      state.SkipWithError(error.c_str());
      break;
    }
    auto child = std::make_unique<testsupport::HeadlessChild>(*game);
    const double start = platform::Time::GameTime();
    state.ResumeTiming();

    if (!game->StartLevel(document, error) || !child->PlayLevel(600.0, error)) {
      state.SkipWithError(error.c_str());
      break;
    }

    state.PauseTiming();
    gameSeconds = platform::Time::GameTime() - start;
    child.reset();
    game.reset();
    state.ResumeTiming();
  }
  state.counters["game_s"] = gameSeconds;
  state.counters["frames"] = gameSeconds * 60.0;
}

// One sample level of each mode, counting at two difficulties.
BENCHMARK_CAPTURE(BM_Level, counting_tt_tubes, "counting_tt_tubes.json")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_Level, counting_k_tubes, "counting_k_tubes.json")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_Level, addsubtract_tt_market, "addsubtract_tt_market.json")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_Level, addsubtract_pk_tubes, "addsubtract_pk_tubes.json")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_Level, fluency_k_tubes, "fluency_k_tubes.json")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_Level, tenframe_pk_market, "tenframe_pk_market.json")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_Level, groups_ps_factory, "groups_ps_factory.json")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_Level, compose_ps_tubes, "compose_ps_tubes.json")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_Level, compose_k_market, "compose_k_market.json")->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
