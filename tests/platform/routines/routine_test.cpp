/*
 * Runs coroutine routines in a world frame by frame and checks when each wait ends, how nested
 * routines pass on control and failures, and what stops a routine. A routine is started on a Host
 * component, runs to its first wait inside StartRoutine, and continues as Step or Steps advances
 * the world. Routine bodies take their data as parameters, not captures: parameters live with the
 * coroutine frame, while a capture would be gone once a temporary lambda is destroyed. Reference
 * parameters still need a target that outlives the routine's use of it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/base/Time.h"
#include "platform/scene/World.h"
#include "tests/support/LogCapture.h"
#include "tests/support/WorldFixture.h"

using namespace platform;

namespace {

// Adds no behaviour; it exists so that routines have a component to belong to.
class Host : public Component {
  QV_COMPONENT(Host)
};

// Runs a callback when destroyed: shows that a stopped routine's frame is released.
struct Guard {
  std::function<void()> onExit;
  ~Guard() {
    // Calling an empty std::function throws, and a throw leaving a destructor would end the
    // program.
    if (onExit) onExit();
  }
};

class RoutineTest : public testsupport::WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    host = &world->CreateObject("host").AddComponent<Host>();
  }
  // Frame number (1-based) at which `done` first turns true, or 0 within the limit.
  int FramesUntil(const bool& done, int limit, double frame = kFrame) {
    for (int i = 1; i <= limit; ++i) {
      Step(frame);
      // done refers to the flag the routine sets, so it is read afresh after each step. A flag
      // that was already true on entry gives 1, not 0, which is why callers check it beforehand.
      if (done) return i;
    }
    return 0;
  }
  Host* host = nullptr;
};

TEST_F(RoutineTest, StartRunsToTheFirstWaitBeforeReturning) {
  int steps = 0;
  host->StartRoutine([](int& n) -> Routine {
    ++n;
    co_await WaitForNextFrame();
    ++n;
  }(steps));
  EXPECT_EQ(steps, 1);
  Step();
  EXPECT_EQ(steps, 2);
}

struct WaitCase {
  const char* name;
  std::function<Routine(bool&)> make;
  double timeScale;
  int expectedFrame;  // 0: never within the limit
};

TEST_F(RoutineTest, WaitsEndInTheFrameTheirRuleGives) {
  // Frames are 1/64 s; 0.5 s is frame 32.
  const std::vector<WaitCase> cases = {
      {"next frame", [](bool& d) -> Routine { co_await WaitForNextFrame(); d = true; }, 1, 1},
      {"0.5 game seconds", [](bool& d) -> Routine { co_await WaitForSeconds(0.5); d = true; }, 1, 32},
      {"0 seconds still waits a frame", [](bool& d) -> Routine { co_await WaitForSeconds(0); d = true; }, 1, 1},
      {"negative seconds wait a frame", [](bool& d) -> Routine { co_await WaitForSeconds(-1); d = true; }, 1, 1},
      {"game seconds frozen at scale 0", [](bool& d) -> Routine { co_await WaitForSeconds(0.5); d = true; }, 0, 0},
      {"real seconds run at scale 0", [](bool& d) -> Routine { co_await WaitForSecondsRealtime(0.5); d = true; }, 0,
       32},
      {"half speed doubles a game wait", [](bool& d) -> Routine { co_await WaitForSeconds(0.25); d = true; }, 0.5,
       32},
      {"condition already true costs a frame",
       [](bool& d) -> Routine { co_await WaitUntil([] { return true; }); d = true; }, 1, 1},
      {"condition tested every frame",
       [](bool& d) -> Routine { co_await WaitUntil([] { return Time::FrameCount() >= 5; }); d = true; }, 1, 5},
      {"wait while", [](bool& d) -> Routine { co_await WaitWhile([] { return Time::FrameCount() < 3; }); d = true; },
       1, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases that test the frame count expect frames 5 and 3, so each case has to start
    // counting from a new world, with a new host in it.
    ResetWorld();
    host = &world->CreateObject("host").AddComponent<Host>();
    Time::SetTimeScale(c.timeScale);
    bool done = false;
    host->StartRoutine(c.make(done));
    EXPECT_FALSE(done);
    // 80 frames are 1.25 s, well past the longest expected wait, so 0 means the wait is not going
    // to end. At scale 0.5, 0.25 game seconds take 0.5 real seconds, which is frame 32.
    EXPECT_EQ(FramesUntil(done, 80), c.expectedFrame);
  }
}

// The named form of a wait whose predicate holds a shared capture (see WaitUntil).
TEST_F(RoutineTest, ANamedWaitKeepsItsCapturesAlive) {
  auto flag = std::make_shared<int>(0);
  bool done = false;
  host->StartRoutine([](std::shared_ptr<int> f, bool& d) -> Routine {
    // The named wait is a local of the coroutine, so it and its captured pointer stay alive while
    // the routine is suspended.
    WaitUntil set([f] { return *f > 0; });
    co_await set;
    d = true;
  }(flag, done));
  Steps(3);
  EXPECT_FALSE(done);
  *flag = 1;
  Step();
  EXPECT_TRUE(done);
  EXPECT_EQ(flag.use_count(), 1);  // the routine's copies are gone with it
}

TEST_F(RoutineTest, NestedRoutinesCostNoFrameOfTheirOwn) {
  std::vector<std::string> log;
  auto inner = [](std::vector<std::string>& l, bool waits) -> Routine {
    l.push_back("inner");
    if (waits) co_await WaitForSeconds(0.0625);
    l.push_back("inner end@" + std::to_string(Time::FrameCount()));
  };
  // The callable is passed by value and so kept in the parent's frame, ready for the second call
  // after the first has finished.
  host->StartRoutine([](std::vector<std::string>& l, auto inner) -> Routine {
    co_await inner(l, false);  // no waits: parent goes on inside the same step
    l.push_back("after instant@" + std::to_string(Time::FrameCount()));
    co_await inner(l, true);
    l.push_back("parent@" + std::to_string(Time::FrameCount()));
  }(log, inner));
  // No step has run yet, hence frame 0: the instant child, the parent's next line and the start of
  // the waiting child all happen inside StartRoutine.
  EXPECT_EQ(log, (std::vector<std::string>{"inner", "inner end@0", "after instant@0", "inner"}));
  Steps(4);
  // 0.0625 s is 4 frames of 1/64 s. The child ends in frame 4 and the parent continues in that
  // same frame.
  EXPECT_EQ(log.back(), "parent@4");
  EXPECT_EQ(log[log.size() - 2], "inner end@4");
}

TEST_F(RoutineTest, AFailureInANestedRoutineReachesItsParent) {
  std::string caught;
  host->StartRoutine([](std::string& out) -> Routine {
    try {
      co_await []() -> Routine {
        // Waiting first makes the throw happen during a later Step, so the failure must travel
        // through the parent's suspended co_await and not through StartRoutine.
        co_await WaitForNextFrame();
        throw std::runtime_error("boom");
      }();
    } catch (const std::exception& e) {
      out = e.what();
    }
  }(caught));
  Step();
  EXPECT_EQ(caught, "boom");
}

TEST_F(RoutineTest, AFailingRoutineEndsAndIsLoggedOnceWhileOthersGoOn) {
  testsupport::LogCapture logs;
  int other = 0;
  host->StartRoutine([]() -> Routine {
    co_await WaitForNextFrame();
    throw std::runtime_error("routine failed");
  }());
  host->StartRoutine([](int& n) -> Routine {
    for (;;) {
      co_await WaitForNextFrame();
      ++n;
    }
  }(other));
  // The failure comes in the first of these frames, yet the second routine counts all three.
  Steps(3);
  EXPECT_EQ(logs.Count(LogType::Exception), 1);
  EXPECT_TRUE(logs.Contains("routine failed"));
  EXPECT_EQ(other, 3);
}

struct OwnerCase {
  const char* name;
  std::function<void(World&, Host&)> act;
  bool keepsRunning;
};

TEST_F(RoutineTest, RoutinesEndWithTheirOwner) {
  const std::vector<OwnerCase> cases = {
      {"component destroyed", [](World& w, Host& h) { w.Destroy(&h); }, false},
      {"object destroyed", [](World& w, Host& h) { w.Destroy(&h.Object()); }, false},
      {"object deactivated", [](World&, Host& h) { h.Object().SetActive(false); }, false},
      {"parent deactivated", [](World&, Host& h) { h.Object().Parent()->SetActive(false); }, false},
      {"component disabled only", [](World&, Host& h) { h.SetEnabled(false); }, true},
      {"StopAllRoutines", [](World&, Host& h) { h.StopAllRoutines(); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ResetWorld();
    // The host needs a parent of its own for the case that deactivates the parent.
    auto& parent = world->CreateObject("parent");
    auto& h = parent.CreateChild("host").AddComponent<Host>();
    int ticks = 0;
    bool released = false;
    h.StartRoutine([](int& n, bool& rel) -> Routine {
      // Lives in the coroutine frame, so its destructor sets the flag at the moment that frame is
      // destroyed.
      Guard g{[&rel] { rel = true; }};
      for (;;) {
        co_await WaitForNextFrame();
        ++n;
      }
    }(ticks, released));
    Step();
    c.act(*world, h);
    EXPECT_EQ(released, !c.keepsRunning);  // the frame's locals go at once
    Steps(3);
    // One tick comes from the Step before the action; a routine that keeps running adds three
    // more, giving 4.
    EXPECT_EQ(ticks, c.keepsRunning ? 4 : 1);
    world.reset();  // ends a still-running routine while its locals are in scope
  }
}

TEST_F(RoutineTest, StopEndsOneRoutineAndAWaitOnItEnds) {
  int a = 0, b = 0;
  auto forever = [](int& n) -> Routine {
    for (;;) {
      co_await WaitForNextFrame();
      ++n;
    }
  };
  auto ha = host->StartRoutine(forever(a));
  host->StartRoutine(forever(b));
  bool waited = false;
  host->StartRoutine([](RoutineHandle h, bool& w) -> Routine {
    co_await h;
    w = true;
  }(ha, waited));
  Step();
  // Both counters stand at 1 here. The two steps that follow take b to 3 and leave a alone, and
  // the routine waiting on the handle resumes because the stopped one no longer runs.
  host->StopRoutine(ha);
  EXPECT_FALSE(ha.IsRunning());
  Steps(2);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 3);
  EXPECT_TRUE(waited);
}

TEST_F(RoutineTest, ARoutineMayStopItselfAndItsOwner) {
  int after = 0;
  // Passed by reference because the handle has no value until StartRoutine returns. The routine
  // may read it only after its first wait, when the assignment has been made.
  RoutineHandle self;
  self = host->StartRoutine([](RoutineHandle& me, Host& h, int& n) -> Routine {
    co_await WaitForNextFrame();
    h.StopRoutine(me);
    ++n;  // runs on to the next wait, then ends
    co_await WaitForNextFrame();
    ++n;
  }(self, *host, after));
  Steps(3);
  EXPECT_EQ(after, 1);
  EXPECT_FALSE(self.IsRunning());

  int ticks = 0;
  host->StartRoutine([](World& w, Host& h, int& n) -> Routine {
    co_await WaitForNextFrame();
    // Destroying the owner from inside the routine must leave the running frame intact up to its
    // next wait: the first increment happens, the second does not.
    w.Destroy(&h.Object());
    ++n;
    co_await WaitForNextFrame();
    ++n;
  }(*world, *host, ticks));
  Steps(3);
  EXPECT_EQ(ticks, 1);
}

TEST_F(RoutineTest, StartingOnAnInactiveObjectDoesNothingButWarn) {
  testsupport::LogCapture logs;
  host->Object().SetActive(false);
  bool ran = false;
  // Calling the lambda builds the routine without running its body, so ran stays false when the
  // start is refused. The handle that comes back is empty and tests as false.
  auto h = host->StartRoutine([](bool& r) -> Routine {
    r = true;
    co_return;
  }(ran));
  EXPECT_FALSE(ran);
  EXPECT_FALSE(h);
  EXPECT_EQ(logs.Count(LogType::Warning), 1);
}

}  // namespace
