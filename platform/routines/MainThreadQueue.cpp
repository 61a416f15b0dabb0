#include "platform/routines/MainThreadQueue.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

#include "platform/base/Failure.h"
#include "platform/base/Log.h"
#include "platform/base/Time.h"

namespace platform {
namespace {

struct QueueState {
  std::mutex mutex;
  std::vector<std::function<void()>> posted;
  std::multimap<double, std::function<void()>> timers;  // by due time; ties keep posting order
  bool draining = false;                                 // main thread only
};

// Never destroyed: workers and late timers may still post while statics are torn down.
QueueState& S() {
  static auto* s = new QueueState;
  return *s;
}

}  // namespace

void MainThreadQueue::Post(std::function<void()> work) {
  if (!work) return;
  auto& s = S();
  std::lock_guard lock(s.mutex);
  s.posted.push_back(std::move(work));
}

void MainThreadQueue::PostAfterRealSeconds(double seconds, std::function<void()> work) {
  if (!work) return;
  double due = Time::RealtimeSinceStartup() + std::max(0.0, seconds);
  auto& s = S();
  std::lock_guard lock(s.mutex);
  s.timers.emplace(due, std::move(work));
}

void MainThreadQueue::Drain() {
  auto& s = S();
  if (!IsMainThread()) {
    Log::Error("MainThreadQueue::Drain called off the main thread");
    return;
  }
  if (s.draining) return;  // a drained item that drains again would break the one-drain-late rule
  s.draining = true;
  std::vector<std::function<void()>> batch;
  {
    std::lock_guard lock(s.mutex);
    batch.swap(s.posted);
    auto end = s.timers.upper_bound(Time::RealtimeSinceStartup());
    for (auto it = s.timers.begin(); it != end; ++it) batch.push_back(std::move(it->second));
    s.timers.erase(s.timers.begin(), end);
  }
  for (auto& w : batch) RunGuarded(w);
  s.draining = false;
}

std::size_t MainThreadQueue::Pending() {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  return s.posted.size() + s.timers.size();
}

void MainThreadQueue::Clear() {
  std::vector<std::function<void()>> dropped;
  std::multimap<double, std::function<void()>> droppedTimers;
  {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    dropped.swap(s.posted);
    droppedTimers.swap(s.timers);
  }
  // Destroyed outside the lock: a dropped item's captures may post again.
}

}  // namespace platform
