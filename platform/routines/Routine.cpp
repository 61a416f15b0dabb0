/*
 * Suspends and resumes frame-stepped routines. A wait stores the frame to resume and its condition
 * in the chain's RoutineState, and control returns to whoever resumed the chain. Nested routines
 * share that one state, whose leaf moves down to a starting child and back to its parent at the
 * end.
 */
#include "platform/routines/Routine.h"

#include "platform/base/Time.h"

namespace platform {
namespace {

RoutineState& Arm(Routine::Handle h, RoutineWait wait) {
  RoutineState& s = *h.promise().state;
  s.leaf = h;
  s.wait = wait;
  s.issuedFrame = Time::FrameCount();
  return s;
}

}  // namespace

std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(
    std::coroutine_handle<promise_type> h) noexcept {
  auto& p = h.promise();
  if (p.parent) {
    // Nested routine ended: the parent resumes at once, in the same frame.
    p.state->leaf = p.parent;
    return p.parent;
  }
  // The root stays suspended here rather than freeing itself, so its stored error can still be
  // read before the frame is destroyed.
  p.state->finished = true;
  p.state->wait = RoutineWait::None;
  return std::noop_coroutine();
}

std::coroutine_handle<> Routine::NestedAwaiter::await_suspend(Handle parent) noexcept {
  // Must precede the child's first step, because its first wait writes through this pointer.
  child.promise().state = parent.promise().state;
  child.promise().parent = parent;
  parent.promise().state->leaf = child;
  return child;
}

void RoutineHandle::await_suspend(Routine::Handle h) const noexcept {
  Arm(h, RoutineWait::Other).other = state_;
}

void WaitForNextFrame::await_suspend(Routine::Handle h) const noexcept { Arm(h, RoutineWait::NextFrame); }

void WaitForSeconds::await_suspend(Routine::Handle h) const noexcept {
  Arm(h, RoutineWait::GameSeconds).until = Time::GameTime() + seconds;
}

void WaitForSecondsRealtime::await_suspend(Routine::Handle h) const noexcept {
  Arm(h, RoutineWait::RealSeconds).until = Time::RealtimeSinceStartup() + seconds;
}

void WaitUntil::await_suspend(Routine::Handle h) noexcept {
  Arm(h, RoutineWait::Until).predicate = std::move(predicate);
}

void WaitWhile::await_suspend(Routine::Handle h) noexcept {
  // Moving the predicate out means a wait object serves one await.
  Arm(h, RoutineWait::Until).predicate = [p = std::move(predicate)] { return !p(); };
}

}  // namespace platform
