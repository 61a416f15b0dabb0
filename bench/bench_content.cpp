// Loads the whole default catalog (the packed assets/ folder) from a local folder: the catalog,
// then every data asset, sound clip and object template, then releases them all.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <unistd.h>

#include "host/GameStartup.h"
#include "platform/audio/AudioClip.h"
#include "platform/base/Log.h"
#include "platform/base/Time.h"
#include "platform/content/ContentPacker.h"
#include "platform/content/ContentSystem.h"
#include "platform/content/DataAsset.h"
#include "platform/routines/MainThreadQueue.h"
#include "platform/scene/World.h"

using namespace platform;

namespace {

namespace fs = std::filesystem;

// Advances the world until the handle is done or 1000 steps have passed, which is 1000 / 64 =
// 15.625 s of game time. It returns the same way in both cases, so the caller has to check the
// handle for success.
template <class H>
void StepUntilDone(World& world, const H& handle) {
  for (int i = 0; i < 1000 && !handle.IsDone(); ++i) world.Step(1.0 / 64);
}

void BM_LoadDefaultCatalogFromFolder(benchmark::State& state) {
  Log::SetConsoleOutput(false);
  Time::UseManualSource();
  MainThreadQueue::Clear();
  // The templates name the engine's and the game's components, as the host's start-up registers.
  Quorvel::RegisterComponentTypes();
  // The process id in the name keeps benchmark processes running at the same time out of each
  // other's output folder.
  const fs::path out = fs::temp_directory_path() / ("quorvel_bench_content_" + std::to_string(::getpid()));
  // Packing happens once per call, ahead of the loop, so only loading and releasing are timed.
  const PackReport report = PackContent(fs::path(QUORVEL_SOURCE_DIR) / "assets", out);
  if (!report.ok) {
    state.SkipWithError(report.error.c_str());
    return;
  }
  const std::string catalog = (out / "catalog.json").string();
  std::size_t loaded = 0;
  for (auto _ : state) {
    // A new world per iteration gives each pass its own content system, so assets loaded in one
    // pass are not carried into the next through it.
    auto world = std::make_unique<World>();
    auto& content = world->Service<ContentSystem>();
    auto cat = content.LoadCatalogAsync(catalog);
    StepUntilDone(*world, cat);
    std::vector<ResourceLocation> data, clips, templates;
    for (const auto& a : cat.Result()->Assets()) {
      auto loc = cat.Result()->LocationOf(a);
      if (a.type == asset_kind::kData) data.push_back(loc);
      if (a.type == asset_kind::kClip) clips.push_back(loc);
      if (a.type == asset_kind::kTemplate) templates.push_back(loc);
    }
    // All three batches are requested before the world is stepped, so steps spent waiting for the
    // first also serve the other two, and the later waits may find their handle already done.
    auto d = content.LoadAssets<DataAsset>(data, {});
    auto c = content.LoadAssets<AudioClip>(clips, {});
    auto t = content.LoadAssets<SceneObject>(templates, {});
    StepUntilDone(*world, d);
    StepUntilDone(*world, c);
    StepUntilDone(*world, t);
    if (!d.Succeeded() || !c.Succeeded() || !t.Succeeded()) {
      // Reports the first failed batch in the order data, clips, templates.
      const std::string why = "a load failed: " + (!d.Succeeded() ? d.Error() : !c.Succeeded() ? c.Error() : t.Error());
      state.SkipWithError(why.c_str());
      break;
    }
    loaded = d.Result().size() + c.Result().size() + t.Result().size();
    // Releasing is inside the loop and so is part of the measured time, as is destroying the world
    // when the iteration ends.
    content.ReleaseAll();
    benchmark::DoNotOptimize(loaded);
  }
  state.counters["assets"] = static_cast<double>(loaded);
  state.counters["bundle_bytes"] = static_cast<double>(report.bytes);
  // With an error code the removal reports failure without throwing. A failed load leaves the loop
  // by break, so the packed folder is removed then too.
  std::error_code ec;
  fs::remove_all(out, ec);
}
BENCHMARK(BM_LoadDefaultCatalogFromFolder)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
