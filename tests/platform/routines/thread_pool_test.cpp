#include "platform/routines/ThreadPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/Log.h"
#include "platform/base/Time.h"
#include "platform/routines/MainThreadQueue.h"
#include "tests/support/LogCapture.h"

namespace platform {
namespace {

struct ThreadPoolTest : ::testing::Test {
  void SetUp() override {
    MarkMainThread();  // as the frame loop does at start-up; otherwise the first thread to ask wins
    Time::UseManualSource();
    MainThreadQueue::Clear();
  }
  void TearDown() override { MainThreadQueue::Clear(); }

  // Waits (without draining) until a worker has handed something to the main thread. The cap
  // only turns a broken pool into a failure instead of a hang.
  static bool WaitForPosted(std::size_t count) {
    for (int i = 0; i < 20000 && MainThreadQueue::Pending() < count; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return MainThreadQueue::Pending() >= count;
  }
};

// Awaits a pool task and records the value and whether it resumed on the main thread.
Task<> Collect(Task<std::string> task, std::vector<std::string>& out) {
  try {
    std::string value = co_await task;
    out.push_back(value + (IsMainThread() ? " on main" : " off main"));
  } catch (const std::exception& e) {
    out.push_back(std::string("failed: ") + e.what() + (IsMainThread() ? " on main" : " off main"));
  }
}

TEST_F(ThreadPoolTest, ResultAndFailureArriveAtADrainOnTheMainThread) {
  std::promise<void> go;
  std::shared_future<void> started = go.get_future().share();
  std::vector<std::string> seen;

  Task<std::string> parsed = ThreadPool::Run([started, text = std::string("{\"level\":3}")] {
    started.wait();
    return "parsed " + text;
  });
  Task<std::string> broken = ThreadPool::Run([started]() -> std::string {
    started.wait();
    throw InvalidOperation("unreadable document");
  });
  Task<> a = Collect(parsed, seen);
  Task<> b = Collect(broken, seen);
  EXPECT_GE(ThreadPool::WorkerCount(), 1u);

  go.set_value();
  ASSERT_TRUE(WaitForPosted(2));
  EXPECT_FALSE(parsed.IsDone()) << "a worker never completes a task itself";
  EXPECT_FALSE(broken.IsDone());
  EXPECT_TRUE(seen.empty());

  MainThreadQueue::Drain();
  ASSERT_TRUE(parsed.IsSucceeded());
  EXPECT_TRUE(broken.IsFaulted());
  std::sort(seen.begin(), seen.end());  // the two workers may finish in either order
  EXPECT_EQ(seen, (std::vector<std::string>{"failed: unreadable document on main", "parsed {\"level\":3} on main"}));
}

TEST_F(ThreadPoolTest, ManyJobsAllComplete) {
  std::vector<Task<int>> jobs;
  for (int i = 0; i < 64; ++i) jobs.push_back(ThreadPool::Run([i] { return i * i; }));
  ThreadPool::Run([] {}).OnCompleted([] {});  // a void job whose handle is dropped
  Task<std::vector<int>> all = WhenAll(jobs);
  ASSERT_TRUE(WaitForPosted(65));
  MainThreadQueue::Drain();
  ASSERT_TRUE(all.IsSucceeded());
  for (int i = 0; i < 64; ++i) EXPECT_EQ(all.Result()[static_cast<std::size_t>(i)], i * i);
}

TEST_F(ThreadPoolTest, SourceCompletedOnAnotherThreadResumesAtTheNextDrain) {
  TaskCompletionSource<int> source;
  std::vector<std::string> seen;
  auto awaiter = [](Task<int> t, std::vector<std::string>& out) -> Task<> {
    int v = co_await t;
    out.push_back(std::to_string(v) + (IsMainThread() ? " on main" : " off main"));
  };
  Task<> waiting = awaiter(source.GetTask(), seen);
  bool accepted = false, again = true;
  std::thread([&] {
    accepted = source.TrySetResult(5);
    again = source.TrySetResult(6);
  }).join();
  EXPECT_TRUE(accepted);
  EXPECT_FALSE(again) << "the first result is claimed at once";
  EXPECT_FALSE(source.GetTask().IsDone());
  MainThreadQueue::Drain();
  EXPECT_EQ(seen, std::vector<std::string>{"5 on main"});
}

}  // namespace
}  // namespace platform
