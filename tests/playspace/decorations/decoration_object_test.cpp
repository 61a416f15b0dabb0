// Decorations react to a round's result on their state machine and settle back to idle.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/engine/RoundResult.h"
#include "platform/anim/Animator.h"
#include "platform/scene/SceneObject.h"
#include "playspace/decorations/DecorationObject.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TriggerRecorder.h"
#include "tests/support/WorldFixture.h"

namespace {

using Quorvel::Engine::DecorationObject;
using Quorvel::Engine::RoundResult;
using testsupport::TriggerRecorder;

// The complete trigger set: a controller with these three passes ValidateAnimatorSetup, and one
// that lacks any of them should not.
const std::vector<std::string> kTriggers{"TriggerCorrect", "TriggerIncorrect", "TriggerIdle"};

// Holds one recorder at a time, bound to the animator of the decoration made last. A test that
// makes a second decoration loses the recording of the first.
class DecorationObjectTest : public testsupport::WorldFixture {
 protected:
  // The recorder is attached before the DecorationObject is added, so the idle trigger fired at
  // its creation is caught by the Take below. Tests that count later triggers call Clear first.
  DecorationObject& Decoration(const std::vector<std::string>& triggers = kTriggers) {
    platform::SceneObject& o = world->CreateObject("Plant");
    auto& animator = o.AddComponent<platform::Animator>(testsupport::ParameterOnlyController(triggers));
    recorder = std::make_unique<TriggerRecorder>(animator);
    DecorationObject& d = o.AddComponent<DecorationObject>();
    recorder->Take();
    return d;
  }
  // Rounds to the nearest frame, so a quotient just under a whole number doesn't lose one. Taking
  // after each frame, rather than once at the end, ties a trigger to the frame in which it fired.
  void Run(double seconds) {
    const int frames = static_cast<int>(seconds / kFrame + 0.5);
    for (int i = 0; i < frames; ++i) {
      Step();
      recorder->Take();
    }
  }

