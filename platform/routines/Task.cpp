/*
 * Completes tasks and carries cancellation to them. Finish fixes a task's status before running
 * its continuations, and OnMainThread brings completions from other threads to the main one. Delay
 * and Yield complete their sources from MainThreadQueue, so both end in a drain.
 */
#include "platform/routines/Task.h"

#include <algorithm>

#include "platform/base/Log.h"
#include "platform/routines/MainThreadQueue.h"

namespace platform {
namespace detail {

TaskStateBase::~TaskStateBase() {
  if (status == TaskStatus::Faulted && !observed) LogFailure(error);
}

void TaskStateBase::Finish(std::exception_ptr failure) {
  if (status != TaskStatus::Pending) return;
  error = std::move(failure);
  status = !error ? TaskStatus::Succeeded : IsCancellation(error) ? TaskStatus::Canceled : TaskStatus::Faulted;
  if (forgotten && status == TaskStatus::Faulted) LogFailure(error);
  // Detached first, so the loop is unaffected by what a continuation does to this task; one added
  // now sees the final status and runs at once.
  auto run = std::move(continuations);
  continuations.clear();
  // One failing callback must not leave the later awaiters waiting for ever.
  for (auto& fn : run) RunGuarded(fn);
}

void TaskStateBase::MarkForgotten() {
  // Also keeps the destructor from logging the same fault again.
  observed = true;
  if (forgotten) return;
  forgotten = true;
  if (status == TaskStatus::Faulted) LogFailure(error);
}

void OnMainThread(std::function<void()> fn) {
  if (IsMainThread())
    fn();
  else
    MainThreadQueue::Post(std::move(fn));
}

}  // namespace detail

void CancellationRegistration::Release() {
  if (auto s = state_.lock()) {
    std::lock_guard lock(s->mutex);
    // Finds nothing once Cancel has taken the list, and does not wait for a callback already
    // running.
    std::erase_if(s->callbacks, [this](const auto& c) { return c.first == id_; });
  }
  state_.reset();
  id_ = 0;
}

void CancellationToken::ThrowIfCancellationRequested() const {
  if (IsCancellationRequested()) throw OperationCanceled();
}

CancellationRegistration CancellationToken::Register(std::function<void()> fn) const {
  if (!state_ || !fn) return {};
  {
    std::lock_guard lock(state_->mutex);
    if (!state_->canceled.load()) {
      auto id = state_->nextId++;
      state_->callbacks.emplace_back(id, std::move(fn));
      return CancellationRegistration(state_, id);
    }
  }
  // Called after unlocking, since fn may use the same state and the mutex is not recursive.
  fn();
  return {};
}

void CancellationTokenSource::Cancel() {
  std::vector<std::pair<std::uint64_t, std::function<void()>>> run;
  {
    std::lock_guard lock(state_->mutex);
    if (state_->canceled.load()) return;
    // Set under the lock that Register takes, so a callback is either in the list taken here or
    // sees the flag and runs itself.
    state_->canceled = true;
    run.swap(state_->callbacks);
  }
  for (auto& [id, fn] : run) RunGuarded(fn);
}

Task<> WhenAll(std::vector<Task<>> tasks) {
  std::exception_ptr first;
  for (const auto& t : tasks) {
    try {
      // Awaiting in turn costs no extra time for tasks already under way: delays of 30 and 10 ms
      // end together after about 30.
      co_await t;
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  }
  if (first) std::rethrow_exception(first);
}

Task<> Delay(int milliseconds, CancellationToken token) {
  TaskCompletionSource<> source;
  // The registration goes with the timer, so a long-lived source does not collect callbacks.
  auto registration = std::make_shared<CancellationRegistration>(token.Register([source]() mutable {
    // Posted even on the main thread; otherwise an already cancelled token would complete the task
    // inside Delay.
    MainThreadQueue::Post([source]() mutable { source.TrySetCanceled(); });
  }));
  // 1500 becomes 1.5 seconds and -5 becomes 0. Whichever of timer and cancellation claims the
  // source first wins; the other's TrySet call returns false.
  MainThreadQueue::PostAfterRealSeconds(std::max(0, milliseconds) / 1000.0, [source, registration]() mutable {
    registration->Release();
    source.TrySetResult();
  });
  return source.GetTask();
}

Task<> Yield() {
  TaskCompletionSource<> source;
  MainThreadQueue::Post([source]() mutable { source.TrySetResult(); });
  return source.GetTask();
}

}  // namespace platform
