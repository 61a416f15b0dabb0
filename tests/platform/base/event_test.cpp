/*
 * Pins down how Event behaves when its listeners change it during a raise. Three provides
 * listeners a, b and c that log their letter with the raised value, and a hook in each lets a test
 * release, clear or add listeners mid-raise. A raise walks the list as it stood at its start,
 * except that a listener with a dead guard is skipped at once. The remaining tests cover
 * exceptions, ownership through tokens, and tokens or raises that outlast the event.
 */
#include "platform/base/Event.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/LogCapture.h"

namespace platform {
namespace {

// Three listeners that record their name; a hook lets a test act from inside one of them.
struct Three {
  Event<int> event;
  std::vector<std::string> calls;
  Subscription subs[3];
  LifeToken guards[3] = {MakeLifeToken(), MakeLifeToken(), MakeLifeToken()};
  std::function<void()> during[3];

  // The callbacks capture this, so the struct must not be moved or copied once they are
  // subscribed. Hooks are looked up at call time and may be set or cleared later.
  void SubscribeAll() {
    for (int i = 0; i < 3; ++i)
      subs[i] = event.Subscribe(
          [this, i](int v) {
            // Listener 1 called with 2 logs "b2".
            calls.push_back(std::string(1, static_cast<char>('a' + i)) + std::to_string(v));
            if (during[i]) during[i]();
          },
          guards[i]);
  }
};

struct EventFixture : ::testing::Test, Three {};

TEST_F(EventFixture, ListenersRunInSubscriptionOrder) {
  SubscribeAll();
  event.Raise(1);
  EXPECT_EQ(calls, (std::vector<std::string>{"a1", "b1", "c1"}));
  EXPECT_EQ(event.ListenerCount(), 3u);
}

TEST(EventTest, RaiseCallsTheListAsItWasAtItsStart) {
  struct Case {
    const char* name;
    std::function<void(Three&)> actInB;
    std::vector<std::string> expected;  // two raises
  };
  // Compare the second and fourth cases: a listener released by b still gets the first raise, but
  // one whose guard b has killed does not.
  const Case cases[] = {
      {"b removes itself", [](Three& f) { f.subs[1].Release(); }, {"a1", "b1", "c1", "a2", "c2"}},
      {"b removes a later one", [](Three& f) { f.subs[2].Release(); }, {"a1", "b1", "c1", "a2", "b2"}},
      {"b removes an earlier one", [](Three& f) { f.subs[0] = {}; }, {"a1", "b1", "c1", "b2", "c2"}},
      {"b kills c's guard", [](Three& f) { f.guards[2]->alive = false; }, {"a1", "b1", "a2", "b2"}},
      {"b clears the event", [](Three& f) { f.event.Clear(); }, {"a1", "b1", "c1"}},
      {"b adds a listener",
       [](Three& f) {
         // Without Detach the returned token would die at the end of the statement and take the
         // new listener with it.
         f.event.Subscribe([&f](int v) { f.calls.push_back("d" + std::to_string(v)); }).Detach();
       },
       {"a1", "b1", "c1", "a2", "b2", "c2", "d2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Three f;
    f.SubscribeAll();
    // Makes b act in the first raise only: there the log holds two entries when the hook runs, in
    // the second at least four.
    f.during[1] = [&] {
      if (f.calls.size() < 3) c.actInB(f);
    };
    f.event.Raise(1);
    f.event.Raise(2);
    EXPECT_EQ(f.calls, c.expected);
  }
}

TEST_F(EventFixture, ThrowingListenerStopsTheRaiseAndReachesTheRaiser) {
  SubscribeAll();
  during[1] = [] { throw InvalidOperation("listener broke"); };
  EXPECT_THROW(event.Raise(1), InvalidOperation);
  EXPECT_EQ(calls, (std::vector<std::string>{"a1", "b1"}));

  testsupport::LogCapture log;
  calls.clear();
  // RaiseLogged also stops at the throwing listener, but logs the exception and returns false
  // instead of passing it on.
  EXPECT_FALSE(event.RaiseLogged(2));
  EXPECT_EQ(calls, (std::vector<std::string>{"a2", "b2"}));
  ASSERT_EQ(log.Count(LogType::Exception, "platform::InvalidOperation: listener broke"), 1);

  during[1] = nullptr;
  EXPECT_TRUE(event.RaiseLogged(3));
  EXPECT_EQ(log.lines.size(), 1u);
}

TEST_F(EventFixture, SubscriptionTokensOwnTheirListener) {
  SubscribeAll();
  subs[0].Detach();                                   // stays for the event's life
  { Subscription moved = std::move(subs[1]); }        // destroyed: unsubscribed
  subs[2] = event.Subscribe([&](int) { calls.push_back("c'"); });  // replaced: exactly one
  subs[2].Release();
  subs[2].Release();                                  // already gone: nothing happens
  event.Raise(1);
  EXPECT_EQ(calls, (std::vector<std::string>{"a1"}));
  // A detached token no longer counts as subscribed, although its listener has just run.
  EXPECT_FALSE(subs[0].IsSubscribed());
}

TEST(EventTest, SubscriptionSetReleasesAllAndTokensOutliveTheEvent) {
  auto event = std::make_unique<Event<>>();
  int calls = 0;
  SubscriptionSet set;
  set += event->Subscribe([&] { ++calls; });
  set += event->Subscribe([&] { ++calls; });
  Subscription loose = event->Subscribe([&] { ++calls; });
  event->Raise();
  set.Clear();
  event->Raise();
  // Three calls from the first raise, then one from the loose token after the set was cleared.
  EXPECT_EQ(calls, 4);
  EXPECT_EQ(event->ListenerCount(), 1u);

  set += event->Subscribe([&] { ++calls; });
  event.reset();
  loose.Release();  // the event is gone: no crash
  set.Clear();
}

TEST(EventTest, ListenerMayDestroyTheEventItIsRaisedFrom) {
  auto event = std::make_optional<Event<std::string>>();
  std::vector<std::string> seen;
  event->Subscribe([&](std::string s) {
          seen.push_back(s);
          event.reset();
        }).Detach();
  event->Subscribe([&](std::string s) { seen.push_back(s + "!"); }).Detach();
  // The first listener destroys the event, yet the second must still run with its argument intact,
  // so neither the list nor the value may live in the event alone.
  event->Raise("go");
  EXPECT_EQ(seen, (std::vector<std::string>{"go", "go!"}));
}

}  // namespace
}  // namespace platform
