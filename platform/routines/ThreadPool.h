#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "platform/routines/MainThreadQueue.h"
#include "platform/routines/Task.h"

namespace platform {

// A few worker threads for pure functions (a parse, a computation). The function must keep no
// shared mutable state and must not log or touch the scene; its result or failure is handed
// back through the main-thread queue, so the task completes on the main thread at a drain.
class ThreadPool {
 public:
  template <class F>
  static auto Run(F fn) -> Task<std::remove_cvref_t<std::invoke_result_t<F&>>> {
    using R = std::remove_cvref_t<std::invoke_result_t<F&>>;
    TaskCompletionSource<R> source;
    auto task = source.GetTask();
    Enqueue(std::make_unique<JobOf<F, R>>(std::move(fn), std::move(source)));
    return task;
  }

  // Workers started so far (they start with the first job).
  static std::size_t WorkerCount();

  struct Job {
    virtual ~Job() = default;
    virtual void Run() = 0;
  };

 private:
  template <class F, class R>
  struct JobOf final : Job {
    JobOf(F f, TaskCompletionSource<R> s) : fn(std::move(f)), source(std::move(s)) {}
    void Run() override {
      std::exception_ptr failure;
      auto value = std::make_shared<std::optional<detail::ValueArg<R>>>();
      try {
        if constexpr (std::is_void_v<R>) {
          fn();
          value->emplace();
        } else {
          value->emplace(fn());
        }
      } catch (...) {
        failure = std::current_exception();
      }
      // The source moves into the posted call, so the last handle on the state is always
      // dropped on the main thread.
      MainThreadQueue::Post([s = std::move(source), value, failure]() mutable {
        if (failure) {
          s.TrySetException(failure);
        } else if constexpr (std::is_void_v<R>) {
          s.TrySetResult();
        } else {
          s.TrySetResult(std::move(**value));
        }
      });
    }
    F fn;
    TaskCompletionSource<R> source;
  };

  static void Enqueue(std::unique_ptr<Job> job);
};

}  // namespace platform
