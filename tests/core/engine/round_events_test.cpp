/*
 * Raises the round events through their triggers and checks what listeners receive and what
 * reaches the log. One table pairs triggers with a way to subscribe to the matching event, so the
 * normal and the throwing case run over the same entries. The remaining tests raise single events
 * to check argument values, listeners whose owner is destroyed, and changes to the listener list
 * during a raise. The events are static and outlive each test, so a subscription has to be given
 * up before the things its callback captures are gone.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/engine/RoundEvents.h"
#include "platform/base/Event.h"
#include "platform/scene/Component.h"
#include "tests/support/LogCapture.h"
#include "tests/support/WorldFixture.h"

namespace {

using Quorvel::Config::RoundData;
using Quorvel::Engine::RoundEvents;
using Quorvel::Engine::RoundResult;
using platform::LogType;

class RoundEventsTest : public testsupport::WorldFixture {
 protected:
  void TearDown() override {
    // TearDown runs after the test body has returned, so the locals captured by these callbacks
    // are already dead; the listeners go first, before the world is taken down.
    subs.Clear();
    WorldFixture::TearDown();
  }
  platform::SubscriptionSet subs;
  // Captures from the start of the fixture, so a test that expects an exact number of lines clears
  // it right before the trigger.
  testsupport::LogCapture log;
};

// Every Trigger, the event it raises and the line it logs when all listeners return.
struct TriggerCase {
  // Also part of the expected error text, so it has to match the name the trigger logs, not just
  // label the trace.
  const char* eventName;
  std::function<void()> trigger;
  // Takes a callback without arguments, which lets events with different argument records share
  // one table.
  std::function<platform::Subscription(std::function<void()>)> subscribe;
  const char* line;
};

std::vector<TriggerCase> AllTriggers(const std::shared_ptr<RoundData>& round) {
  // The inner lambda refers to the static event itself, so it stays valid after this helper has
  // returned; the event's argument is dropped.
  auto on = [](auto& event) {
    return [&event](std::function<void()> fn) { return event.Subscribe([fn](const auto&) { fn(); }); };
  };
  // Indices are logged as passed, with no shift to counting from one: round 2 gives "Round 2
  // started".
  return {
      {"OnRoundInit", [] { RoundEvents::TriggerRoundInit(4); }, on(RoundEvents::OnRoundInit),
       "RoundEvents: Round system initialized with 4 rounds"},
      {"OnRoundStart", [round] { RoundEvents::TriggerRoundStart(2, round); }, on(RoundEvents::OnRoundStart),
       "RoundEvents: Round 2 started"},
      {"OnRoundComplete", [round] { RoundEvents::TriggerRoundComplete(1, RoundResult::Incorrect, round); },
       on(RoundEvents::OnRoundComplete), "RoundEvents: Round 1 completed with result: Incorrect"},
      {"OnAllRoundsComplete", [] { RoundEvents::TriggerAllRoundsComplete(3); }, on(RoundEvents::OnAllRoundsComplete),
       "RoundEvents: All 3 rounds completed"},
      {"OnCorrectAnswer", [round] { RoundEvents::TriggerCorrectAnswer(round); }, on(RoundEvents::OnCorrectAnswer),
       "RoundEvents: Correct answer given"},
      {"OnIncorrectAnswer", [round] { RoundEvents::TriggerIncorrectAnswer(round); },
       on(RoundEvents::OnIncorrectAnswer), "RoundEvents: Incorrect answer given"},
      {"OnNumberInputShown", [] { RoundEvents::TriggerNumberInputShown(); }, on(RoundEvents::OnNumberInputShown),
       "RoundEvents: Number input shown"},
      {"OnNumberInputHidden", [] { RoundEvents::TriggerNumberInputHidden(); }, on(RoundEvents::OnNumberInputHidden),
       "RoundEvents: Number input hidden"},
      {"OnCorrectDrop", [] { RoundEvents::TriggerCorrectDrop(); }, on(RoundEvents::OnCorrectDrop),
       "RoundEvents: Correct drop (character event)"},
      {"OnIncorrectDrop", [] { RoundEvents::TriggerIncorrectDrop(); }, on(RoundEvents::OnIncorrectDrop),
       "RoundEvents: Incorrect drop (character event)"},
  };
}

TEST_F(RoundEventsTest, EachTriggerCallsItsListenersInOrderThenLogsItsLine) {
  auto round = std::make_shared<RoundData>();
  for (auto& c : AllTriggers(round)) {
    SCOPED_TRACE(c.eventName);
    log.Clear();
    c.trigger();  // no listeners: only the line
    EXPECT_EQ(log.Texts(), std::vector<std::string>{c.line});

    // The list and both handles belong to one pass of the loop, so the next entry starts with its
    // own.
    std::vector<std::string> order;
    auto a = c.subscribe([&] { order.push_back("first"); });
    auto b = c.subscribe([&] { order.push_back("second"); });
    log.Clear();
    c.trigger();
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
    // Two listeners still give one line: it is logged per raise, not per listener.
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].text, c.line);
    EXPECT_EQ(log.lines[0].type, LogType::Log);
  }
}

TEST_F(RoundEventsTest, AThrowingListenerEndsTheRaiseAndIsLoggedInsteadOfTheLine) {
  auto round = std::make_shared<RoundData>();
  for (auto& c : AllTriggers(round)) {
    SCOPED_TRACE(c.eventName);
    std::vector<int> called;
    auto a = c.subscribe([&] { called.push_back(1); });
    auto b = c.subscribe([&] {
      // Recorded before the throw, so the list shows that the second listener was reached and the
      // third was not.
      called.push_back(2);
      throw std::runtime_error("listener broke");
    });
    auto d = c.subscribe([&] { called.push_back(3); });
    log.Clear();
    // The exception has to stay inside the trigger; the code that raises an event never sees it.
    EXPECT_NO_THROW(c.trigger());
    EXPECT_EQ(called, (std::vector<int>{1, 2}));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].type, LogType::Error);
    EXPECT_EQ(log.lines[0].text, std::string("RoundEvents: Error in ") + c.eventName + " event: listener broke");
  }
}

TEST_F(RoundEventsTest, ArgumentRecordsCarryTheTriggersValues) {
  auto round = std::make_shared<RoundData>();
  // Differs from the 3 passed to the trigger below, so the test tells the argument from the
  // record's own index.
  round->roundIndex = 5;
  int total = -1, index = -1;
  RoundResult result = RoundResult::InProgress;
  std::shared_ptr<RoundData> seen;
  subs += RoundEvents::OnRoundInit.Subscribe([&](const auto& e) { total = e.TotalRounds(); });
  subs += RoundEvents::OnRoundComplete.Subscribe([&](const auto& e) {
    index = e.RoundIndex();
    result = e.Result();
    seen = e.RoundData();
  });
  RoundEvents::TriggerRoundInit(7);
  RoundEvents::TriggerRoundComplete(3, RoundResult::Correct, round);
  EXPECT_EQ(total, 7);
  EXPECT_EQ(index, 3);
  EXPECT_EQ(result, RoundResult::Correct);
  EXPECT_EQ(seen, round);
  // A result without a name is logged as its number, and a null record is accepted.
  RoundEvents::TriggerRoundComplete(0, static_cast<RoundResult>(9), nullptr);
  EXPECT_TRUE(log.Contains("RoundEvents: Round 0 completed with result: 9"));
}

// A listener component that goes away the way scene objects do.
class Listener : public platform::Component {
  QV_COMPONENT(Listener)
 public:
  std::vector<std::string>* calls = nullptr;
  std::string name;
  platform::Transient<platform::Subscription> sub;  // a copy must not share the listener
  // Life() ties the subscription to this component, since the callback uses the raw this pointer.
  void Listen() {
    *sub = RoundEvents::OnRoundStart.Subscribe([this](const auto&) { calls->push_back(name); }, Life());
  }
};

TEST_F(RoundEventsTest, AListenerWhoseOwnerIsGoneIsSkippedEvenWithinTheRaise) {
  std::vector<std::string> calls;
  auto& victim = world->CreateObject("Victim").AddComponent<Listener>();
  victim.calls = &calls;
  victim.name = "victim";
  // The first listener destroys the second's owner during the raise.
  platform::Ref<Listener> victimRef(&victim);
  subs += RoundEvents::OnRoundStart.Subscribe([&, victimRef](const auto&) {
    calls.push_back("destroyer");
    // The reference is empty in the second raise, so the object is destroyed once.
    if (victimRef) world->Destroy(&victimRef->Object());
  });
  victim.Listen();
  auto& survivor = world->CreateObject("Survivor").AddComponent<Listener>();
  survivor.calls = &calls;
  survivor.name = "survivor";
  survivor.Listen();

  RoundEvents::TriggerRoundStart(0, nullptr);
  EXPECT_EQ(calls, (std::vector<std::string>{"destroyer", "survivor"}));
  Step();  // the object is freed at the end of the frame; its token goes with it
  calls.clear();
  RoundEvents::TriggerRoundStart(1, nullptr);
  EXPECT_EQ(calls, (std::vector<std::string>{"destroyer", "survivor"}));
  // The destroyer and the survivor remain; the victim's entry has left the list.
  EXPECT_EQ(RoundEvents::OnRoundStart.ListenerCount(), 2u);
}

TEST_F(RoundEventsTest, ListenersChangingTheListDuringARaiseDoNotDisturbIt) {
  std::vector<std::string> calls;
  platform::Subscription self, later, added;
  self = RoundEvents::OnCorrectDrop.Subscribe([&](const auto&) {
    calls.push_back("self");
    // The callback goes on using its captures after releasing itself, so the raise must keep the
    // callable alive until it returns.
    self.Release();
    added = RoundEvents::OnCorrectDrop.Subscribe([&](const auto&) { calls.push_back("added"); });
  });
  later = RoundEvents::OnCorrectDrop.Subscribe([&](const auto&) { calls.push_back("later"); });
  RoundEvents::TriggerCorrectDrop();
  // The listener added during the raise waits for the next one, where it runs after "later"
  // because it subscribed after it.
  EXPECT_EQ(calls, (std::vector<std::string>{"self", "later"}));
  calls.clear();
  RoundEvents::TriggerCorrectDrop();
  EXPECT_EQ(calls, (std::vector<std::string>{"later", "added"}));
}

}  // namespace
