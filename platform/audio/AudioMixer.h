#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/scene/World.h"

namespace platform {

class AudioMixer;

// Where mixed samples go. The silent output takes one block per frame from the mixer; a device
// output pulls blocks on its own thread.
class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  virtual std::string_view Name() const = 0;
  virtual int SampleRate() const = 0;
  virtual int Channels() const = 0;
  virtual bool PullsOnItsOwn() const = 0;
  // Silent output only: the block the mixer rendered this frame.
  virtual void Consume(const std::vector<float>& /*block*/) {}
};

// No device: keeps the last block so the mix can be checked headless.
class SilentOutput final : public AudioOutput {
 public:
  explicit SilentOutput(int sampleRate = 48000, int channels = 2) : rate_(sampleRate), channels_(channels) {}
  std::string_view Name() const override { return "silent"; }
  int SampleRate() const override { return rate_; }
  int Channels() const override { return channels_; }
  bool PullsOnItsOwn() const override { return false; }
  void Consume(const std::vector<float>& block) override {
    last_ = block;
    framesRendered_ += block.size() / static_cast<std::size_t>(channels_);
  }
  const std::vector<float>& LastBlock() const { return last_; }  // interleaved
  std::uint64_t FramesRendered() const { return framesRendered_; }

 private:
  int rate_, channels_;
  std::vector<float> last_;
  std::uint64_t framesRendered_ = 0;
};

// The SDL audio device; its callback pulls mixed samples from the mixer.
class SdlOutput final : public AudioOutput {
 public:
  // Null (and `error` set) when SDL has no usable device.
  static std::unique_ptr<SdlOutput> Open(AudioMixer& mixer, std::string& error);
  ~SdlOutput() override;
  std::string_view Name() const override { return "sdl"; }
  int SampleRate() const override { return rate_; }
  int Channels() const override { return channels_; }
  bool PullsOnItsOwn() const override { return true; }

 private:
  SdlOutput() = default;
  static void Pull(void* self, std::uint8_t* stream, int len);
  AudioMixer* mixer_ = nullptr;
  std::uint32_t device_ = 0;
  int rate_ = 48000, channels_ = 2;
};

// Plays voices: a clip with a volume, started at a stamp of the unscaled clock.
// Playback follows the unscaled frame clock: a voice's position is now minus its start, so a
// clip of length L started at unscaled time t sounds until the first frame whose unscaled time
// is at least t + L, the same in every phase of a frame, under any time scale, with or without
// a device. In the LateUpdate phase (after the after-frame calls) the silent output renders the
// frame's block and finished voices are dropped.
class AudioMixer final : public FrameService {
 public:
  explicit AudioMixer(World& world);
  ~AudioMixer() override;
  AudioMixer(const AudioMixer&) = delete;
  AudioMixer& operator=(const AudioMixer&) = delete;

  void OnPhase(FramePhase phase, World& world) override;

  // Opens the SDL device; false (logged, output stays silent) when there is none.
  bool OpenDevice();
  void CloseDevice();
  bool HasDevice() const;
  const AudioOutput& Output() const { return *output_; }
  SilentOutput* Silent() const;  // null while a device is open

  void SetMasterVolume(float volume);
  float MasterVolume() const { return master_; }

  // --- voices, grouped by an id of the source that started them
  static std::uint64_t NewSourceId();
  // 0 when the clip is missing or empty.
  std::uint64_t StartVoice(std::uint64_t source, AudioClipPtr clip, float sourceVolume, float scale, bool loop);
  void StopVoice(std::uint64_t voice);
  void StopSource(std::uint64_t source);
  void SetSourceVolume(std::uint64_t source, float volume);
  void SetLoop(std::uint64_t voice, bool loop);
  bool IsSounding(std::uint64_t voice) const;
  bool IsSourceSounding(std::uint64_t source) const;
  double Position(std::uint64_t voice) const;  // seconds into the clip; 0 when not sounding
  std::size_t VoiceCount() const { return voices_.size(); }

  // Mixes `frames` frames of interleaved output into `out` (sum of voices times volume, clamped)
  // and moves each voice's render cursor on. Any thread; takes the render lock.
  void Render(float* out, std::size_t frames, int channels, int rate);

  static constexpr std::size_t kMaxVoices = 64;

 private:
  struct Voice {
    std::uint64_t id = 0, source = 0;
    AudioClipPtr clip;
    float sourceVolume = 1, scale = 1;
    bool loop = false;
    double start = 0;   // unscaled time at the start
    double cursor = 0;  // render position in clip frames
  };
  bool Sounding(const Voice& v) const;
  const Voice* Find(std::uint64_t id) const;
  void RenderSilentBlock();

  std::vector<Voice> voices_;  // main thread writes under the render lock
  std::unique_ptr<AudioOutput> output_;
  float master_ = 1;
  std::uint64_t nextVoice_ = 1;
  std::int64_t renderedFrames_ = 0;  // silent output: frames of the unscaled clock rendered so far
  std::vector<float> block_;
};

}  // namespace platform
