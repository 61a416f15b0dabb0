// Peak heap of reading a large start document, as a multiple of the document's size ("peak_x"),
// for each reader the document passes on its way in: the host message that carries it, the
// entry point's read, the start-document store's parse (the worker-thread parse) and the level
// reader. The figure is the highest live heap seen during one read, above what was live before
// it, counted by the replaced global operator new and delete of this binary. The store's parse
// should stay under 8 times the text.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <string>

#include <fmt/format.h>

#include "bench/support/HeapCounter.h"

#include "core/config/CidConfigLoader.h"
#include "core/config/CidWrapper.h"
#include "host/activity/ActivityPayloadStore.h"
#include "host/activity/QuorvelEntrypoint.h"
#include "host/bridge/MarshalledMessage.h"
#include "platform/base/JsonBinder.h"
#include "platform/base/Log.h"

namespace {

constexpr std::size_t kDocumentBytes = 25u << 20;

// One round as the sample levels write it, its numbers and texts varied by its index.
std::string Round(std::size_t i) {
  const int n = static_cast<int>(i % 10) + 1;
  return fmt::format(
      R"({{"target_items":[{{"key":"apple","count":{0}}}],"drop_zone_layout":"Single","count_across_zones":false,)"
      R"("target_count":{0},"any_prefab_is_valid":true,"round_target_text":"Count {0} apples in round {1}",)"
      R"("text_round":"Put {0} apples in the box, then count them!","text_correct":"That's right!",)"
      R"("text_try_again":"Try again!","text_not_right":"Not quite.","text_answer_is":"The answer is",)"
      R"("text_select_number_prompt":"How many?","text_counting_phase_tutorial":"Tap each one to count it.",)"
      R"("text_round_complete":"Well done!","pre_intro_vo_clip_audio_path":"Audio/VO/RoundPreIntro{1}",)"
      R"("intro_vo_clip_audio_path":"Audio/VO/RoundIntro{1}","counting_phase_vo":"Audio/VO/CountingPhase",)"
      R"("correct_vo_clip_audio_path":"Audio/VO/AnswerCorrect","incorrect_vo_try_again_audio_path":"Audio/VO/AnswerTryAgain",)"
      R"("incorrect_vo_not_right_audio_path":"Audio/VO/AnswerNotRight","incorrect_vo_answer_audio_path":"Audio/VO/AnswerIs",)"
      R"("round_complete_vo_audio_path":"Audio/VO/RoundComplete"}})",
      n, i);
}

// A counting level of as many rounds as fit in about `bytes`.
const std::string& LargeStartDocument() {
  static const std::string document = [] {
    std::string text =
        R"({"base_cdn_path":"","activity_info":{"bgm_audio_path":"","level_theme_key":"tubes","level_data":)"
        R"({"learning_objective":"Counting","difficulty":"K","show_drop_zone_counts":false,)"
        R"("all_rounds_complete_vo_audio_path":"Audio/VO/AllRoundsComplete","counting_vo_clips":["Audio/VO/Number0"]},)"
        R"("rounds":[)";
    text.reserve(kDocumentBytes + 4096);
    for (std::size_t i = 0; text.size() < kDocumentBytes; ++i) {
      if (i) text += ',';
      text += Round(i);
    }
    text += "]}}";
    return text;
  }();
  return document;
}

// Runs `read` once per iteration and reports its peak heap above the heap live before it.
template <class Read>
void MeasurePeak(benchmark::State& state, std::size_t inputBytes, Read read) {
  platform::Log::SetConsoleOutput(false);
  std::size_t worst = 0;
  for (auto _ : state) {
    const std::size_t before = benchsupport::MarkPeak();
    if (!read()) {
      state.SkipWithError("the document was not read");
      return;
    }
    worst = std::max(worst, benchsupport::PeakHeapBytes() - before);
  }
  state.counters["peak_x"] = static_cast<double>(worst) / static_cast<double>(inputBytes);
  state.counters["input_MB"] = static_cast<double>(inputBytes) / (1 << 20);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * inputBytes));
}

// The store's parse, as the worker thread runs it: the start-document reader itself.
void BM_StartDocumentParse(benchmark::State& state) {
  const std::string& document = LargeStartDocument();
  MeasurePeak(state, document.size(), [&] {
    auto result = Quorvel::ActivityBridge::ActivityPayloadStore::ParseCidJsonString(document);
    return result.Root() != nullptr;
  });
}
BENCHMARK(BM_StartDocumentParse)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same document read the earlier way, through a whole value tree, for comparison.
void BM_StartDocumentParseViaTree(benchmark::State& state) {
  const std::string& document = LargeStartDocument();
  MeasurePeak(state, document.size(), [&] {
    platform::JsonValue tree;
    std::string error;
    if (!platform::ParseJson(document, tree, error)) return false;
    auto wrapper = platform::BindJson<Quorvel::CidWrapper>(tree);
    return wrapper.ok && wrapper.value && wrapper.value->activity_info;
  });
}
BENCHMARK(BM_StartDocumentParseViaTree)->Unit(benchmark::kMillisecond)->Iterations(3);

// The host message that carries the document as one text value.
void BM_HostMessageRead(benchmark::State& state) {
  const std::string& document = LargeStartDocument();
  const std::string message =
      Mirelo::FlutterUtilities::MarshalledMessage("flutter-activity-start", {{"engineType", "lumo_quorvel"},
                                                                             {"activityStartResponse", document},
                                                                             {"addressablesBasePath", "content"}})
          .ToJson();
  MeasurePeak(state, document.size(), [&] {
    auto read = Mirelo::FlutterUtilities::MarshalledMessage::Read(message);
    return read.status == Mirelo::FlutterUtilities::MessageReadStatus::Message;
  });
}
BENCHMARK(BM_HostMessageRead)->Unit(benchmark::kMillisecond)->Iterations(3);

// The entry point's read of the document when the launcher creates it.
void BM_EntrypointRead(benchmark::State& state) {
  const std::string& document = LargeStartDocument();
  MeasurePeak(state, document.size(), [&] {
    std::optional<Vantor::ActivityBridge::ActivityStartPayload<Quorvel::ActivityBridge::QuorvelActivityInfo>> payload;
    std::string error;
    return Vantor::ActivityBridge::ReadActivityStartPayload(document, payload, error) && payload.has_value();
  });
}
BENCHMARK(BM_EntrypointRead)->Unit(benchmark::kMillisecond)->Iterations(3);

// The level reader building the level's records from the text, with no stored parse.
void BM_LevelRead(benchmark::State& state) {
  const std::string& document = LargeStartDocument();
  Quorvel::ActivityBridge::ActivityPayloadStore::Set("");
  MeasurePeak(state, document.size(), [&] {
    Quorvel::ActivityBridge::ActivityPayloadStore::ClearParseCache();
    return Quorvel::CidConfigLoader::ParseCidJson(document, false, nullptr) != nullptr;
  });
}
BENCHMARK(BM_LevelRead)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
