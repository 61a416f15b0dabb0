/*
 * Cuts decoded samples to whole frames and releases them under the lock shared with mixing.
 */
#include "platform/audio/AudioClip.h"

#include <algorithm>

namespace platform {

namespace detail {
std::mutex& AudioRenderMutex() {
  static auto* m = new std::mutex;  // outlives any output thread at exit
  return *m;
}
}  // namespace detail

AudioClip::AudioClip(std::string name, int channels, int frequency, std::vector<float> samples)
    : name_(std::move(name)), channels_(std::max(channels, 1)), frequency_(std::max(frequency, 0)),
      samples_(std::move(samples)) {
  // Drops a trailing partial frame: 7 stereo samples become 6, or 3 frames. channels_ is at least
  // 1, so the division holds.
  samples_.resize(samples_.size() - samples_.size() % static_cast<std::size_t>(channels_));
  frames_ = samples_.size() / static_cast<std::size_t>(channels_);
}

void AudioClip::Destroy() {
  // Declared outside the locked block, so the buffer is freed after the lock is released.
  std::vector<float> gone;
  {
    std::lock_guard lock(detail::AudioRenderMutex());
    valid_ = false;
    frames_ = 0;
    gone.swap(samples_);
  }
}

}  // namespace platform
