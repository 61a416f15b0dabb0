#pragma once

#include <atomic>
#include <concepts>
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/base/Failure.h"

namespace platform {

// Main-thread tasks. A Task coroutine starts at once and runs to its first suspension inside
// the call. Continuations run on the main thread:
//  - awaiting a finished task continues at once;
//  - a task finished on the main thread resumes its awaiters inline, in await order;
//  - a task finished on another thread resumes them at the next MainThreadQueue drain.
// An OperationCanceled failure makes a task read as cancelled rather than faulted.
// A fault nobody observed (co_await, Result(), Error()) is logged once when the last handle
// goes; cancellations are never logged.

template <class T = void>
class Task;
template <class T = void>
class TaskCompletionSource;

namespace detail {

enum class TaskStatus : std::uint8_t { Pending, Succeeded, Faulted, Canceled };

// Shared state of one task. Main thread only, except `claimed`, which lets another thread
// decide the outcome at once and hand the completion itself to the main thread.
class TaskStateBase {
 public:
  TaskStateBase() = default;
  TaskStateBase(const TaskStateBase&) = delete;
  TaskStateBase& operator=(const TaskStateBase&) = delete;
  ~TaskStateBase();

  bool Claim() { return !claimed.exchange(true); }
  // Sets the outcome and resumes every continuation in order. The caller keeps the state alive.
  void Finish(std::exception_ptr failure);
  void MarkForgotten();
  void RethrowIfFailed() const {
    if (error) std::rethrow_exception(error);
  }

  TaskStatus status = TaskStatus::Pending;
  std::exception_ptr error;
  bool observed = false;   // someone awaited or read the outcome: no late log line
  bool forgotten = false;  // fire-and-forget: a fault is logged when it happens
  std::atomic<bool> claimed{false};
  std::vector<std::function<void()>> continuations;
};

template <class T>
struct TaskState : TaskStateBase {
  std::optional<T> value;
};
template <>
struct TaskState<void> : TaskStateBase {};

// Runs fn now on the main thread; from any other thread, posts it to the main-thread queue.
void OnMainThread(std::function<void()> fn);

struct NoValue {};
template <class T>
using ValueArg = std::conditional_t<std::is_void_v<T>, NoValue, T>;

// Marks the coroutine types that may await a task. A frame-stepped routine polls a task
// instead, so its resumption stays in the routine phase.
struct TaskPromiseBase {};

template <class T>
struct TaskPromiseCommon : TaskPromiseBase {
  std::shared_ptr<TaskState<T>> state = std::make_shared<TaskState<T>>();

  Task<T> get_return_object();
  std::suspend_never initial_suspend() noexcept { return {}; }
  struct FinalAwaiter {
    bool await_ready() noexcept { return false; }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) noexcept {
      auto s = std::move(h.promise().state);
      h.destroy();  // the frame is gone before any continuation runs
      s->claimed = true;
      s->Finish(s->error);
    }
    void await_resume() noexcept {}
  };
  FinalAwaiter final_suspend() noexcept { return {}; }
  void unhandled_exception() noexcept { state->error = std::current_exception(); }
};

template <class T>
struct TaskPromise : TaskPromiseCommon<T> {
  void return_value(T v) { this->state->value.emplace(std::move(v)); }
};
template <>
struct TaskPromise<void> : TaskPromiseCommon<void> {
  void return_void() noexcept {}
};

template <class T>
T ValueOf(TaskState<T>& s) {
  s.RethrowIfFailed();
  if constexpr (!std::is_void_v<T>) return *s.value;
}

}  // namespace detail

// Copyable handle to one task's shared state. An empty (default) task never completes, and
// awaiting it or reading its result fails at once.
template <class T>
class [[nodiscard]] Task {
  using State = detail::TaskState<T>;
  using Status = detail::TaskStatus;

 public:
  using promise_type = detail::TaskPromise<T>;

  Task() = default;
  explicit Task(std::shared_ptr<State> state) : state_(std::move(state)) {}

  bool Valid() const { return state_ != nullptr; }
  bool IsDone() const { return state_ && state_->status != Status::Pending; }
  bool IsSucceeded() const { return state_ && state_->status == Status::Succeeded; }
  bool IsFaulted() const { return state_ && state_->status == Status::Faulted; }
  bool IsCanceled() const { return state_ && state_->status == Status::Canceled; }

