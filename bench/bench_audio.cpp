// Decoding one minute of mp3 (a downloaded voice or music file), target under 100 ms.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/audio/AudioDecoder.h"

using namespace platform;

namespace {

// One minute of stereo 44.1 kHz speech-like sound, encoded once.
const std::vector<std::uint8_t>& MinuteOfMp3() {
  // A function-local static, so the synthesis and encoding run on the first call and later calls
  // return the same bytes, however often the benchmark is re-entered.
  static const std::vector<std::uint8_t> bytes = [] {
    constexpr int kRate = 44100, kChannels = 2, kSeconds = 60;
    std::vector<float> s(static_cast<std::size_t>(kRate) * kSeconds * kChannels);
    for (std::size_t i = 0; i < s.size() / kChannels; ++i) {
      double t = static_cast<double>(i) / kRate;
      // The slow second factor swings between 0.2 and 1.0, so the peak level moves between 0.06
      // and 0.3 and stays well inside full scale.
      auto v = static_cast<float>(0.3 * std::sin(2 * 3.14159265358979 * (220 + 40 * std::sin(t)) * t) *
                                  (0.6 + 0.4 * std::sin(7 * t)));
      s[i * 2] = v;
      s[i * 2 + 1] = 0.8f * v;
    }
    std::string error;
    auto out = EncodeAudio(*AudioClip::Create("minute", kChannels, kRate, std::move(s)), AudioFileFormat::Mp3, error);
    if (out.empty()) std::fprintf(stderr, "encode failed: %s\n", error.c_str());
    return out;
  }();
  return bytes;
}

void BM_DecodeMinuteOfMp3(benchmark::State& state) {
  // Fetched before the timed loop, which keeps the costly encoding out of the measured time.
  const auto& bytes = MinuteOfMp3();
  double seconds = 0;
  for (auto _ : state) {
    std::string error;
    auto clip = DecodeAudio(bytes, "minute", error);
    if (!clip) {
      state.SkipWithError(error.c_str());
      break;
    }
    seconds = clip->Length();
    // Makes the decoded samples count as used, so the optimiser cannot drop the work being
    // measured.
    benchmark::DoNotOptimize(clip->Samples().data());
  }
  state.counters["clip_s"] = seconds;
  state.counters["mp3_KiB"] = static_cast<double>(bytes.size()) / 1024;
}
BENCHMARK(BM_DecodeMinuteOfMp3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
