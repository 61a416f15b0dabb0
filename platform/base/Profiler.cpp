/*
 * Keeps timing samples in one process-wide queue behind a mutex: scopes that end on any thread
 * append to it, and a reader drains it whole.
 */
#include "platform/base/Profiler.h"

#include <deque>
#include <mutex>

namespace platform {
namespace {

struct SampleBuffer {
  std::mutex mutex;
  std::deque<ProfileSample> samples;
};

SampleBuffer& Buffer() {
  static SampleBuffer b;
  return b;
}

}  // namespace

void Profiler::Record(std::string_view name, double seconds) noexcept {
  try {
    auto& b = Buffer();
    std::lock_guard lock(b.mutex);
    if (b.samples.size() >= kMaxSamples) b.samples.pop_front();
    b.samples.push_back(ProfileSample{std::string(name), seconds});
  } catch (...) {
    // Out of memory while profiling: the sample is lost, the caller goes on.
  }
}

std::vector<ProfileSample> Profiler::TakeSamples() {
  auto& b = Buffer();
  std::lock_guard lock(b.mutex);
  // Moves the name strings out instead of copying them; the queue still holds the moved-from
  // entries until clear().
  std::vector<ProfileSample> out(std::make_move_iterator(b.samples.begin()), std::make_move_iterator(b.samples.end()));
  b.samples.clear();
  return out;
}

}  // namespace platform
