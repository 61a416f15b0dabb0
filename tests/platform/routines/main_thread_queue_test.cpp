/*
 * Tests the queue that carries work to the main thread: callbacks are posted for the next drain or
 * with a real-time delay, and run when Drain is called. The queue has no instance and is shared by
 * the whole program, so the fixture empties it around each test. A manual clock makes delays pass
 * just when a test advances it, and callbacks append to a list whose order is then compared.
 */
#include "platform/routines/MainThreadQueue.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/base/Failure.h"
#include "platform/base/Log.h"
#include "platform/base/Time.h"
#include "tests/support/LogCapture.h"

namespace platform {
namespace {

struct MainThreadQueueTest : ::testing::Test {
  void SetUp() override {
    MarkMainThread();  // as the frame loop does at start-up; otherwise the first thread to ask wins
    Time::UseManualSource();
    MainThreadQueue::Clear();
  }
  // The callbacks capture the fixture or test locals by reference, so none may stay queued once
  // the test is over.
  void TearDown() override { MainThreadQueue::Clear(); }
  std::vector<std::string> ran;
};

TEST_F(MainThreadQueueTest, WorkPostedDuringADrainWaitsForTheNextOne) {
  MainThreadQueue::Post([&] {
    ran.push_back("first");
    MainThreadQueue::Post([&] { ran.push_back("posted while draining"); });
  });
  MainThreadQueue::Post([&] { ran.push_back("second"); });
  EXPECT_TRUE(ran.empty()) << "nothing runs inside Post";
  MainThreadQueue::Drain();
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(MainThreadQueue::Pending(), 1u);
  MainThreadQueue::Drain();
  EXPECT_EQ(ran.back(), "posted while draining");
  EXPECT_EQ(MainThreadQueue::Pending(), 0u);
}

TEST_F(MainThreadQueueTest, TimersRunAtTheFirstDrainTheirRealTimeHasCome) {
  MainThreadQueue::PostAfterRealSeconds(0.5, [&] { ran.push_back("0.5"); });
  MainThreadQueue::PostAfterRealSeconds(0.25, [&] { ran.push_back("0.25"); });
  MainThreadQueue::PostAfterRealSeconds(0, [&] { ran.push_back("0"); });
  // Posted last but expected first: a drain runs plain posts before timers that are due.
  MainThreadQueue::Post([&] { ran.push_back("posted"); });
  Time::SetTimeScale(0);  // real time does not stop with the game clock

  const std::vector<std::vector<std::string>> afterEachQuarter = {
      {"posted", "0"}, {"posted", "0", "0.25"}, {"posted", "0", "0.25", "0.5"}};
  MainThreadQueue::Drain();
  EXPECT_EQ(ran, afterEachQuarter[0]);
  for (std::size_t i = 1; i < afterEachQuarter.size(); ++i) {
    // Steps of 0.25 s land exactly on the due times, so a timer runs when its time is reached, not
    // one drain later.
    Time::AdvanceManual(0.25);
    MainThreadQueue::Drain();
    EXPECT_EQ(ran, afterEachQuarter[i]) << "after " << i * 0.25 << " s";
  }
  EXPECT_EQ(MainThreadQueue::Pending(), 0u);
}

TEST_F(MainThreadQueueTest, AFailingItemIsLoggedAndTheDrainGoesOn) {
  testsupport::LogCapture log;
  MainThreadQueue::Post([] { throw InvalidOperation("posted work broke"); });
  MainThreadQueue::Post([&] { ran.push_back("after"); });
  MainThreadQueue::Drain();
  EXPECT_EQ(ran, std::vector<std::string>{"after"});
  EXPECT_EQ(log.Count(LogType::Exception, "platform::InvalidOperation: posted work broke"), 1);
}

TEST_F(MainThreadQueueTest, OtherThreadsPostForTheMainThread) {
  std::thread::id ranOn;
  // Joining first guarantees that the post has finished before Pending is read.
  std::thread([&] { MainThreadQueue::Post([&] { ranOn = std::this_thread::get_id(); }); }).join();
  EXPECT_EQ(MainThreadQueue::Pending(), 1u);
  MainThreadQueue::Drain();
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST_F(MainThreadQueueTest, ClearDropsEverything) {
  MainThreadQueue::Post([&] { ran.push_back("posted"); });
  MainThreadQueue::PostAfterRealSeconds(1, [&] { ran.push_back("timer"); });
  // Waiting timers count as pending along with plain posts.
  EXPECT_EQ(MainThreadQueue::Pending(), 2u);
  MainThreadQueue::Clear();
  // Moves past the 1 s timer, so it would run in this drain if Clear had missed it.
  Time::AdvanceManual(2);
  MainThreadQueue::Drain();
  EXPECT_TRUE(ran.empty());
}

}  // namespace
}  // namespace platform