  // The value, or the failure thrown; throws InvalidOperation while the task is not done.
  T Result() const {
    if (!state_) throw InvalidOperation("Result of an empty task");
    state_->observed = true;
    if (state_->status == Status::Pending) throw InvalidOperation("Result of a task that has not finished");
    return detail::ValueOf(*state_);
  }
  // The fault or cancellation; null while pending or after success.
  std::exception_ptr Error() const {
    if (!state_) return nullptr;
    state_->observed = true;
    return state_->error;
  }
  // Runs fn when the task ends (now if it has); does not count as observing the outcome.
  void OnCompleted(std::function<void()> fn) const {
    if (!state_ || !fn) return;
    if (state_->status != Status::Pending)
      fn();
    else
      state_->continuations.push_back(std::move(fn));
  }

  static Task FromResult(detail::ValueArg<T> value)
    requires(!std::is_void_v<T>)
  {
    auto s = std::make_shared<State>();
    s->value.emplace(std::move(value));
    return Done(std::move(s), nullptr);
  }
  static Task Completed()
    requires std::is_void_v<T>
  {
    return Done(std::make_shared<State>(), nullptr);
  }
  static Task FromException(std::exception_ptr failure) {
    if (!failure) failure = std::make_exception_ptr(InvalidOperation("Task faulted with no failure"));
    return Done(std::make_shared<State>(), std::move(failure));
  }
  static Task Canceled() { return FromException(std::make_exception_ptr(OperationCanceled())); }

  struct Awaiter {
    std::shared_ptr<State> s;
    bool await_ready() const noexcept {
      if (!s) return true;
      s->observed = true;
      return s->status != Status::Pending;
    }
    template <class P>
      requires std::derived_from<P, detail::TaskPromiseBase>
    void await_suspend(std::coroutine_handle<P> h) const {
      s->continuations.push_back([h] { h.resume(); });
    }
    T await_resume() const {
      if (!s) throw InvalidOperation("Awaited an empty task");
      return detail::ValueOf(*s);
    }
  };
  Awaiter operator co_await() const noexcept { return Awaiter{state_}; }

 private:
  template <class U>
  friend void Forget(Task<U> task);

  static Task Done(std::shared_ptr<State> s, std::exception_ptr failure) {
    s->claimed = true;
    s->Finish(std::move(failure));
    return Task(std::move(s));
  }

  std::shared_ptr<State> state_;
};

template <class T>
Task<T> detail::TaskPromiseCommon<T>::get_return_object() {
  return Task<T>(state);
}

// Fire-and-forget: a fault is logged at exception level when it happens, and never again.
template <class T>
void Forget(Task<T> task) {
  if (task.state_) task.state_->MarkForgotten();
}

// The producer side of a task. Copyable handle; completing it from another thread resumes the
// awaiters at the next main-thread drain. The Set... calls throw InvalidOperation when the task
// is already done; the TrySet... calls return false instead.
template <class T>
class TaskCompletionSource {
  using State = detail::TaskState<T>;

 public:
  TaskCompletionSource() : state_(std::make_shared<State>()) {}

  Task<T> GetTask() const { return Task<T>(state_); }

  bool TrySetResult(detail::ValueArg<T> value)
    requires(!std::is_void_v<T>)
  {
    if (!state_ || !state_->Claim()) return false;
    detail::OnMainThread([s = state_, v = std::make_shared<T>(std::move(value))] {
      s->value.emplace(std::move(*v));
      s->Finish(nullptr);
    });
    return true;
  }
  bool TrySetResult()
    requires std::is_void_v<T>
  {
    if (!state_ || !state_->Claim()) return false;
    detail::OnMainThread([s = state_] { s->Finish(nullptr); });
    return true;
  }
  bool TrySetException(std::exception_ptr failure) {
    if (!state_ || !state_->Claim()) return false;
    if (!failure) failure = std::make_exception_ptr(InvalidOperation("Task faulted with no failure"));
    detail::OnMainThread([s = state_, failure] { s->Finish(failure); });
    return true;
  }
  bool TrySetCanceled() { return TrySetException(std::make_exception_ptr(OperationCanceled())); }

  void SetResult(detail::ValueArg<T> value)
    requires(!std::is_void_v<T>)
  {
    if (!TrySetResult(std::move(value))) ThrowDone();
  }
  void SetResult()
    requires std::is_void_v<T>
  {
    if (!TrySetResult()) ThrowDone();
  }
  void SetException(std::exception_ptr failure) {
    if (!TrySetException(std::move(failure))) ThrowDone();
  }
  void SetCanceled() {
    if (!TrySetCanceled()) ThrowDone();
  }

