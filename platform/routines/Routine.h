#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

#include "platform/base/LifeFlag.h"

namespace platform {

class Component;
struct RoutineState;

// A frame-stepped coroutine owned by a component. Started with Component::StartRoutine, it runs
// at once up to its first wait; `co_await OtherRoutine()` runs a nested routine, and the parent
// resumes in the same frame the nested one ends.
class [[nodiscard]] Routine {
 public:
  struct promise_type {
    RoutineState* state = nullptr;                // the running chain this frame belongs to
    std::coroutine_handle<promise_type> parent;   // set while nested inside another routine
    std::exception_ptr error;

    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { error = std::current_exception(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      Destroy();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { Destroy(); }

  bool Valid() const { return static_cast<bool>(h_); }
  Handle Release() { return std::exchange(h_, {}); }

  // Nested run: the child starts now, inside the parent's await.
  struct NestedAwaiter {
    Handle child;
    bool await_ready() const noexcept { return !child || child.done(); }
    std::coroutine_handle<> await_suspend(Handle parent) noexcept;
    void await_resume() const {
      if (child && child.promise().error) std::rethrow_exception(child.promise().error);
    }
  };
  NestedAwaiter operator co_await() && noexcept { return NestedAwaiter{h_}; }

 private:
  void Destroy() {
    if (h_) {
      h_.destroy();
      h_ = {};
    }
  }
  Handle h_;
};

enum class RoutineWait : std::uint8_t { None, NextFrame, GameSeconds, RealSeconds, Until, Other };

// One started routine: its chain of nested frames and what it waits for.
struct RoutineState {
  std::uint64_t id = 0;
  Component* owner = nullptr;  // valid while ownerLife is alive
  Routine::Handle root;        // owned; destroyed when the routine ends or stops
  std::coroutine_handle<> leaf;  // innermost suspended frame, resumed next
  RoutineWait wait = RoutineWait::None;
  std::uint64_t issuedFrame = 0;  // a wait never ends in the frame it was issued
  double until = 0;
  std::function<bool()> predicate;
  std::weak_ptr<RoutineState> other;
  bool running = false;   // on the call stack right now: destruction is deferred
  bool finished = false;  // returned, failed or stopped
  bool stopRequested = false;
};

// Handle to a started routine; empty when the start did nothing.
class RoutineHandle {
 public:
  RoutineHandle() = default;
  explicit RoutineHandle(std::weak_ptr<RoutineState> s) : state_(std::move(s)) {}
  bool IsRunning() const {
    auto s = state_.lock();
    return s && !s->finished;
  }
  explicit operator bool() const { return !state_.expired(); }
  std::shared_ptr<RoutineState> Lock() const { return state_.lock(); }

  // `co_await handle` inside another routine waits until this one has ended (tested each frame).
  bool await_ready() const noexcept { return !IsRunning(); }
  void await_suspend(Routine::Handle h) const noexcept;
  void await_resume() const noexcept {}

 private:
  std::weak_ptr<RoutineState> state_;
};

// Waits. Each ends no earlier than the next frame's routine phase.
struct WaitForNextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept;
  void await_resume() const noexcept {}
};

// Scaled game seconds; ends in the first frame whose game time reaches start + seconds.
struct WaitForSeconds {
  double seconds;
  explicit WaitForSeconds(double s) : seconds(s) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept;
  void await_resume() const noexcept {}
};

// Real seconds; keeps running while the time scale is 0.
struct WaitForSecondsRealtime {
  double seconds;
  explicit WaitForSecondsRealtime(double s) : seconds(s) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept;
  void await_resume() const noexcept {}
};

// Tested once per frame from the next frame on, even when it already holds.
// g++ 12 mis-destroys a lambda with captures written inline in a co_await expression
// (`co_await WaitUntil([ref] {...})` frees the capture too early). Name the wait first:
//   WaitUntil ready([ref] { return ...; });
//   co_await ready;
// Lambdas without captures are safe inline.
struct WaitUntil {
  std::function<bool()> predicate;
  explicit WaitUntil(std::function<bool()> p) : predicate(std::move(p)) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) noexcept;
  void await_resume() const noexcept {}
};

struct WaitWhile {
  std::function<bool()> predicate;
  explicit WaitWhile(std::function<bool()> p) : predicate(std::move(p)) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) noexcept;
  void await_resume() const noexcept {}
};

}  // namespace platform
