/*
 * Drives an Animator step by step through controllers written as JSON and checks its current
 * state, how far that state has run and which events reached the components beside it. A helper
 * parses the JSON and puts an event receiver and an Animator on a new object; stepping the world
 * then advances them. Received events go into one global list, emptied before each fixture test,
 * while warnings and exceptions are read from a log capture. Events name their methods as strings,
 * so the receiver's methods are registered before a frame runs. Step lengths such as 0.25 s are
 * exact in binary, so a step can land precisely on an event or exit time.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/anim/AnimComponents.h"
#include "platform/anim/Animator.h"
#include "platform/anim/StateMachine.h"
#include "platform/scene/ComponentRegistry.h"
#include "tests/support/LogCapture.h"
#include "tests/support/WorldFixture.h"

using namespace platform;
using nlohmann::json;

namespace {

// Shared by every EventSink, so the order of entries is the order of calls across all receivers,
// not just within one.
std::vector<std::string> g_calls;

// Receives animation events and notes them as "label:Method".
class EventSink : public Component {
  QV_COMPONENT(EventSink)
 public:
  // Read at the moment of each call, so a test can rename a sink after creating it and tell two
  // sinks on one object apart.
  std::string label = "sink";
  void Start() { g_calls.push_back(label + ":Start"); }
  void Half() { g_calls.push_back(label + ":Half"); }
  void End() { g_calls.push_back(label + ":End"); }
  // Notes the call before throwing, so the list still shows that the receiver was reached.
  void Boom() {
    g_calls.push_back(label + ":Boom");
    throw std::runtime_error("event failed");
  }
  // Changes state from inside an event, while the animator is still working through the events of
  // the old state. The sink's object must also hold an Animator, and its controller needs a state
  // "Other".
  void Leave() {
    g_calls.push_back(label + ":Leave");
    GetComponent<Animator>()->Play("Other");
  }
};

// Matches the whole entry including the label, so "sink:End" does not count "second:End". Each
// comparison adds 0 or 1.
int CountOf(const std::string& call) {
  int n = 0;
  for (auto& c : g_calls) n += c == call;
  return n;
}

// Turns JSON into a controller that can be shared. A parse error fails the test with its text but
// does not stop it; the caller then gets a null pointer.
std::shared_ptr<const AnimatorController> Controller(const json& j) {
  std::string error;
  auto c = AnimatorController::FromJson(j, error);
  EXPECT_TRUE(c.has_value()) << error;
  return c ? std::make_shared<const AnimatorController>(std::move(*c)) : nullptr;
}

// Idle (looping, 1 s) <-> Wave (0.5 s, back to Idle at its end) on the trigger "go".
const json kMascot = json::parse(R"({
  "name": "Mascot",
  "parameters": [{"name": "go", "type": "Trigger"}, {"name": "count", "type": "Int"},
                 {"name": "happy", "type": "Bool"}, {"name": "mood", "type": "Float"}],
  "defaultState": "Idle",
  "states": [
    {"name": "Idle", "length": 1, "loop": true, "events": [{"time": 0, "method": "Start"}, {"time": 0.5, "method": "Half"}]},
    {"name": "Wave", "length": 0.5, "events": [{"time": 1, "method": "End"}]},
    {"name": "Other", "length": 2}
  ],
  "transitions": [
    {"from": "Idle", "to": "Wave", "conditions": [{"parameter": "go"}]},
    {"from": "Wave", "to": "Idle", "exitTime": 1}
  ]
})");

// Gives each test a world, a registered receiver type and a log capture. The capture is a member,
// so it exists before SetUp runs and also sees what is logged there.
class StateMachineTest : public testsupport::WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    // The list is global and outlives the fixture. Without this, counts would include calls made
    // by an earlier test in the same process.
    g_calls.clear();
    RegisterAnimComponents();
    // An event finds its method through these strings. The name "Nobody", used in a later test, is
    // left out on purpose so that no receiver answers to it.
    ComponentRegistry::Instance()
        .Register<EventSink>("EventSink")
        .Method("Start", &EventSink::Start)
        .Method("Half", &EventSink::Half)
        .Method("End", &EventSink::End)
        .Method("Boom", &EventSink::Boom)
        .Method("Leave", &EventSink::Leave);
  }

  // Adds a new object on every call, so several animators can live in one world, and each step
  // then advances them all. The sink is added before the animator and keeps the label "sink"
  // unless a test changes it.
  Animator& Make(const json& controller) {
    SceneObject& o = world->CreateObject("Animated");
    o.AddComponent<EventSink>();
    return o.AddComponent<Animator>(Controller(controller));
  }

  testsupport::LogCapture log;
};

TEST_F(StateMachineTest, FollowsATriggerAndReportsStateAndNormalisedTime) {
  Animator& a = Make(kMascot);
  EXPECT_TRUE(a.HasController());
  EXPECT_EQ(a.CurrentStateName(0), "Idle");
  EXPECT_FLOAT_EQ(a.CurrentNormalizedTime(0), 0.0f);

  // Idle lasts 1 s, so 0.25 s is also 0.25 in normalised time.
  Step(0.25);
  EXPECT_TRUE(a.IsInState(0, "Idle"));
  EXPECT_FLOAT_EQ(a.CurrentNormalizedTime(0), 0.25f);

  a.SetTrigger("go");
  Step(0.25);  // Idle advances, then the transition enters Wave at 0
  EXPECT_EQ(a.CurrentStateName(0), "Wave");
  EXPECT_FLOAT_EQ(a.CurrentNormalizedTime(0), 0.0f);
  EXPECT_FALSE(a.IsTriggerSet("go")) << "the transition consumes its trigger";

  // Wave has no transition on "go": the trigger waits and takes effect back in Idle.
  a.SetTrigger("go");
  // Wave lasts only 0.5 s, so the same 0.25 s step covers half of it.
  Step(0.25);
  EXPECT_FLOAT_EQ(a.CurrentNormalizedTime(0), 0.5f);
  EXPECT_TRUE(a.IsTriggerSet("go"));
  Step(0.25);  // Wave reaches its exit time 1
  EXPECT_EQ(a.CurrentStateName(0), "Idle");
  EXPECT_EQ(CountOf("sink:End"), 1);
  EXPECT_EQ(CountOf("sink:Start"), 2) << "Idle's event at 0 fires on entering it again";
  // The trigger set during Wave has been pending since then. Idle was entered at the end of the
  // previous step, and this is the first step in which its own transition is tested.
  Step(0.25);
  EXPECT_EQ(a.CurrentStateName(0), "Wave");

  // A looping state's normalised time keeps growing past 1.
  a.Play("Idle");
  // Nine steps of 0.25 s make 2.25 passes of the 1 s state. The last "go" was consumed on the way
  // to Wave, so nothing leads out of Idle meanwhile.
  Steps(9, 0.25);
  EXPECT_FLOAT_EQ(a.CurrentNormalizedTime(0), 2.25f);
}

// One row of the condition table: a parameter "p" of the given type, one condition on it, and
// whether the transition should happen.
struct ConditionCase {
  const char* name;
  const char* type;       // parameter type
  const char* condition;  // condition JSON
  // Runs after the animator is made and before its first step. An empty function leaves the
  // parameter at its default, which the rows expect to be 0 for Int and false for Bool.
  std::function<void(Animator&)> set;
  bool taken;
};

// Builds a fresh controller for each row, with states A and B and a single transition guarded by
// the row's condition. After one step the state name tells whether the condition held.
TEST_F(StateMachineTest, IntBoolAndFloatConditionsDecideTheTransition) {
  const ConditionCase cases[] = {
      {"int equals, met", "Int", R"({"parameter": "p", "mode": "Equals", "value": 3})", [](Animator& a) { a.SetInteger("p", 3); }, true},
      {"int equals, not met", "Int", R"({"parameter": "p", "value": 3})", [](Animator& a) { a.SetInteger("p", 2); }, false},
      {"int not equals, met", "Int", R"({"parameter": "p", "mode": "NotEquals", "value": 0})", [](Animator& a) { a.SetInteger("p", 1); }, true},
      {"int not equals, default", "Int", R"({"parameter": "p", "mode": "NotEquals", "value": 0})", [](Animator&) {}, false},
      {"int greater, equal value", "Int", R"({"parameter": "p", "mode": "Greater", "value": 2})", [](Animator& a) { a.SetInteger("p", 2); }, false},
      {"int greater, met", "Int", R"({"parameter": "p", "mode": "Greater", "value": 2})", [](Animator& a) { a.SetInteger("p", 3); }, true},
      {"int less, met", "Int", R"({"parameter": "p", "mode": "Less", "value": 2})", [](Animator& a) { a.SetInteger("p", -1); }, true},
      {"bool true, set", "Bool", R"({"parameter": "p", "value": true})", [](Animator& a) { a.SetBool("p", true); }, true},
      {"bool true, unset", "Bool", R"({"parameter": "p", "value": true})", [](Animator&) {}, false},
      {"bool false, default", "Bool", R"({"parameter": "p", "value": false})", [](Animator&) {}, true},
      {"bool false, set true", "Bool", R"({"parameter": "p", "mode": "IfNot"})", [](Animator& a) { a.SetBool("p", true); }, false},
      {"float greater, met", "Float", R"({"parameter": "p", "mode": "Greater", "value": 0.5})", [](Animator& a) { a.SetFloat("p", 0.75f); }, true},
      {"float less, not met", "Float", R"({"parameter": "p", "mode": "Less", "value": 0.5})", [](Animator& a) { a.SetFloat("p", 0.75f); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // json::array keeps the outer lists arrays, because nlohmann reads a brace list made only of
    // string-keyed pairs as an object. No defaultState is given, so the animator starts in A, the
    // first state listed.
    json j = {{"parameters", json::array({{{"name", "p"}, {"type", c.type}}})},
              {"states", json::array({{{"name", "A"}, {"length", 1}}, {{"name", "B"}, {"length", 1}}})},
              {"transitions", json::array({{{"from", "A"}, {"to", "B"}, {"conditions", json::array({json::parse(c.condition)})}}})}};
    Animator& a = Make(j);
    c.set(a);
    Step(0.25);
    EXPECT_EQ(a.CurrentStateName(), c.taken ? "B" : "A");
    // Removes the object so that animators of finished rows do not go on running in the same
    // world.
    world->Destroy(&a.Object());
  }
  // A setter whose type did not match its parameter would warn, so this also shows that each row
  // set its parameter properly.
  EXPECT_EQ(log.Count(LogType::Warning), 0u);
}

TEST_F(StateMachineTest, ExitTimeOpensOncePerPassOfALoopAndStaysOpenOtherwise) {
  const json j = json::parse(R"({
    "parameters": [{"name": "b", "type": "Bool"}, {"name": "t", "type": "Trigger"}],
    "states": [{"name": "Loop", "length": 1, "loop": true}, {"name": "Once", "length": 1}, {"name": "Done", "length": 1}],
    "transitions": [
      {"from": "Loop", "to": "Done", "exitTime": 0.5, "conditions": [{"parameter": "b", "value": true}]},
      {"from": "Once", "to": "Done", "exitTime": 1, "conditions": [{"parameter": "t"}]}
    ]})");

  // Looping: the bool set after the exit time of this pass waits for the next pass.
  Animator& loop = Make(j);
  // Now at 0.75: the exit time 0.5 of the first pass has gone by while "b" was still false.
  Steps(3, 0.25);
  loop.SetBool("b", true);
  Steps(2, 0.25);  // 1.25
  EXPECT_EQ(loop.CurrentStateName(), "Loop");
  Step(0.25);  // crosses 1.5
  EXPECT_EQ(loop.CurrentStateName(), "Done");

  // Not looping: the trigger set early waits for the exit time; one set late is taken at once.
  Animator& early = Make(j);
  // The default state is Loop, the first in the list, so the test has to move to Once itself.
  early.Play("Once");
  early.SetTrigger("t");
  // Three steps reach 0.75, short of the exit time 1; the trigger is set but must wait.
  Steps(3, 0.25);
  EXPECT_EQ(early.CurrentStateName(), "Once");
  Step(0.25);
  EXPECT_EQ(early.CurrentStateName(), "Done");

  Animator& late = Make(j);
  late.Play("Once");
  // Eight steps of 0.25 s bring the state to 2.0. Time goes on past 1 in a state that does not
  // loop too, and with no new pass to wait for, the exit time stays satisfied.
  Steps(8, 0.25);
  EXPECT_EQ(late.CurrentStateName(), "Once");
  EXPECT_FLOAT_EQ(late.CurrentNormalizedTime(), 2.0f);
  late.SetTrigger("t");
  Step(0.25);
  EXPECT_EQ(late.CurrentStateName(), "Done");
}

TEST_F(StateMachineTest, AnyStateTransitionsRestartTheirStateOnlyWhenAllowed) {
  const json j = json::parse(R"({
    "parameters": [{"name": "t", "type": "Trigger"}, {"name": "b", "type": "Bool"}],
    "states": [{"name": "Idle", "length": 1}, {"name": "Happy", "length": 1}, {"name": "Sad", "length": 1}],
    "transitions": [
      {"from": "*", "to": "Happy", "conditions": [{"parameter": "t"}]},
      {"from": "*", "to": "Sad", "conditions": [{"parameter": "b", "value": true}], "canTransitionToSelf": false}
    ]})");
  Animator& a = Make(j);
  a.SetTrigger("t");
  // The first step enters Happy at 0 and the second advances it to 0.25, so the restart checked
  // below is visible as a drop back to 0 instead of a rise to 0.5.
  Steps(2, 0.25);
  EXPECT_EQ(a.CurrentStateName(), "Happy");
  EXPECT_FLOAT_EQ(a.CurrentNormalizedTime(), 0.25f);
  a.SetTrigger("t");
  Step(0.25);
  EXPECT_FLOAT_EQ(a.CurrentNormalizedTime(), 0.0f) << "a trigger restarts the state it leads to";

  a.SetBool("b", true);
  // The first step enters Sad at 0 and the next two bring it to 0.5. With "b" still true, a
  // transition allowed to lead to its own state would have held the time at 0.
  Steps(3, 0.25);
  EXPECT_EQ(a.CurrentStateName(), "Sad");
  EXPECT_FLOAT_EQ(a.CurrentNormalizedTime(), 0.5f) << "a held bool does not restart it every frame";
}

TEST_F(StateMachineTest, PlayStartsAStateAtANormalisedTime) {
  const json j = json::parse(R"({
    "states": [{"name": "Idle", "length": 1},
               {"name": "IntroLookaround", "length": 2, "events": [
                 {"time": 0.1, "method": "Start"}, {"time": 0.25, "method": "Half"}, {"time": 0.6, "method": "End"}]}]})");
  Animator& a = Make(j);
  // The arguments are the state, the layer and the normalised start time: 0.25 of a 2 s state is
  // 0.5 s in. The event placed exactly at 0.25 still fires, while the one at 0.1 is skipped.
  ASSERT_TRUE(a.Play("IntroLookaround", 0, 0.25f));
  EXPECT_EQ(a.CurrentStateName(0), "IntroLookaround");
  EXPECT_FLOAT_EQ(a.CurrentNormalizedTime(0), 0.25f);

  Step(0.5);  // 2 s state: 0.25 -> 0.5
  EXPECT_FLOAT_EQ(a.CurrentNormalizedTime(0), 0.5f);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"sink:Half"})) << "events before the start time do not fire";
  // A step of 0.25 s adds 0.125 here, taking the time from 0.5 to 0.625 and across the event at
  // 0.6.
  Step(0.25);
  EXPECT_EQ(CountOf("sink:End"), 1);

  // An unknown state and an unknown layer each return false with one warning, and the playing
  // state is left as it was.
  EXPECT_FALSE(a.Play("Missing"));
  EXPECT_FALSE(a.Play("Idle", 3));
  EXPECT_EQ(log.Count(LogType::Warning), 2u);
  EXPECT_EQ(a.CurrentStateName(0), "IntroLookaround");
}

TEST_F(StateMachineTest, EventsFireOnceEachTimeTheirTimeIsCrossed) {
  Animator& a = Make(kMascot);
  SceneObject& o = a.Object();
  // Renamed after the animator was made but before the first step. The entry event below carries
  // the new name, which shows that it fires during the step and not at creation.
  o.GetComponent<EventSink>()->label = "first";
  o.AddComponent<EventSink>().label = "second";  // every receiver on the object is called

  Step(0.25);  // entry: the event at 0 fires on entering Idle
  EXPECT_EQ(g_calls, (std::vector<std::string>{"first:Start", "second:Start"}));
  Step(0.25);  // lands exactly on 0.5
  // Starts at 0.5 and must not fire Half again: an event belongs to the step that reaches its
  // time, not to the one that leaves it.
  Step(0.25);
  EXPECT_EQ(CountOf("first:Half"), 1);
  // Five steps lead from 0.75 to 2.0. Start has then fired at 0, 1 and 2, and Half at 0.5 and 1.5.
  Steps(5, 0.25);  // to 2.0: the next pass fires both again, 2.0 fires Start a third time
  EXPECT_EQ(CountOf("first:Start"), 3);
  EXPECT_EQ(CountOf("first:Half"), 2);
  EXPECT_EQ(CountOf("second:Half"), 2);

  // A long step crossing several passes fires each pass's events in time order.
  g_calls.clear();
  // Goes from 2.0 to 4.0 in one step: Half at 2.5 and 3.5, Start at 3 and 4. Start at 2.0 was
  // fired by the step before, so Half comes first.
  Step(2.0);
  EXPECT_EQ(CountOf("first:Half"), 2);
  EXPECT_EQ(CountOf("first:Start"), 2);
  EXPECT_EQ(g_calls.front(), "first:Half");
}

TEST_F(StateMachineTest, AFailingOrMissingReceiverIsLoggedAndTheFrameGoesOn) {
  const json j = json::parse(R"({
    "states": [{"name": "S", "length": 1, "events": [
      {"time": 0.25, "method": "Boom"}, {"time": 0.25, "method": "Nobody"}, {"time": 0.5, "method": "Leave"},
      {"time": 0.75, "method": "End"}]},
      {"name": "Other", "length": 1}]})");
  Animator& a = Make(j);
  a.Object().AddComponent<EventSink>().label = "second";
  // The first step reaches 0.25 with Boom and the unanswered Nobody; the second reaches 0.5, where
  // Leave switches to Other.
  Steps(2, 0.25);
  EXPECT_EQ(CountOf("sink:Boom"), 1);
  EXPECT_EQ(CountOf("second:Boom"), 1) << "a throwing receiver does not stop the next one";
  // One exception for each of the two sinks. The missing method is logged as well, but not as an
  // exception.
  EXPECT_EQ(log.Count(LogType::Exception), 2u);
  EXPECT_TRUE(log.Contains("event failed"));
  EXPECT_TRUE(log.Contains("AnimationEvent 'Nobody'"));

  // An event that moves the animator to another state ends that state's events.
  Steps(4, 0.25);
  EXPECT_EQ(a.CurrentStateName(), "Other");
  EXPECT_EQ(CountOf("sink:Leave"), 1);
  EXPECT_EQ(CountOf("sink:End"), 0);
}

TEST_F(StateMachineTest, DisabledOrInactiveAnimatorDoesNotAdvance) {
  Animator& a = Make(kMascot);
  Step(0.25);
  // The trigger is set while the animator is disabled. It must be kept, although the next four
  // steps, a full second, move nothing.
  a.SetEnabled(false);
  a.SetTrigger("go");
  Steps(4, 0.25);
  EXPECT_EQ(a.CurrentStateName(), "Idle");
  EXPECT_FLOAT_EQ(a.CurrentNormalizedTime(), 0.25f);
  EXPECT_EQ(CountOf("sink:Half"), 0);

  // Deactivated before being enabled again, so there is no moment at which the animator could run.
  // Either switch alone is enough to hold it at 0.25.
  a.Object().SetActive(false);
  a.SetEnabled(true);
  Steps(2, 0.25);
  EXPECT_FLOAT_EQ(a.CurrentNormalizedTime(), 0.25f);

  a.Object().SetActive(true);
  Step(0.25);  // keeps its state; the pending trigger is taken now
  EXPECT_EQ(a.CurrentStateName(), "Wave");
}

TEST_F(StateMachineTest, CrossfadeKeepsTheSourceCurrentUntilItEnds) {
  json j = kMascot;
  // Entry 0 is the transition from Idle to Wave. Giving it a duration turns the immediate change
  // into a blend of 0.5 s.
  j["transitions"][0]["duration"] = 0.5;
  Animator& a = Make(j);
  a.SetTrigger("go");
  // This step only starts the blend, with Wave at 0; the two steps after it supply the 0.5 s that
  // end it.
  Step(0.25);
  EXPECT_EQ(a.CurrentStateName(), "Idle");
  EXPECT_TRUE(a.IsInTransition());
  EXPECT_EQ(a.NextStateName(), "Wave");
  Step(0.25);
  EXPECT_TRUE(a.IsInTransition());
  Step(0.25);
  EXPECT_FALSE(a.IsInTransition());
  EXPECT_EQ(a.CurrentStateName(), "Wave");
  EXPECT_FLOAT_EQ(a.CurrentNormalizedTime(), 1.0f);  // 0.5 s into a 0.5 s state
}

TEST_F(StateMachineTest, UnknownParametersWarnAndChangeNothing) {
  Animator& a = Make(kMascot);
  a.SetTrigger("nope");
  a.SetInteger("count", 4);
  // Reading an unknown parameter gives 0 and a warning, just as writing one warns.
  EXPECT_EQ(a.GetInteger("missing"), 0);
  a.SetBool("count", true);  // wrong type
  EXPECT_TRUE(log.Contains("Parameter 'nope' does not exist."));
  EXPECT_TRUE(log.Contains("Parameter 'missing' does not exist."));
  EXPECT_TRUE(log.Contains("Parameter 'count' is of type Int, not Bool."));
  EXPECT_EQ(a.GetInteger("count"), 4);

  // An animator without a controller must accept the same calls and get through a frame.
  Animator& bare = world->CreateObject("Bare").AddComponent<Animator>();
  EXPECT_FALSE(bare.HasController());
  bare.SetTrigger("go");
  EXPECT_EQ(bare.CurrentStateName(), "");
  Step();
  EXPECT_TRUE(bare.Parameters().empty());
}

TEST_F(StateMachineTest, ParametersListNamesAndTypes) {
  Animator& a = Make(kMascot);
  const auto& p = a.Parameters();
  // Stops the test here if the size is wrong, since the lines below index into the list. The
  // entries keep the order of the JSON.
  ASSERT_EQ(p.size(), 4u);
  EXPECT_EQ(p[0].name, "go");
  EXPECT_EQ(p[0].type, ParamType::Trigger);
  EXPECT_EQ(p[2].type, ParamType::Bool);
  // Both the name and the type have to match.
  EXPECT_TRUE(a.HasParameter("count", ParamType::Int));
  EXPECT_FALSE(a.HasParameter("count", ParamType::Trigger));
}

// A controller the parser must refuse, with a piece of text that has to appear somewhere in the
// error.
struct BadController {
  const char* json;
  const char* fragment;
};

// Uses no fixture, because parsing needs neither a world nor registered components. Some fragments
// are JSON paths such as /states/0/length and others are message text, so both the place and the
// reason are covered.
TEST(StateMachineJson, RejectsBrokenControllersWithTheirPath) {
  const BadController cases[] = {
      {R"([1, 2])", "expected an object"},
      {R"({"states": [{"name": "A", "length": 0}]})", "/states/0/length"},
      {R"({"states": [{"name": "A"}, {"name": "A"}]})", "state 'A' is given twice"},
      {R"({"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "B"}]})", "unknown state 'B'"},
      {R"({"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "A", "conditions": [{"parameter": "x"}]}]})",
       "/transitions/0/conditions/0/parameter"},
      {R"({"parameters": [{"name": "f", "type": "Float"}], "states": [{"name": "A"}],
          "transitions": [{"from": "*", "to": "A", "conditions": [{"parameter": "f"}]}]})", "Greater or Less"},
      {R"({"parameters": [{"name": "t", "type": "Trigger"}], "states": [{"name": "A"}],
          "transitions": [{"from": "*", "to": "A", "conditions": [{"parameter": "t", "mode": "Greater"}]}]})",
       "does not suit a Trigger"},
      {R"({"parameters": [{"name": "x", "type": "Vector"}]})", "unknown parameter type"},
      {R"({"states": [{"name": "A", "colour": 1}]})", "unknown field 'colour'"},
      {R"({"states": [{"name": "A", "events": [{"time": 2, "method": "M"}]}]})", "/states/0/events/0/time"},
      {R"({"defaultState": "B", "states": [{"name": "A"}]})", "unknown default state"},
      {R"({"states": [{"name": 5}]})", "/states/0/name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    std::string error;
    // The text itself is valid JSON in each case, so the refusal comes from FromJson and not from
    // an exception in json::parse.
    auto parsed = AnimatorController::FromJson(json::parse(c.json), error);
    EXPECT_FALSE(parsed.has_value());
    EXPECT_NE(error.find(c.fragment), std::string::npos) << error;
  }
}

// The least a field reader has to offer here: a controller refers to no scene objects, so each
// request is answered at once with null.
class NoReferences : public FieldReader {
 public:
  void DeferObjectReference(const json&, std::function<void(SceneObject*)> assign) override { assign(nullptr); }
};

// Takes the route by which a scene loader could build an animator: find the type by name, create
// it, read its field from JSON, put it into a template and instantiate that twice.
TEST_F(StateMachineTest, RegisteredAnimatorReadsItsControllerAndCopiesShareIt) {
  const ComponentType* type = ComponentRegistry::Instance().Find("Animator");
  ASSERT_NE(type, nullptr);
  auto tpl = SceneObject::CreateTemplate("Mascot");
  tpl->AddComponent<EventSink>();
  auto made = type->create();
  NoReferences refs;
  std::string error;
  ASSERT_TRUE(type->FindField("controller")->read(*made, kMascot, refs, error)) << error;
  // A refused value must leave the controller read just before in place; the copies below still
  // run on it.
  EXPECT_FALSE(type->FindField("controller")->read(*made, json::parse(R"({"states": 3})"), refs, error));
  EXPECT_FALSE(error.empty());
  tpl->AddComponentInstance(std::move(made));

  SceneObject& one = world->Instantiate(*tpl);
  SceneObject& two = world->Instantiate(*tpl);
  Animator* a = one.GetComponent<Animator>();
  Animator* b = two.GetComponent<Animator>();
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->controller, b->controller);
  // Only the first copy gets the trigger, though the step advances both. The shared controller
  // therefore holds no running state.
  a->SetTrigger("go");
  Step(0.25);
  EXPECT_EQ(a->CurrentStateName(), "Wave");
  EXPECT_EQ(b->CurrentStateName(), "Idle") << "parameters and states belong to each copy";
}

}  // namespace