 private:
  [[noreturn]] static void ThrowDone() { throw InvalidOperation("The task has already been completed"); }
  std::shared_ptr<State> state_;
};

// ---- Cancellation -------------------------------------------------------------------------

namespace detail {
struct CancelState {
  std::atomic<bool> canceled{false};
  std::mutex mutex;  // guards callbacks and nextId; Cancel and Register may come from any thread
  std::vector<std::pair<std::uint64_t, std::function<void()>>> callbacks;
  std::uint64_t nextId = 1;
};
}  // namespace detail

// Removes its callback from the token's source when released or destroyed.
class [[nodiscard]] CancellationRegistration {
 public:
  CancellationRegistration() = default;
  CancellationRegistration(std::weak_ptr<detail::CancelState> state, std::uint64_t id)
      : state_(std::move(state)), id_(id) {}
  CancellationRegistration(CancellationRegistration&& o) noexcept
      : state_(std::move(o.state_)), id_(std::exchange(o.id_, 0)) {}
  CancellationRegistration& operator=(CancellationRegistration&& o) noexcept {
    if (this != &o) {
      Release();
      state_ = std::move(o.state_);
      id_ = std::exchange(o.id_, 0);
    }
    return *this;
  }
  CancellationRegistration(const CancellationRegistration&) = delete;
  CancellationRegistration& operator=(const CancellationRegistration&) = delete;
  ~CancellationRegistration() { Release(); }
  void Release();

 private:
  std::weak_ptr<detail::CancelState> state_;
  std::uint64_t id_ = 0;
};

// A value that reads one source's state for good: replacing the source held somewhere does not
// change what an existing token reads. A default token never cancels.
class CancellationToken {
 public:
  CancellationToken() = default;
  bool IsCancellationRequested() const { return state_ && state_->canceled.load(); }
  bool CanBeCanceled() const { return state_ != nullptr; }
  // Throws OperationCanceled once cancellation has been requested.
  void ThrowIfCancellationRequested() const;
  // fn runs inside Cancel(), on the thread that cancels; at once if already cancelled.
  CancellationRegistration Register(std::function<void()> fn) const;

 private:
  friend class CancellationTokenSource;
  explicit CancellationToken(std::shared_ptr<detail::CancelState> s) : state_(std::move(s)) {}
  std::shared_ptr<detail::CancelState> state_;
};

// Copyable handle to one cancellation state.
class CancellationTokenSource {
 public:
  CancellationTokenSource() : state_(std::make_shared<detail::CancelState>()) {}
  // Idempotent; runs the registered callbacks once, in registration order.
  void Cancel();
  bool IsCancellationRequested() const { return state_->canceled.load(); }
  CancellationToken Token() const { return CancellationToken(state_); }

 private:
  std::shared_ptr<detail::CancelState> state_;
};

// ---- Combinators and waits ----------------------------------------------------------------

// Ends when every task has ended. The first failure in list order is passed on; the others
// count as observed.
template <class T>
Task<std::vector<T>> WhenAll(std::vector<Task<T>> tasks) {
  std::vector<T> results;
  results.reserve(tasks.size());
  std::exception_ptr first;
  for (const auto& t : tasks) {
    try {
      results.push_back(co_await t);
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  }
  if (first) std::rethrow_exception(first);
  co_return results;
}
Task<> WhenAll(std::vector<Task<>> tasks);

// Index (0 or 1) of the first task to end, however it ended; 0 when both have. The tasks'
// outcomes are left unobserved for their owners to read.
template <class A, class B>
Task<int> WhenAny(Task<A> a, Task<B> b) {
  TaskCompletionSource<int> source;
  a.OnCompleted([source]() mutable { source.TrySetResult(0); });
  b.OnCompleted([source]() mutable { source.TrySetResult(1); });
  return source.GetTask();
}

// Real-time delay. Never ends inside the call: it succeeds at the first drain at which the time
// has passed (the next drain for ms <= 0), or is cancelled at the first drain after the token is.
Task<> Delay(int milliseconds, CancellationToken token = {});
// Resumes the awaiter at the next drain.
Task<> Yield();

}  // namespace platform
