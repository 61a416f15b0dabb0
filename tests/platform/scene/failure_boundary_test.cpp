#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "platform/anim/Tweens.h"
#include "platform/base/Event.h"
#include "platform/base/Failure.h"
#include "platform/content/ContentSystem.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/routines/MainThreadQueue.h"
#include "platform/routines/Routine.h"
#include "platform/scene/World.h"
#include "tests/support/LogCapture.h"
#include "tests/support/WorldFixture.h"

using namespace platform;

namespace {

// The failure every case raises; its own trace is taken where it is made.
std::exception_ptr& Thrown() {
  static std::exception_ptr failure;
  return failure;
}
[[noreturn]] void Raise() { std::rethrow_exception(Thrown()); }
// Raises on its first call only, so a case that would fail every frame logs once.
std::function<void()> RaiseOnce() {
  return [raised = false]() mutable {
    if (raised) return;
    raised = true;
    Raise();
  };
}

// Fails in whichever notification the case asks for.
class Failing : public Component {
  QV_COMPONENT(Failing)
 public:
  std::function<void()> onUpdate;
  void OnUpdate() override {
    if (onUpdate) onUpdate();
  }
  void OnTriggerEnter(Collider&) override { Raise(); }
};

class FailureBoundaryTest : public testsupport::WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    Thrown() = std::make_exception_ptr(InvalidOperation("the counter broke"));
    host = &world->CreateObject("host").AddComponent<Failing>();
  }
  void TearDown() override {
    Thrown() = nullptr;
    WorldFixture::TearDown();
  }

  // A trigger zone that fails when a body enters it, and a body inside it.
  void FailingTrigger() {
    SceneObject& zone = world->CreateObject("zone");
    zone.AddComponent<BoxCollider>().SetTrigger(true);
    zone.AddComponent<Failing>();
    SceneObject& ball = world->CreateObject("ball");
    ball.AddComponent<SphereCollider>();
    ball.AddComponent<RigidBody>().SetUseGravity(false);
  }

  Failing* host = nullptr;
};

// Every place where a failure stops logs it one way: exception level, the failure's full text
// and its own trace, so the host sees where it was made whichever boundary caught it.
TEST_F(FailureBoundaryTest, EveryBoundaryLogsTheFailureInOneForm) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
  };
  const Case cases[] = {
      {"component notification", [this] { host->onUpdate = RaiseOnce(); }},
      {"scene operation callback",
       [this] {
         world->UnloadSceneAsync(world->CreateScene("level")).OnDone([] { Raise(); });
       }},
      {"routine body",
       [this] {
         host->StartRoutine([]() -> Routine {
           co_await WaitForNextFrame();
           Raise();
         }());
       }},
      {"routine wait condition",
       [this] {
         host->StartRoutine([]() -> Routine {
           WaitUntil never([]() -> bool { Raise(); });
           co_await never;
         }());
       }},
      {"tween callback",
       [this] { Tweens::MoveY(host->Object(), 1, 0.01f).OnComplete([] { Raise(); }); }},
      {"physics notification", [this] { FailingTrigger(); }},
      {"content operation callback",
       [this] {
         world->Service<ContentSystem>().LoadResourceLocationsAsync("nothing").OnCompleted([] { Raise(); });
       }},
      {"posted job", [] { MainThreadQueue::Post([] { Raise(); }); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ResetWorld();
    host = &world->CreateObject("host").AddComponent<Failing>();
    testsupport::LogCapture logs;
    c.arrange();
    Steps(3);
    ASSERT_EQ(logs.lines.size(), 1u);
    EXPECT_EQ(logs.lines[0].type, LogType::Exception);
    EXPECT_EQ(logs.lines[0].text, FailureFullText(Thrown()));
    EXPECT_FALSE(logs.lines[0].trace.empty());
    EXPECT_EQ(logs.lines[0].trace, FailureTrace(Thrown()));
  }
}

TEST_F(FailureBoundaryTest, RunGuardedStopsTheFailureAndSaysSo) {
  testsupport::LogCapture logs;
  int after = 0;
  EXPECT_FALSE(RunGuarded([] { Raise(); }));
  EXPECT_TRUE(RunGuarded([&] { ++after; }));
  EXPECT_EQ(after, 1);
  ASSERT_EQ(logs.lines.size(), 1u);
  EXPECT_EQ(logs.lines[0].text, FailureFullText(Thrown()));

  // A raise that logs its listener's failure reports it the same way.
  Event<int> changed;
  Subscription listening = changed.Subscribe([](int) { Raise(); });
  EXPECT_FALSE(changed.RaiseLogged(1));
  ASSERT_EQ(logs.lines.size(), 2u);
  EXPECT_EQ(logs.lines[1].trace, FailureTrace(Thrown()));
}

TEST_F(FailureBoundaryTest, AFailingUpdateSpoilsOnlyItsOwnCall) {
  auto& other = world->CreateObject("other").AddComponent<Failing>();
  int otherUpdates = 0;
  other.onUpdate = [&] { ++otherUpdates; };
  host->onUpdate = [] { Raise(); };
  testsupport::LogCapture logs;
  Steps(2);
  EXPECT_EQ(otherUpdates, 2);
  EXPECT_EQ(logs.Count(LogType::Exception, "the counter broke"), 2);
}

}  // namespace
