#include "platform/routines/ThreadPool.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/base/Log.h"

namespace platform {
namespace {

// One parse at a time is the expected load; two workers keep a second job from queueing.
constexpr std::size_t kWorkers = 2;

class Pool {
 public:
  ~Pool() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    for (auto& t : workers_) t.join();
  }

  void Enqueue(std::unique_ptr<ThreadPool::Job> job) {
    {
      std::lock_guard lock(mutex_);
      jobs_.push_back(std::move(job));
      if (workers_.empty())
        for (std::size_t i = 0; i < kWorkers; ++i) workers_.emplace_back([this] { Work(); });
    }
    wake_.notify_one();
  }

  std::size_t WorkerCount() {
    std::lock_guard lock(mutex_);
    return workers_.size();
  }

 private:
  void Work() {
    for (;;) {
      std::unique_ptr<ThreadPool::Job> job;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        if (stopping_) return;  // jobs still queued at exit are dropped unrun
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      job->Run();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::unique_ptr<ThreadPool::Job>> jobs_;
  std::vector<std::thread> workers_;
  bool stopping_ = false;
};

Pool& P() {
  static Pool pool;  // joined at process exit
  return pool;
}

}  // namespace

void ThreadPool::Enqueue(std::unique_ptr<Job> job) {
  // Pins the main thread's identity before any worker could be the first to ask.
  (void)IsMainThread();
  P().Enqueue(std::move(job));
}

std::size_t ThreadPool::WorkerCount() { return P().WorkerCount(); }

}  // namespace platform