  std::unique_ptr<TriggerRecorder> recorder;
};

TEST_F(DecorationObjectTest, IsIdleFromItsCreationAndReactsForItsDuration) {
  struct Case {
    RoundResult result;
    const char* trigger;
  };
  // A round still in progress has no reaction of its own and gets the incorrect one.
  const Case cases[] = {{RoundResult::Correct, "TriggerCorrect"},
                        {RoundResult::Incorrect, "TriggerIncorrect"},
                        {RoundResult::InProgress, "TriggerIncorrect"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.trigger);
    ResetWorld();
    DecorationObject& d = Decoration();
    ASSERT_EQ(recorder->Names(), std::vector<std::string>{"TriggerIdle"});
    recorder->Clear();
    d.TriggerAnimation(c.result);
    // Taken before any frame runs, so the reaction is recorded at time 0.
    recorder->Take();
    Run(3);
    ASSERT_EQ(recorder->Names(), (std::vector<std::string>{c.trigger, "TriggerIdle"}));
    EXPECT_DOUBLE_EQ(recorder->fired[0].at, 0);
    EXPECT_DOUBLE_EQ(recorder->fired[1].at, 2) << "idle after the default 2 s";
  }
}

TEST_F(DecorationObjectTest, ADelayComesBeforeTheTrigger) {
  DecorationObject& d = Decoration();
  recorder->Clear();
  d.SetAnimationDelay(0.5f);
  d.SetAnimationDuration(1);
  // The duration counts from the trigger, not from the request: 0.5 s of delay plus 1 s gives idle
  // at 1.5 s.
  d.TriggerCorrect();
  Run(2);
  ASSERT_EQ(recorder->Names(), (std::vector<std::string>{"TriggerCorrect", "TriggerIdle"}));
  EXPECT_DOUBLE_EQ(recorder->fired[0].at, 0.5);
  EXPECT_DOUBLE_EQ(recorder->fired[1].at, 1.5);
}

TEST_F(DecorationObjectTest, ANewReactionCutsTheRunningOneShort) {
  DecorationObject& d = Decoration();
  recorder->Clear();
  d.TriggerCorrect();
  recorder->Take();
  Run(1);
  d.TriggerIncorrect();
  recorder->Take();
  // Runs on to 4 s, past both the 2 s at which the first reaction would have gone idle and the 3 s
  // of the second.
  Run(3);
  ASSERT_EQ(recorder->Names(), (std::vector<std::string>{"TriggerCorrect", "TriggerIncorrect", "TriggerIdle"}))
      << "no idle from the first reaction";
  EXPECT_DOUBLE_EQ(recorder->TimeOf("TriggerIdle"), 3) << "2 s after the incorrect trigger";
}

TEST_F(DecorationObjectTest, AnIdleRequestFiresAtOnceAndCancelsThePendingIdle) {
  DecorationObject& d = Decoration();
  recorder->Clear();
  d.TriggerCorrect();
  Run(0.5);
  d.SetIdleState();
  recorder->Take();
  // Ends at 3.5 s, so the idle once due at 2 s would show up as a second one.
  Run(3);
  ASSERT_EQ(recorder->Names(), (std::vector<std::string>{"TriggerCorrect", "TriggerIdle"}));
  EXPECT_DOUBLE_EQ(recorder->TimeOf("TriggerIdle"), 0.5);
}

TEST_F(DecorationObjectTest, SettersKeepTheirLowerBounds) {
  DecorationObject& d = Decoration();
  struct Case {
    float given, duration, delay;
  };
  // Duration has a floor of 0.1 and delay a floor of 0, so 0 and -1 give the same pair while 0.25
  // passes through both unchanged.
  for (const Case& c : {Case{0, 0.1f, 0}, Case{-1, 0.1f, 0}, Case{0.25f, 0.25f, 0.25f}}) {
    SCOPED_TRACE(c.given);
    d.SetAnimationDuration(c.given);
    d.SetAnimationDelay(c.given);
    EXPECT_FLOAT_EQ(d.animationDuration, c.duration);
    EXPECT_FLOAT_EQ(d.AnimationDelay(), c.delay);
  }
}

TEST_F(DecorationObjectTest, ValidationNamesEachMissingTrigger) {
  testsupport::LogCapture log;
  DecorationObject& complete = Decoration();
  EXPECT_TRUE(complete.ValidateAnimatorSetup());
  DecorationObject& partial = Decoration({"TriggerCorrect", "TriggerIdle"});
  EXPECT_FALSE(partial.ValidateAnimatorSetup());
  // One warning in total: the complete decoration adds none, and the partial one lacks a single
  // trigger.
  EXPECT_EQ(log.Count(platform::LogType::Warning, "Missing"), 1);
  EXPECT_TRUE(log.Contains("DecorationObject 'Plant': Missing 'TriggerIncorrect' trigger parameter in Animator Controller"));
  EXPECT_TRUE(partial.HasAnimatorParameter("TriggerIdle", platform::ParamType::Trigger));
  EXPECT_FALSE(partial.HasAnimatorParameter("TriggerIdle", platform::ParamType::Bool)) << "the type must match too";
}

TEST_F(DecorationObjectTest, WithoutAStateMachineItReportsOnceAndIgnoresRequests) {
  testsupport::LogCapture log;
  platform::SceneObject& o = world->CreateObject("Sign");
  DecorationObject& d = o.AddComponent<DecorationObject>();
  d.TriggerCorrect();
  d.SetIdleState();
  // More than 3 s of frames, enough for a default 2 s idle to come due if a request had started
  // one.
  Steps(200);
  EXPECT_FALSE(d.ValidateAnimatorSetup());
  // Comparing the whole log shows that neither the requests nor the failed validation adds a
  // second message.
  EXPECT_EQ(log.Texts(), std::vector<std::string>{"DecorationObject 'Sign' requires an Animator component!"});
}

}  // namespace
