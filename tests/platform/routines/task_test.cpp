/*
 * Checks tasks, completion sources, cancellation and the functions that combine tasks. A coroutine
 * runs at once to its first suspension; completing a source resumes its awaiters inside that call,
 * while Yield and Delay resume from the main-thread queue. Frame stands in for the frame loop by
 * advancing a manual clock and then draining that queue. Endings are observed through Record,
 * which writes one line to the trace, and failures nobody handled through the captured log.
 */
#include "platform/routines/Task.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/base/Time.h"
#include "platform/routines/MainThreadQueue.h"
#include "tests/support/LogCapture.h"

namespace platform {
namespace {

struct TaskTest : ::testing::Test {
  void SetUp() override {
    Time::UseManualSource();
    MainThreadQueue::Clear();
  }
  // The queue is shared by the whole program, so a timer left by one test would otherwise fire in
  // another test's frame.
  void TearDown() override { MainThreadQueue::Clear(); }

  // One frame: real time moves on, then the queue drains as the frame loop's first phase.
  static void Frame(double seconds = 0.25) {
    // The clock moves before the drain, so a delay that falls due in this frame also ends in it.
    Time::AdvanceManual(seconds);
    MainThreadQueue::Drain();
  }

  testsupport::LogCapture log;
  std::vector<std::string> trace;
};

// Awaits the task and records how it ended.
template <class T>
Task<> Record(Task<T> task, std::vector<std::string>& out, std::string name) {
  // Failures become trace lines here, so the recording task itself succeeds even when the awaited
  // one fails. The task and name are parameters by value and stay alive while suspended; the
  // output list is a reference and must outlive the task.
  try {
    // The branch is chosen at compile time because a void result cannot be passed to to_string.
    if constexpr (std::is_void_v<T>) {
      co_await task;
      out.push_back(name);
    } else {
      out.push_back(name + "=" + std::to_string(co_await task));
    }
  } catch (const std::exception& e) {
    out.push_back(name + " failed: " + e.what());
  }
}

Task<int> Throws(std::string message) {
  throw InvalidOperation(message);
  // Never reached, but its presence makes the function a coroutine: the exception is stored in the
  // returned task and does not reach the caller.
  co_return 0;
}

// The count is 1 when the call returns, 2 after one drain and 3 after the next.
Task<> YieldsTwice(int& steps) {
  ++steps;
  co_await Yield();
  ++steps;
  co_await Yield();
  ++steps;
}

TEST_F(TaskTest, WhenAnAwaitResumes) {
  struct Case {
    const char* name;
    std::function<Task<>()> start;
    int frames;  // 0: resumes inside the awaiting call
  };
  int steps = 0;
  // Frames are 250 ms. A 500 ms delay ends with the second; for 600 ms two frames give only 500,
  // so it takes the third at 750. Zero and negative delays still wait for one drain.
  const Case cases[] = {
      {"completed task", [] { return Task<>::Completed(); }, 0},
      {"coroutine that never suspends", [] { return WhenAll(std::vector<Task<>>{}); }, 0},
      {"yield", [] { return Yield(); }, 1},
      {"delay 0 ms", [] { return Delay(0); }, 1},
      {"delay -5 ms", [] { return Delay(-5); }, 1},
      {"delay 500 ms at 250 ms frames", [] { return Delay(500); }, 2},
      {"delay 600 ms at 250 ms frames", [] { return Delay(600); }, 3},
      {"nested coroutine yielding twice", [&] { return YieldsTwice(steps); }, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    trace.clear();
    Task<> awaiting = Record(c.start(), trace, "resumed");
    // Checking for an empty trace before each frame pins the exact frame of resumption, so
    // resuming early fails as well as resuming late.
    for (int frame = 1; frame <= c.frames; ++frame) {
      EXPECT_TRUE(trace.empty()) << "resumed before frame " << frame;
      Frame();
    }
    EXPECT_EQ(trace, std::vector<std::string>{"resumed"});
    EXPECT_TRUE(awaiting.IsSucceeded());
  }
  EXPECT_EQ(steps, 3);
}

TEST_F(TaskTest, CoroutineRunsEagerlyToItsFirstSuspension) {
  int steps = 0;
  Task<> t = YieldsTwice(steps);
  EXPECT_EQ(steps, 1);
  EXPECT_FALSE(t.IsDone());
  Frame();
  EXPECT_EQ(steps, 2);
  Frame();
  EXPECT_TRUE(t.IsSucceeded());
}

TEST_F(TaskTest, CompletingASourceResumesAwaitersInlineInAwaitOrder) {
  TaskCompletionSource<int> source;
  Task<> a = Record(source.GetTask(), trace, "a");
  Task<> b = Record(source.GetTask(), trace, "b");
  Task<> c = Record(source.GetTask(), trace, "c");
  // Runs the three awaiters before returning, so the trace is complete on the next line without a
  // frame.
  source.SetResult(7);
  EXPECT_EQ(trace, (std::vector<std::string>{"a=7", "b=7", "c=7"}));
  EXPECT_EQ(MainThreadQueue::Pending(), 0u);
  EXPECT_EQ(source.GetTask().Result(), 7);

  // Once a source has ended, the Try forms return false and SetResult throws; in both cases the
  // first result stays.
  EXPECT_FALSE(source.TrySetResult(8));
  EXPECT_FALSE(source.TrySetCanceled());
  EXPECT_THROW(source.SetResult(9), InvalidOperation);
  EXPECT_EQ(source.GetTask().Result(), 7);
}

TEST_F(TaskTest, EveryAwaiterGetsTheSameFailure) {
  TaskCompletionSource<bool> source;
  // Holds addresses, not messages, so the checks can show that the awaiters caught one and the
  // same exception object.
  const std::exception* seen[3] = {};
  auto catcher = [](Task<bool> t, const std::exception*& out) -> Task<> {
    try {
      co_await t;
    } catch (const std::exception& e) {
      out = &e;
    }
  };
  Task<> first = catcher(source.GetTask(), seen[0]);
  Task<> second = catcher(source.GetTask(), seen[1]);
  source.SetException(std::make_exception_ptr(InvalidOperation("join failed")));
  // Awaiting after the failure gives the same exception as having waited for it.
  Task<> late = catcher(source.GetTask(), seen[2]);

  ASSERT_NE(seen[0], nullptr);
  // The catch block is long over; the exception can still be read because the source's task holds
  // it.
  EXPECT_STREQ(seen[0]->what(), "join failed");
  EXPECT_EQ(seen[1], seen[0]);
  EXPECT_EQ(seen[2], seen[0]);
  EXPECT_TRUE(source.GetTask().IsFaulted());
  EXPECT_THROW(source.GetTask().Result(), InvalidOperation);
  EXPECT_TRUE(first.IsSucceeded()) << "the awaiter handled it";
}

TEST_F(TaskTest, ExceptionEscapingACoroutineFaultsItsTask) {
  Task<int> t = Throws("bad start document");
  EXPECT_TRUE(t.IsFaulted());
  EXPECT_FALSE(t.IsCanceled());
  EXPECT_EQ(FailureMessage(t.Error()), "bad start document");

  Task<> outer = Record(t, trace, "outer");
  EXPECT_EQ(trace, std::vector<std::string>{"outer failed: bad start document"});
}

TEST_F(TaskTest, AnUnobservedFailureIsLoggedOnceWhenTheLastHandleGoes) {
  struct Case {
    const char* name;
    std::function<void(Task<int>&)> use;
    // The first number is checked after one of the two handles is dropped, the second after both
    // are gone.
    int linesWhileACopyLives, lines;
  };
  // Awaiting, Result() and Error() count as observing a failure, so nothing is logged. Asking
  // whether the task faulted does not count. Forget logs a failure at once, while a copy is still
  // alive, and the last handle then adds no second line.
  const Case cases[] = {
      {"never looked at", [](Task<int>&) {}, 0, 1},
      {"only its state read", [](Task<int>& t) { EXPECT_TRUE(t.IsFaulted()); }, 0, 1},
      {"awaited", [](Task<int>& t) { Forget([](Task<int> u) -> Task<> { try { co_await u; } catch (...) {} }(t)); }, 0, 0},
      {"Result() read", [](Task<int>& t) { EXPECT_ANY_THROW(t.Result()); }, 0, 0},
      {"Error() read", [](Task<int>& t) { EXPECT_TRUE(t.Error()); }, 0, 0},
      {"forgotten", [](Task<int>& t) { Forget(t); }, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::LogCapture lines;
    {
      Task<int> t = Throws("nobody listened");
      Task<int> copy = t;
      c.use(t);
      // Dropping one handle is not enough to report the failure, since the copy could still be
      // used to observe it.
      t = {};
      EXPECT_EQ(lines.Count(LogType::Exception), c.linesWhileACopyLives);
    }
    EXPECT_EQ(lines.Count(LogType::Exception, "platform::InvalidOperation: nobody listened"), c.lines);
    EXPECT_EQ(lines.Count(LogType::Exception), c.lines);
  }
}

TEST_F(TaskTest, ForgetLogsAFailureWhenItHappens) {
  TaskCompletionSource<> source;
  Forget(source.GetTask());
  EXPECT_EQ(log.Count(LogType::Exception), 0);
  // The task was forgotten while still pending, so the line is written inside this call.
  source.SetException(std::make_exception_ptr(Failure("fire and forget broke")));
  EXPECT_EQ(log.Count(LogType::Exception, "platform::Failure: fire and forget broke"), 1);
  // Forgetting the task again and then dropping the source must not repeat the line.
  Forget(source.GetTask());
  source = {};
  EXPECT_EQ(log.Count(LogType::Exception), 1);
}

TEST_F(TaskTest, CancellationReadsAsCanceledAndIsNeverLogged) {
  CancellationTokenSource cts;
  // Yields before testing the token, so the cancellation below arrives while the coroutine is
  // suspended and takes effect when it resumes.
  auto body = [](CancellationToken token) -> Task<> {
    co_await Yield();
    token.ThrowIfCancellationRequested();
  };
  {
    Task<> t = body(cts.Token());
    Task<> forgotten = body(cts.Token());
    Forget(forgotten);
    cts.Cancel();
    Frame();
    EXPECT_TRUE(t.IsCanceled());
    EXPECT_FALSE(t.IsFaulted());
    EXPECT_TRUE(forgotten.IsCanceled());
    EXPECT_TRUE(IsCancellation(Task<int>::Canceled().Error()));
    Forget(Record(t, trace, "awaiter"));
    EXPECT_EQ(trace, std::vector<std::string>{"awaiter failed: The operation was canceled."});
  }
  // Checked after the scope has closed, because an unobserved failure is reported when its last
  // handle goes.
  EXPECT_EQ(log.Count(LogType::Exception), 0);
}

TEST_F(TaskTest, ATokenKeepsReadingItsOwnSource) {
  CancellationTokenSource slot;  // the global slot a flow replaces per activity
  CancellationToken old = slot.Token();
  // Replaces the source in the slot; the token taken earlier stays tied to the first source, so
  // the Cancel below does not reach it.
  slot = CancellationTokenSource();
  CancellationToken fresh = slot.Token();
  slot.Cancel();
  EXPECT_FALSE(old.IsCancellationRequested()) << "the old activity's source was not cancelled";
  EXPECT_TRUE(fresh.IsCancellationRequested());
  EXPECT_THROW(fresh.ThrowIfCancellationRequested(), OperationCanceled);
  EXPECT_NO_THROW(old.ThrowIfCancellationRequested());

  // A default-built token has no source, so it is not cancelled and cannot become so.
  CancellationToken none;
  EXPECT_FALSE(none.IsCancellationRequested());
  EXPECT_FALSE(none.CanBeCanceled());

  int calls = 0;
  auto kept = fresh.Register([&] { ++calls; });
  EXPECT_EQ(calls, 1) << "registering on a cancelled token runs at once";
}

TEST_F(TaskTest, CancelledDelayEndsAtTheNextDrain) {
  CancellationTokenSource cts;
  int registered = 0;
  auto registration = cts.Token().Register([&] { ++registered; });
  Task<> delay = Delay(5000, cts.Token());
  Task<> awaiting = Record(delay, trace, "after delay");
  // 0.25 s of the 5 s have passed, so the early end below can come only from the cancellation.
  Frame();
  cts.Cancel();
  // A second Cancel has no effect: the registered callback has still run once.
  cts.Cancel();
  EXPECT_EQ(registered, 1);
  EXPECT_FALSE(delay.IsDone()) << "not inside Cancel()";
  Frame();
  EXPECT_TRUE(delay.IsCanceled());
  EXPECT_EQ(trace, std::vector<std::string>{"after delay failed: The operation was canceled."});

  // A token that is cancelled beforehand does not end the delay inside the call either; it too
  // waits for a drain.
  Task<> already = Delay(10, cts.Token());
  EXPECT_FALSE(already.IsDone());
  Frame();
  EXPECT_TRUE(already.IsCanceled());
  Frame(10);  // lets the cancelled delays' timers run out
}

TEST_F(TaskTest, WhenAllWaitsForAllAndPassesTheFirstFailureInListOrder) {
  TaskCompletionSource<int> s[3];
  Task<std::vector<int>> all = WhenAll(std::vector{s[0].GetTask(), s[1].GetTask(), s[2].GetTask()});
  // The sources finish in the order 3, 1, 2, but the results come back in list order.
  s[2].SetResult(3);
  s[0].SetResult(1);
  EXPECT_FALSE(all.IsDone());
  s[1].SetResult(2);
  ASSERT_TRUE(all.IsSucceeded());
  EXPECT_EQ(all.Result(), (std::vector<int>{1, 2, 3}));

  TaskCompletionSource<int> late;
  // The two outer tasks have already failed, yet the combined task stays open until the middle one
  // ends, and then reports the failure that stands first in the list.
  Task<std::vector<int>> typedFailing = WhenAll(std::vector{Throws("first"), late.GetTask(), Throws("third")});
  EXPECT_FALSE(typedFailing.IsDone()) << "the failure waits for every task";
  late.SetResult(2);
  EXPECT_EQ(FailureMessage(typedFailing.Error()), "first");

  TaskCompletionSource<> v[3];
  Task<> failing = WhenAll(std::vector{v[0].GetTask(), v[1].GetTask(), v[2].GetTask()});
  // Fails before the second does, to show that list position and not time decides which failure is
  // passed on.
  v[2].SetException(std::make_exception_ptr(Failure("third")));
  v[1].SetException(std::make_exception_ptr(Failure("second")));
  EXPECT_FALSE(failing.IsDone()) << "the failure waits for every task";
  v[0].SetResult();
  ASSERT_TRUE(failing.IsFaulted());
  EXPECT_EQ(FailureMessage(failing.Error()), "second");
  // Dropping the handles would log the third failure now if WhenAll had not observed it.
  for (auto& src : v) src = {};
  failing = {};
  EXPECT_EQ(log.Count(LogType::Exception), 0) << "WhenAll observed the failures it swallowed";
}

TEST_F(TaskTest, WhenAnyGivesTheIndexOfTheFirstToEnd) {
  struct Case {
    const char* name;
    // before runs ahead of the WhenAny call and after follows it; an empty function means there is
    // nothing to do at that point.
    std::function<void(TaskCompletionSource<int>&, TaskCompletionSource<>&)> before, after;
    int index;
  };
  // A cancelled task counts as ended. When both are done beforehand the lower position wins, so
  // the last case gives 0 although b finished first.
  const Case cases[] = {
      {"first ends first", {}, [](auto& a, auto& b) { a.SetResult(1); b.SetResult(); }, 0},
      {"second ends first", {}, [](auto& a, auto& b) { b.SetResult(); a.SetResult(1); }, 1},
      {"second faults first", {}, [](auto& a, auto& b) { b.SetCanceled(); a.SetResult(1); }, 1},
      {"both already done", [](auto& a, auto& b) { b.SetResult(); a.SetResult(1); }, {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TaskCompletionSource<int> a;
    TaskCompletionSource<> b;
    if (c.before) c.before(a, b);
    Task<int> any = WhenAny(a.GetTask(), b.GetTask());
    // The combined task is done on return exactly in the case where both inputs had already ended.
    EXPECT_EQ(any.IsDone(), !c.after);
    if (c.after) c.after(a, b);
    EXPECT_EQ(any.Result(), c.index);
  }
}

TEST_F(TaskTest, WhenAnyWithADelayIsATimeout) {
  TaskCompletionSource<bool> work;
  // Index 1 is the delay, so that result means the time ran out before the work ended.
  Task<int> raced = WhenAny(work.GetTask(), Delay(5000));
  Time::SetTimeScale(0);  // a frozen game clock does not hold a real-time timeout
  // 4.5 s falls short of the 5 s limit, and the next 0.5 s reaches it exactly.
  Frame(4.5);
  EXPECT_FALSE(raced.IsDone());
  Frame(0.5);
  EXPECT_EQ(raced.Result(), 1);
  EXPECT_TRUE(work.TrySetResult(true)) << "the late result is still accepted";
}

TEST_F(TaskTest, EmptyTaskFailsWhenAwaited) {
  Task<int> empty;
  EXPECT_FALSE(empty.Valid());
  EXPECT_FALSE(empty.IsDone());
  EXPECT_THROW(empty.Result(), InvalidOperation);
  // The failure is raised inside the awaiting coroutine, so Record catches it and writes the line
  // without a frame having to pass.
  Forget(Record(empty, trace, "empty"));
  EXPECT_EQ(trace, std::vector<std::string>{"empty failed: Awaited an empty task"});
}

}  // namespace
}  // namespace platform
