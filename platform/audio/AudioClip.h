#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

// Decoded sound: interleaved float samples in [-1, 1]. Shared by whoever plays or caches it.
// Destroy() frees the samples at once and makes every holder read the clip as missing;
// playing a missing clip does nothing.
class AudioClip {
 public:
  AudioClip(std::string name, int channels, int frequency, std::vector<float> samples);

  static std::shared_ptr<AudioClip> Create(std::string name, int channels, int frequency, std::vector<float> samples) {
    return std::make_shared<AudioClip>(std::move(name), channels, frequency, std::move(samples));
  }

  const std::string& Name() const { return name_; }
  int Channels() const { return channels_; }
  int Frequency() const { return frequency_; }
  std::size_t Frames() const { return frames_; }
  // Seconds: frames / frequency. Known without playing; 0 once destroyed.
  double Length() const { return frequency_ > 0 ? static_cast<double>(frames_) / frequency_ : 0.0; }
  const std::vector<float>& Samples() const { return samples_; }

  bool Valid() const { return valid_; }
  void Destroy();

 private:
  friend class AudioMixer;

  std::string name_;
  int channels_ = 1;
  int frequency_ = 0;
  std::size_t frames_ = 0;       // main thread
  std::vector<float> samples_;   // read by an output thread under AudioRenderMutex()
  bool valid_ = true;
};

using AudioClipPtr = std::shared_ptr<AudioClip>;

// True when the clip is there and not destroyed.
inline bool IsPlayable(const AudioClipPtr& clip) { return clip && clip->Valid() && clip->Frames() > 0; }

namespace detail {
// Held while samples are mixed on an output thread and while a clip frees its samples.
std::mutex& AudioRenderMutex();
}  // namespace detail

}  // namespace platform
