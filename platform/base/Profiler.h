#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct ProfileSample {
  std::string name;
  double seconds;  // real (steady-clock) time spent inside the scope
};

// Named timing scopes with no behaviour of their own. Off by default; while off a scope costs
// one branch, with no clock read and no allocation.
class Profiler {
 public:
  static void SetEnabled(bool on) { enabled_.store(on, std::memory_order_relaxed); }
  static bool Enabled() { return enabled_.load(std::memory_order_relaxed); }
  // Samples recorded since the last call, oldest first. Any thread may record.
  static std::vector<ProfileSample> TakeSamples();

  // Once full, the oldest sample is dropped for each new one.
  static constexpr std::size_t kMaxSamples = 4096;

 private:
  friend class ProfileScope;
  static void Record(std::string_view name, double seconds) noexcept;
  static inline std::atomic<bool> enabled_{false};
};

// Times its own lifetime under `name`: ProfileScope s("AddressablesHandler.InitializeCatalog").
// The name is copied only when the sample is recorded.
class ProfileScope {
 public:
  explicit ProfileScope(std::string_view name) noexcept : name_(name) {
    if (Profiler::Enabled()) {
      start_ = std::chrono::steady_clock::now();
      started_ = true;
    }
  }
  ~ProfileScope() {
    if (!started_) return;
    Profiler::Record(name_, std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count());
  }
  ProfileScope(const ProfileScope&) = delete;
  ProfileScope& operator=(const ProfileScope&) = delete;

 private:
  std::string_view name_;
  std::chrono::steady_clock::time_point start_{};
  bool started_ = false;  // the profiler was on at entry; a scope is recorded whole or not at all
};

}  // namespace platform
