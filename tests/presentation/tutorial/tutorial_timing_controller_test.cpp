/*
 * Checks when the tutorial's timing component raises its events, by stepping the world frame by
 * frame and noting the game time of each event. Three monitors are covered: one asks for guidance
 * after idling, one restarts a stalled objective, and one repeats a nudge. They run on the scaled
 * game clock and need a live runner. The delayed calls form the second half and count unscaled
 * time, so they go on in a paused game. Tests that loop over cases with their own timers call
 * Rebuild first, so that no timer or recorded time carries over.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/config/GameTuningConfig.h"
#include "core/content/ContentRegistry.h"
#include "platform/base/Time.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "playspace/DraggableObject.h"
#include "playspace/DropZone.h"
#include "presentation/tutorial/TutorialTimingController.h"
#include "tests/presentation/tutorial/TutorialFixture.h"

using platform::Time;
using Quorvel::Tutorial::TutorialState;
using Quorvel::Tutorial::TutorialTimingController;

namespace {

// Each event writes its time into a list of its own, so a test can check both how often and when
// it fired.
class TutorialTimingTest : public tutorialtest::TutorialFixture {
 protected:
  void SetUp() override {
    TutorialFixture::SetUp();
    Build();
  }

  // Used by SetUp and by Rebuild. The subscriptions are kept in subs because the recording lasts
  // only as long as they do, and they belong to the component made here.
  void Build() {
    runner = &MakeRunner();
    timing = &world->CreateObject("TutorialTimingController").AddComponent<TutorialTimingController>();
    timing->Initialize(settings, runner);
    subs.clear();
    subs.push_back(timing->OnInactivityTriggered->Subscribe([this] { idleAt.push_back(Time::GameTime()); }));
    subs.push_back(timing->OnObjectiveInactivityTriggered->Subscribe([this] { restartAt.push_back(Time::GameTime()); }));
    subs.push_back(timing->OnInactivityNudgeTriggered->Subscribe([this] { nudgeAt.push_back(Time::GameTime()); }));
  }

  // The old subscriptions are dropped before the world they point into goes away. The time lists
  // are emptied as well, or the counts of the next case would include earlier events.
  void Rebuild() {
    subs.clear();
    ResetWorld();
    idleAt.clear();
    restartAt.clear();
    nudgeAt.clear();
    Build();
  }

  tutorialtest::Runner* runner = nullptr;
  TutorialTimingController* timing = nullptr;
  std::vector<platform::Subscription> subs;
  std::vector<double> idleAt, restartAt, nudgeAt;
};

// The monitor first looks 2 s after its start and then every 0.5 s, and fires only when the idle
// time is over 5 s. Each case gives a window: later than firstAfter, and at most one frame past
// latest.
TEST_F(TutorialTimingTest, IdleMonitorAsksOnceAtTheFirstCheckAfterTheTimeout) {
  struct Case {
    const char* name;
    double idleBeforeStart;  // seconds since the last interaction when the monitor starts
    double firstAfter, latest;
  } cases[] = {
      // Checks at 2.0, 2.5, ... 5.0 (exactly 5 s idle is not over the timeout), 5.5.
      {"started right after an interaction", 0, 5.0, 5.5},
      // Idle long enough already: still not before the starting delay.
      {"long idle before the start", 30, 1.99, 2.0},
      // 4 s idle at the start: over 5 s at the 1.5 s mark, but the first check is at 2 s.
      {"idle shorter than the timeout", 4, 1.99, 2.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rebuild();
    StepFor(1);
    // Set before the start, which must not reset it. With 4 s idle beforehand the check at 2 s
    // sees 6 s and fires; had the start reset the clock, the event would come only at 5.5 s.
    timing->lastInteractionTime = Time::GameTime() - c.idleBeforeStart;
    const double start = Time::GameTime();
    timing->StartInactivityTimer();
    StepFor(20);
    // One event in 20 s, although the idle time keeps growing: the monitor ends itself once it has
    // asked.
    ASSERT_EQ(idleAt.size(), 1u);
    EXPECT_GT(idleAt[0] - start, c.firstAfter);
    EXPECT_LE(idleAt[0] - start, c.latest + kFrame);
    EXPECT_FALSE(timing->inactivityCoroutine->IsRunning());
  }
}

TEST_F(TutorialTimingTest, IdleMonitorHoldsBackWhileGuidanceIsUpAndStopsWhenDisabledOrStopped) {
  timing->tutorialTriggered = true;
  timing->StartInactivityTimer();
  // By now the idle time is far over the 5 s limit, so only the flag holds the event back.
  StepFor(20);
  EXPECT_TRUE(idleAt.empty());
  EXPECT_TRUE(timing->inactivityCoroutine->IsRunning());
  timing->tutorialTriggered = false;
  // The monitor kept checking while it was held, so one 0.5 s interval is enough for the event to
  // come.
  StepFor(0.5);
  EXPECT_EQ(idleAt.size(), 1u);

  // Each act leaves the component in a state where 20 s of idling must raise nothing, whether the
  // monitor was never started or was ended afterwards.
  struct Case {
    const char* name;
    std::function<void()> act;
  } cases[] = {
      {"tutorial switched off",
       [this] {
         settings->enableTutorial = false;
         timing->StartInactivityTimer();
       }},
      {"stopped",
       [this] {
         timing->StartInactivityTimer();
         // Stopped at 1 s, before the first check at 2 s could fire.
         StepFor(1);
         timing->StopInactivityTimer();
       }},
      {"no settings",
       [this] {
         timing->Initialize(nullptr, runner);
         timing->StartInactivityTimer();
       }},
      {"no runner",
       [this] {
         timing->Initialize(settings, nullptr);
         timing->StartInactivityTimer();
       }},
      {"all timers cleaned up",
       [this] {
         timing->StartInactivityTimer();
         timing->CleanupAllTimers();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rebuild();
    // Switched back on before each act, so that a case is silenced by its own act and not by a
    // setting left over from the first.
    settings->enableTutorial = true;
    c.act();
    StepFor(20);
    EXPECT_TRUE(idleAt.empty());
    // The handle is read even where the start was refused, so it has to exist and report that
    // nothing is running.
    EXPECT_FALSE(timing->inactivityCoroutine->IsRunning());
  }
}

// Tap guidance waits 5 s and the other two states 10 s. Each wait is closed in from both sides:
// for 10 s there is nothing at 9.75 s and one event by 10 s.
TEST_F(TutorialTimingTest, RestartMonitorWaitsByTheStateToRestart) {
  struct Case {
    TutorialState state;
    double wait;
  } cases[] = {{TutorialState::TapGuidance, 5}, {TutorialState::DragGuidance, 10}, {TutorialState::Inactive, 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.state));
    Rebuild();
    timing->StartObjectiveInactivityMonitoring(c.state);
    StepFor(c.wait - 0.25);
    EXPECT_TRUE(restartAt.empty());
    StepFor(0.25);
    EXPECT_EQ(restartAt.size(), 1u);
    EXPECT_FALSE(timing->objectiveInactivityCoroutine->IsRunning());
    // Long enough for three more 10 s waits, which shows that the monitor does not repeat.
    StepFor(30);
    EXPECT_EQ(restartAt.size(), 1u);
  }
}

TEST_F(TutorialTimingTest, RestartMonitorStoppedOrRestartedBeforeItFires) {
  timing->StartObjectiveInactivityMonitoring(TutorialState::DragGuidance);
  StepFor(6);
  timing->StopObjectiveInactivityMonitoring();
  // Together with the 6 s before the stop this goes well past the 10 s at which the event was due.
  StepFor(20);
  EXPECT_TRUE(restartAt.empty());

  // A second start counts from itself: one event, 10 s after it.
  timing->StartObjectiveInactivityMonitoring(TutorialState::DragGuidance);
  StepFor(6);
  const double second = Time::GameTime();
  timing->StartObjectiveInactivityMonitoring(TutorialState::DragGuidance);
  StepFor(30);
  ASSERT_EQ(restartAt.size(), 1u);
  // The first start would have fired 4 s after the second one. A single event at 10 s shows that
  // it was replaced and not left running beside the new one.
  EXPECT_NEAR(restartAt[0] - second, 10, kFrame);
}

// The recording subscription from Build has to run before this one: restartAt then holds one entry
// at the first event, which arms the monitor again, and two at the second, which does not. In the
// other order a third event would follow.
TEST_F(TutorialTimingTest, RestartEventHandlerMayStartTheNextRestart) {
  // The handler arms the monitor again, as a restart that is refused at once would.
  subs.push_back(timing->OnObjectiveInactivityTriggered->Subscribe([this] {
    // Cleaning up and starting again happen while the event is still being raised, so the new
    // monitor must not be ended along with the one that just fired.
    timing->CleanupAllTimers();
    if (restartAt.size() < 2) timing->StartObjectiveInactivityMonitoring(TutorialState::TapGuidance);
  }));
  timing->StartObjectiveInactivityMonitoring(TutorialState::TapGuidance);
  StepFor(30);
  ASSERT_EQ(restartAt.size(), 2u);
  EXPECT_NEAR(restartAt[1] - restartAt[0], 5, kFrame);
}

// Idle time is looked at every 2 s against a delay of 12 s, or against the tuning record's value
// if one is loaded. Unlike the idle monitor this one goes on after firing and measures anew from
// each nudge.
TEST_F(TutorialTimingTest, NudgeMonitorSpeaksAtTheFirstTwoSecondCheckAfterEachIdleSpell) {
  struct Case {
    const char* name;
    float tuningDelay;  // 0: no tuning record loaded
    std::vector<double> expected;
  } cases[] = {
      {"no tuning record", 0, {12, 24}},
      // 5 s reached between checks: the nudge comes at 6, and the clock restarts there.
      {"tuning delay 5", 5, {6, 12, 18, 24}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rebuild();
    // A local that the registry only refers to, so it must stay alive while the monitor runs.
    Quorvel::Config::GameTuningConfig tuning;
    tuning.inactivityNudgeDelay = c.tuningDelay;
    Quorvel::Content::ContentRegistry::SetGameTuningConfig(
        c.tuningDelay > 0 ? platform::Ref<Quorvel::Config::GameTuningConfig>(&tuning)
                          : platform::Ref<Quorvel::Config::GameTuningConfig>{});
    const double start = Time::GameTime();
    timing->StartInactivityNudgeMonitoring();
    StepFor(25);
    timing->StopInactivityNudgeMonitoring();
    // Taken out before tuning goes out of scope, and before the ASSERT below, which can leave the
    // test early.
    Quorvel::Content::ContentRegistry::SetGameTuningConfig({});
    ASSERT_EQ(nudgeAt.size(), c.expected.size());
    for (std::size_t i = 0; i < nudgeAt.size(); ++i) EXPECT_NEAR(nudgeAt[i] - start, c.expected[i], kFrame);
  }
}

// Times are compared with the bare game clock, so the test counts on that clock standing at zero
// when it begins.
TEST_F(TutorialTimingTest, InteractionRestartsBothIdleClocks) {
  timing->StartInactivityNudgeMonitoring();
  timing->StartInactivityTimer();
  StepFor(3);
  timing->OnUserInteraction();  // at 3 s
  StepFor(25);
  // Only the first nudge is checked, because a second one falls due at 28 s, just where the run
  // ends.
  ASSERT_FALSE(nudgeAt.empty());
  EXPECT_NEAR(nudgeAt[0], 16, kFrame);  // first check at or after 15 s
  ASSERT_EQ(idleAt.size(), 1u);
  EXPECT_NEAR(idleAt[0], 8.5, kFrame);  // first 0.5 s check over 8 s
}

// The 13 s run passes every delay started here: 1 s for the two calls, about 5 s for two monitors
// and 12 s for the nudge. Only the nudge may come through.
TEST_F(TutorialTimingTest, CleanupAllTimersLeavesTheNudgeMonitorRunning) {
  int fired = 0;
  subs.push_back(timing->OnHelpingHandDelayComplete->Subscribe([&](platform::Transform*, DropZone*) { ++fired; }));
  timing->StartInactivityNudgeMonitoring();
  timing->StartInactivityTimer();
  timing->StartObjectiveInactivityMonitoring(TutorialState::TapGuidance);
  timing->ScheduleHelpingHandDelay(nullptr, nullptr, 1);
  timing->ScheduleDraggingPhaseDelay(1, [&] { ++fired; });
  EXPECT_TRUE(timing->HasPendingDelayTimers());
  timing->CleanupAllTimers();
  EXPECT_FALSE(timing->HasPendingDelayTimers());
  StepFor(13);
  EXPECT_EQ(fired, 0);
  EXPECT_TRUE(idleAt.empty());
  EXPECT_TRUE(restartAt.empty());
  EXPECT_EQ(nudgeAt.size(), 1u);
  EXPECT_TRUE(timing->inactivityNudgeCoroutine->IsRunning());
  timing->StopInactivityNudgeMonitoring();
  // Nudges would be due at 24 s and 36 s within this stretch, so a count that stays at one proves
  // the stop.
  StepFor(30);
  EXPECT_EQ(nudgeAt.size(), 1u);
}

TEST_F(TutorialTimingTest, APausedGameHoldsTheMonitorsButNotTheDelayedCalls) {
  bool staged = false;
  timing->StartInactivityNudgeMonitoring();
  StepFor(1);
  timing->StartInactivityTimer();
  timing->StartObjectiveInactivityMonitoring(TutorialState::TapGuidance);
  timing->ScheduleDraggingPhaseDelay(2, [&] { staged = true; });
  Time::SetTimeScale(0);
  // Frames go on while game time stands still. Thirty unscaled seconds would exceed each monitor's
  // limit, but only the 2 s call counts them.
  StepFor(30);
  EXPECT_TRUE(staged);
  EXPECT_TRUE(idleAt.empty());
  EXPECT_TRUE(restartAt.empty());
  EXPECT_TRUE(nudgeAt.empty());
  Time::SetTimeScale(1);
  // Covers the 5 s restart wait and the idle check just after 5 s, and ends well before the 12 s
  // of the nudge.
  StepFor(5.5);
  EXPECT_EQ(restartAt.size(), 1u);
  EXPECT_EQ(idleAt.size(), 1u);
}

TEST_F(TutorialTimingTest, MonitorsEndWithTheirRunnerAndWithTheTimingComponent) {
  timing->StartInactivityNudgeMonitoring();
  // Copied out, because the member goes away with the component and could not be asked afterwards.
  platform::RoutineHandle nudge = *timing->inactivityNudgeCoroutine;
  world->Destroy(&timing->Object());
  StepFor(30);
  EXPECT_FALSE(nudge.IsRunning());
  EXPECT_TRUE(nudgeAt.empty());

  Rebuild();
  timing->StartInactivityNudgeMonitoring();
  timing->StartInactivityTimer();
  // The monitors run on the runner's object and not on the timing component's own, so switching
  // off the runner ends them while timing is still alive.
  runner->Object().SetActive(false);
  StepFor(30);
  EXPECT_TRUE(nudgeAt.empty());
  EXPECT_TRUE(idleAt.empty());
}

// The seven delayed calls: each fires once after its own delay on the unscaled clock, with what
// it was given when it was scheduled.
class TutorialDelayTest : public TutorialTimingTest {
 protected:
  DraggableObject& MakeObject(const std::string& name) {
    return world->CreateObject(name).AddComponent<DraggableObject>();
  }
  DropZone& MakeZone(const std::string& name) { return world->CreateObject(name).AddComponent<DropZone>(); }

  std::vector<std::string> fired;
  std::string Name(const platform::Component* c) { return c ? c->Object().Name() : "null"; }
};

// All cases share one component, so each also shows that the call before it left nothing pending.
// The fired texts hold the arguments, which catches a swapped or lost one as well as a missing
// call.
TEST_F(TutorialDelayTest, EachKindFiresOnceWithWhatItWasGivenAndIgnoresTheTimeScale) {
  auto& object = MakeObject("apple");
  auto& zone = MakeZone("zone");
  auto& source = world->CreateObject("source");
  subs.push_back(timing->OnArrowAndPreviewDelayComplete->Subscribe([&](float d, DropZone* z, DraggableObject* o) {
    // The delay is written in whole tenths, so 0.4 becomes "4" and no float digits get into the
    // text.
    fired.push_back("arrow " + std::to_string(static_cast<int>(d * 10)) + " " + Name(z) + " " + Name(o));
  }));
  subs.push_back(timing->OnHelpingHandDelayComplete->Subscribe([&](platform::Transform* s, DropZone* z) {
    fired.push_back(std::string("hand ") + (s ? s->Object().Name() : "null") + " " + Name(z));
  }));
  subs.push_back(timing->OnTapGuidanceDelayComplete->Subscribe([&](DraggableObject* o) { fired.push_back("tap " + Name(o)); }));
  subs.push_back(
      timing->OnCountingPhaseDelayComplete->Subscribe([&](DraggableObject* o) { fired.push_back("count " + Name(o)); }));

  struct Case {
    const char* name;
    float delay;
    std::function<void()> schedule;
    std::string expected;
  } cases[] = {
      {"arrow and preview", 0.4f, [&] { timing->ScheduleArrowAndPreviewDelay(0.4f, &zone, &object); }, "arrow 4 zone apple"},
      {"arrow without object", 0.4f, [&] { timing->ScheduleArrowAndPreviewDelay(0.4f, &zone, nullptr); }, "arrow 4 zone null"},
      {"helping hand", 0.6f, [&] { timing->ScheduleHelpingHandDelay(&source.GetTransform(), &zone, 0.6f); }, "hand source zone"},
      {"tap hand", 0.3f, [&] { timing->ScheduleTapGuidanceDelay(&object, 0.3f); }, "tap apple"},
      {"counting phase", 1.5f, [&] { timing->ScheduleCountingPhaseDelay(&object, 1.5f); }, "count apple"},
      {"conditional arrow", 0.4f,
       [&] { timing->ScheduleConditionalArrowAndPreviewDelay(0.4f, [&] { fired.push_back("conditional"); }); },
       "conditional"},
      {"dragging phase", 2, [&] { timing->ScheduleDraggingPhaseDelay(2, [&] { fired.push_back("drag phase"); }); },
       "drag phase"},
      {"reverse drag", 2, [&] { timing->ScheduleReverseDragDelay(2, [&] { fired.push_back("reverse"); }); }, "reverse"},
  };
  // Game time stands still for the whole loop, so a call that waited on the scaled clock would not
  // fire at all.
  Time::SetTimeScale(0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fired.clear();
    c.schedule();
    EXPECT_TRUE(timing->HasPendingDelayTimers());
    // The call has to fall within 0.05 s of its delay: for 0.4 s, nothing by 0.35 s and the event
    // by 0.45 s.
    StepFor(c.delay - 0.05);
    EXPECT_TRUE(fired.empty());
    StepFor(0.1);
    EXPECT_EQ(fired, std::vector<std::string>{c.expected});
    EXPECT_FALSE(timing->HasPendingDelayTimers());
    StepFor(3);
    EXPECT_EQ(fired.size(), 1u);
  }
}

// The second hand call is made at 0.3 s and so falls due at 0.9 s, after the drag phase at 0.8 s.
// If the first were still alive, "a first" would lead the list at 0.6 s.
TEST_F(TutorialDelayTest, ANewCallOfTheSameKindReplacesTheOldOneOtherKindsRunBeside) {
  auto& first = MakeZone("first");
  auto& second = MakeZone("second");
  auto& a = world->CreateObject("a");
  auto& b = world->CreateObject("b");
  subs.push_back(timing->OnHelpingHandDelayComplete->Subscribe([&](platform::Transform* s, DropZone* z) {
    fired.push_back(s->Object().Name() + " " + Name(z));
  }));
  timing->ScheduleHelpingHandDelay(&a.GetTransform(), &first, 0.6f);
  timing->ScheduleDraggingPhaseDelay(0.8f, [&] { fired.push_back("drag phase"); });
  StepFor(0.3);
  timing->ScheduleHelpingHandDelay(&b.GetTransform(), &second, 0.6f);
  StepFor(3);
  EXPECT_EQ(fired, (std::vector<std::string>{"drag phase", "b second"}));
}

// A target that is destroyed while the call waits cancels it. That differs from a target that was
// null from the start: the arrow case without an object, further up, still fires and passes the
// null on.
TEST_F(TutorialDelayTest, ACallWhoseTargetIsGoneIsDropped) {
  struct Case {
    const char* name;
    std::function<void(DraggableObject&, DropZone&, platform::SceneObject&)> schedule;
    int destroy;  // 0 object, 1 zone, 2 source
  } cases[] = {
      {"arrow, object gone", [&](auto& o, auto& z, auto&) { timing->ScheduleArrowAndPreviewDelay(0.4f, &z, &o); }, 0},
      {"arrow, zone gone", [&](auto& o, auto& z, auto&) { timing->ScheduleArrowAndPreviewDelay(0.4f, &z, &o); }, 1},
      {"hand, source gone", [&](auto&, auto& z, auto& s) { timing->ScheduleHelpingHandDelay(&s.GetTransform(), &z, 0.6f); }, 2},
      {"hand, zone gone", [&](auto&, auto& z, auto& s) { timing->ScheduleHelpingHandDelay(&s.GetTransform(), &z, 0.6f); }, 1},
      {"tap, object gone", [&](auto& o, auto&, auto&) { timing->ScheduleTapGuidanceDelay(&o, 0.3f); }, 0},
      {"counting, object gone", [&](auto& o, auto&, auto&) { timing->ScheduleCountingPhaseDelay(&o, 1.5f); }, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rebuild();
    int raised = 0;
    subs.push_back(timing->OnArrowAndPreviewDelayComplete->Subscribe([&](float, DropZone*, DraggableObject*) { ++raised; }));
    subs.push_back(timing->OnHelpingHandDelayComplete->Subscribe([&](platform::Transform*, DropZone*) { ++raised; }));
    subs.push_back(timing->OnTapGuidanceDelayComplete->Subscribe([&](DraggableObject*) { ++raised; }));
    subs.push_back(timing->OnCountingPhaseDelayComplete->Subscribe([&](DraggableObject*) { ++raised; }));
    auto& object = MakeObject("apple");
    auto& zone = MakeZone("zone");
    auto& source = world->CreateObject("source");
    c.schedule(object, zone, source);
    // Shorter than the shortest delay of 0.3 s, so the target goes while the call is still
    // pending.
    StepFor(0.1);
    // The order must match the numbers used in Case::destroy.
    platform::SceneObject* victims[] = {&object.Object(), &zone.Object(), &source};
    world->Destroy(victims[c.destroy]);
    StepFor(3);
    EXPECT_EQ(raised, 0);
  }
}

TEST_F(TutorialDelayTest, CallsDieWithTheTimingComponent) {
  bool ran = false;
  timing->ScheduleReverseDragDelay(0.5f, [&] { ran = true; });
  // Scheduled without a target, so only the end of the component can stop it, not a missing
  // object.
  timing->ScheduleTapGuidanceDelay(nullptr, 0.5f);
  world->Destroy(&timing->Object());
  StepFor(2);
  EXPECT_FALSE(ran);
}

}  // namespace
