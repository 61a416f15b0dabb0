// Peak heap of reading a large content catalog from a local file through the content system
// (the file read, the parse and the catalog it builds), as a multiple of the file's size. Live
// heap bytes are counted by this binary's own global operator new/delete. Goal: under 8.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <fmt/format.h>

#include "bench/support/HeapCounter.h"

#include "platform/base/Log.h"
#include "platform/base/Time.h"
#include "platform/content/ContentSystem.h"
#include "platform/routines/MainThreadQueue.h"
#include "platform/scene/World.h"

using namespace platform;

namespace {

namespace fs = std::filesystem;

// A catalog of about `bytes` bytes shaped like a real one: many assets over a few hundred
// bundles, each with a guid, labels and a path.
std::string MakeCatalog(std::size_t bytes) {
  std::string text = R"({"format": "quorvel-content-catalog", "version": 1, "bundles": [)";
  constexpr int kBundles = 300;
  for (int b = 0; b < kBundles; ++b)
    text += fmt::format(R"({}{{"name": "content-{}", "location": "bundles/content-{}.bundle", "size": {}, "hash": "{:016x}"}})",
                        b ? ", " : "", b, b, 100000 + b, 0x1234567890abcdefull + static_cast<unsigned>(b));
  text += R"(], "assets": [)";
  for (int i = 0; text.size() < bytes; ++i)
    text += fmt::format(
        R"({}{{"key": "Audio/Voice/Localised/en-GB/Round{:05}/IntroductionClip{:06}", "guid": "{:016x}{:016x}", "type": "clip", )"
        R"("labels": ["audio", "round-{}"], "bundle": "content-{}", "path": "Audio/Voice/Localised/en-GB/Round{:05}/IntroductionClip{:06}.ogg", )"
        R"("dependencies": []}})",
        i ? ", " : "", i / 40, i, 0xabcdef0000000000ull + static_cast<unsigned>(i), static_cast<unsigned>(i) * 7919u,
        i % 64, i % kBundles, i / 40, i);
  text += "]}";
  return text;
}

void BM_ReadLargeCatalogPeakMemory(benchmark::State& state) {
  Log::SetConsoleOutput(false);
  Time::UseManualSource();
  MainThreadQueue::Clear();
  const fs::path file = fs::temp_directory_path() / fmt::format("quorvel_bench_catalog_{}.json", ::getpid());
  {
    const std::string text = MakeCatalog(25u << 20);
    std::ofstream(file, std::ios::binary) << text;
  }
  const double input = static_cast<double>(fs::file_size(file));
  double worstPeak = 0, retained = 0;
  std::size_t assets = 0;
  for (auto _ : state) {
    auto world = std::make_unique<World>();
    auto& content = world->Service<ContentSystem>();
    const double base = static_cast<double>(benchsupport::MarkPeak());
    auto handle = content.LoadCatalogAsync(file.string());
    for (int i = 0; i < 1000 && !handle.IsDone(); ++i) world->Step(1.0 / 64);
    if (!handle.Succeeded()) {
      state.SkipWithError(handle.Error().c_str());
      break;
    }
    worstPeak = std::max(worstPeak, static_cast<double>(benchsupport::PeakHeapBytes()) - base);
    retained = static_cast<double>(benchsupport::LiveHeapBytes()) - base;
    assets = handle.Result()->Assets().size();
    handle.Release();
    content.ClearResourceLocators();
  }
  state.counters["input_MiB"] = input / (1 << 20);
  state.counters["assets"] = static_cast<double>(assets);
  state.counters["peak_x_input"] = worstPeak / input;
  state.counters["retained_x_input"] = retained / input;
  std::error_code ec;
  fs::remove(file, ec);
}
BENCHMARK(BM_ReadLargeCatalogPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
