// Layout of a rich text of 64 characters, as the equation panel and labels redo every frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/base/Log.h"
#include "platform/base/Time.h"
#include "platform/routines/MainThreadQueue.h"
#include "platform/scene/World.h"
#include "platform/ui/RichText.h"
#include "platform/ui/TextMesh.h"

using namespace platform;

namespace {

// 64 characters once the tags are taken out.
const std::string kText =
    "<color=#FF0000>Count</color> the <b>apples</b>: <size=120%>4</size> + "
    "<color=#FFEB04><rotate=12.5>?</rotate></color> = 10. Well done, my clever friend! Yay!!";

void Layout(benchmark::State& state, const std::shared_ptr<Font>& font) {
  Log::SetConsoleOutput(false);
  Time::UseManualSource();
  MainThreadQueue::Clear();
  if (DecodeUtf8(StripRichText(kText)).size() != 64) {
    state.SkipWithError("the sample text must hold 64 characters");
    return;
  }
  auto world = std::make_unique<World>();
  auto& text = world->CreateObject("text").AddComponent<TextMesh>();
  text.SetFont(font);
  text.SetText(kText);
  text.ForceMeshUpdate();  // warms the glyph cache, as the first frame would
  for (auto _ : state) {
    text.ForceMeshUpdate();
    benchmark::DoNotOptimize(text.TextInfo().characterCount);
  }
  state.SetItemsProcessed(state.iterations() * 64);
}

void BM_RichTextLayoutDejaVu(benchmark::State& state) { Layout(state, Font::DejaVuSans()); }
void BM_RichTextLayoutFixedMetric(benchmark::State& state) { Layout(state, Font::FixedMetric()); }
BENCHMARK(BM_RichTextLayoutDejaVu)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RichTextLayoutFixedMetric)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
