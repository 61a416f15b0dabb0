// Peak heap of reading a large content catalog from a local file through the content system
// (the file read, the parse and the catalog it builds), as a multiple of the file's size. Live
// heap bytes are counted by this binary's own global operator new/delete. Goal: under 8.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <string>

#include <fmt/format.h>

#include "platform/base/Log.h"
#include "platform/base/Time.h"
#include "platform/content/ContentSystem.h"
#include "platform/routines/MainThreadQueue.h"
#include "platform/scene/World.h"

namespace {

std::atomic<std::int64_t> g_live{0};
std::atomic<std::int64_t> g_peak{0};

void* Counted(void* p) {
  if (!p) return p;
  const auto now = g_live.fetch_add(static_cast<std::int64_t>(malloc_usable_size(p))) +
                   static_cast<std::int64_t>(malloc_usable_size(p));
  auto peak = g_peak.load();
  while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
  }
  return p;
}

void Uncounted(void* p) {
  if (!p) return;
  g_live.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(p)));
  std::free(p);
}

void* Allocate(std::size_t n) {
  void* p = Counted(std::malloc(n ? n : 1));
  if (!p) throw std::bad_alloc();
  return p;
}

void* AllocateAligned(std::size_t n, std::align_val_t a) {
  void* p = nullptr;
  if (posix_memalign(&p, std::max(sizeof(void*), static_cast<std::size_t>(a)), n ? n : 1) != 0) throw std::bad_alloc();
  return Counted(p);
}

}  // namespace

void* operator new(std::size_t n) { return Allocate(n); }
void* operator new[](std::size_t n) { return Allocate(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return Counted(std::malloc(n ? n : 1)); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return Counted(std::malloc(n ? n : 1)); }
void* operator new(std::size_t n, std::align_val_t a) { return AllocateAligned(n, a); }
void* operator new[](std::size_t n, std::align_val_t a) { return AllocateAligned(n, a); }
void operator delete(void* p) noexcept { Uncounted(p); }
void operator delete[](void* p) noexcept { Uncounted(p); }
void operator delete(void* p, std::size_t) noexcept { Uncounted(p); }
void operator delete[](void* p, std::size_t) noexcept { Uncounted(p); }
void operator delete(void* p, std::align_val_t) noexcept { Uncounted(p); }
void operator delete[](void* p, std::align_val_t) noexcept { Uncounted(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { Uncounted(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { Uncounted(p); }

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
    const std::int64_t base = g_live.load();
    g_peak.store(base);
    auto handle = content.LoadCatalogAsync(file.string());
    for (int i = 0; i < 1000 && !handle.IsDone(); ++i) world->Step(1.0 / 64);
    if (!handle.Succeeded()) {
      state.SkipWithError(handle.Error().c_str());
      break;
    }
    worstPeak = std::max(worstPeak, static_cast<double>(g_peak.load() - base));
    retained = static_cast<double>(g_live.load() - base);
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
