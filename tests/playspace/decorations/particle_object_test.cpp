// Particle objects play for a while on the round events their flags choose.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/engine/RoundEvents.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/scene/SceneObject.h"
#include "playspace/decorations/ParticleObject.h"
#include "tests/support/LogCapture.h"
#include "tests/support/WorldFixture.h"

namespace {

using Quorvel::Engine::ParticleObject;
using Quorvel::Engine::RoundEvents;
using Quorvel::Engine::RoundEventType;
using Quorvel::Engine::RoundResult;

// Round events are raised through static RoundEvents calls and reach the object through the
// subscriptions it makes when enabled, so the tests never hand it an event directly.
class ParticleObjectTest : public testsupport::WorldFixture {
 protected:
  // A looping system, so only the particle object ends its play.
  ParticleObject& Effect(RoundEventType events = RoundEventType::RoundComplete,
                         RoundResult result = RoundResult::Correct) {
    platform::SceneObject& o = world->CreateObject("Confetti");
    // Kept inactive while the parts are added and set up, because subscriptions are taken from the
    // flags at enabling. Setting subscribedEvents after activation would leave the object
    // listening to its old choice.
    o.SetActive(false);
    auto& system = o.AddComponent<platform::ParticleSystem>();
    system.main.loop = true;
    system.main.playOnAwake = true;  // the object stops it at its creation
    auto& p = o.AddComponent<ParticleObject>();
    p.subscribedEvents = events;
    p.triggerOnRoundCompleteResult = result;
    o.SetActive(true);
    return p;
  }
  // For objects made by Effect; the result is dereferenced without a check, so an object without a
  // particle system must not be passed.
  static platform::ParticleSystem& System(ParticleObject& p) { return *p.GetComponent<platform::ParticleSystem>(); }
  // Rounds to whole frames. As 16 frames make 0.25 s, 3 s is 192 frames and Run(3 - kFrame) is
  // 191, which lets a test look at the last frame before an end.
  void Run(double seconds) { Steps(static_cast<int>(seconds / kFrame + 0.5)); }
};

TEST_F(ParticleObjectTest, IsStoppedFromItsCreation) {
  ParticleObject& p = Effect();
  EXPECT_FALSE(System(p).IsPlaying()) << "playOnAwake is overruled";
  EXPECT_FALSE(p.IsPlaying());
}

TEST_F(ParticleObjectTest, ARoundCompletionPlaysItForThreeSecondsWhenTheResultMatches) {
  struct Case {
    RoundResult setting, result;
    bool plays;
  };
  // A setting of Correct or Incorrect asks for exactly that result, while a setting of InProgress
  // accepts all three.
  const Case cases[] = {
      {RoundResult::Correct, RoundResult::Correct, true},       {RoundResult::Correct, RoundResult::Incorrect, false},
      {RoundResult::Correct, RoundResult::InProgress, false},   {RoundResult::Incorrect, RoundResult::Incorrect, true},
      {RoundResult::Incorrect, RoundResult::Correct, false},    {RoundResult::InProgress, RoundResult::Correct, true},
      {RoundResult::InProgress, RoundResult::Incorrect, true},  {RoundResult::InProgress, RoundResult::InProgress, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("setting " + Quorvel::Engine::ToText(c.setting) + ", result " + Quorvel::Engine::ToText(c.result));
    ResetWorld();
    ParticleObject& p = Effect(RoundEventType::RoundComplete, c.setting);
    // The predicate is checked on its own first, then the same decision through the event, so a
    // failure tells which of the two is off.
    EXPECT_EQ(p.ShouldRespondToResult(c.result), c.plays);
    RoundEvents::TriggerRoundComplete(0, c.result, nullptr);
    EXPECT_EQ(p.IsPlaying(), c.plays);
    Run(3 - kFrame);
    EXPECT_EQ(p.IsPlaying(), c.plays) << "still playing just before 3 s";
    // The 192nd frame reaches the full 3 s and ends the play.
    Step();
    EXPECT_FALSE(p.IsPlaying());
    EXPECT_EQ(System(p).ParticleCount(), 0) << "stopped and cleared";
  }
}

TEST_F(ParticleObjectTest, PlaysOnlyOnTheEventsItsFlagsChoose) {
  struct Event {
    const char* name;
    RoundEventType flag;
    std::function<void()> raise;
  };
  // The lambdas capture nothing, so one table serves all 36 pairs across world resets.
  // RoundComplete is raised with Correct to match the default setting of Effect; otherwise the
  // result, not the flag, would decide.
  const Event events[] = {
      {"RoundInit", RoundEventType::RoundInit, [] { RoundEvents::TriggerRoundInit(3); }},
      {"RoundStart", RoundEventType::RoundStart, [] { RoundEvents::TriggerRoundStart(0, nullptr); }},
      {"CorrectAnswer", RoundEventType::CorrectAnswer, [] { RoundEvents::TriggerCorrectAnswer(nullptr); }},
      {"IncorrectAnswer", RoundEventType::IncorrectAnswer, [] { RoundEvents::TriggerIncorrectAnswer(nullptr); }},
      {"RoundComplete", RoundEventType::RoundComplete,
       [] { RoundEvents::TriggerRoundComplete(0, RoundResult::Correct, nullptr); }},
      {"AllRoundsComplete", RoundEventType::AllRoundsComplete, [] { RoundEvents::TriggerAllRoundsComplete(3); }},
  };
  for (const auto& subscribed : events) {
    for (const auto& raised : events) {
      SCOPED_TRACE(std::string("flags ") + subscribed.name + ", raised " + raised.name);
      // A new world for each pair keeps a play begun by one event from being read as the answer to
      // the next.
      ResetWorld();
      ParticleObject& p = Effect(subscribed.flag);
      raised.raise();
      EXPECT_EQ(p.IsPlaying(), subscribed.flag == raised.flag);
    }
  }
}

TEST_F(ParticleObjectTest, ANewRoundStopsItAndRestartsItWhenItPlaysOnRoundStarts) {
  struct Case {
    RoundEventType events;
    bool autoStop;
    bool playingAfterStart;
    bool restarted;  // a fresh play of 3 s from the round start
  };
  // The round starts at 2 s and the last check is at 4 s. Without auto-stop the first play simply
  // runs out at 3 s. With RoundStart among the flags, a new play runs from 2 s to 5 s, even though
  // auto-stop is on.
  const Case cases[] = {
      {RoundEventType::RoundComplete, true, false, false},
      {RoundEventType::RoundComplete, false, true, false},
      {RoundEventType::RoundComplete | RoundEventType::RoundStart, true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Quorvel::Engine::ToText(c.events) + (c.autoStop ? " auto-stop" : ""));
    ResetWorld();
    ParticleObject& p = Effect(c.events);
    p.autoStopOnNewRound = c.autoStop;
    RoundEvents::TriggerRoundComplete(0, RoundResult::Correct, nullptr);
    Run(2);
    RoundEvents::TriggerRoundStart(1, nullptr);
    EXPECT_EQ(p.IsPlaying(), c.playingAfterStart);
    Run(2);
    EXPECT_EQ(p.IsPlaying(), c.restarted) << "4 s after the completion";
  }
}

TEST_F(ParticleObjectTest, ChangedFlagsTakeEffectAtTheNextEnabling) {
  ParticleObject& p = Effect(RoundEventType::RoundComplete);
  // Adding and removing flags changes what GetEventSubscriptions reports at once, but not the
  // subscriptions already made.
  p.AddEventSubscription(RoundEventType::AllRoundsComplete);
  p.RemoveEventSubscription(RoundEventType::RoundComplete);
  EXPECT_EQ(p.GetEventSubscriptions(), RoundEventType::AllRoundsComplete);
  RoundEvents::TriggerRoundComplete(0, RoundResult::Correct, nullptr);
  EXPECT_TRUE(p.IsPlaying()) << "still subscribed as it was enabled";
  // Ends the play just started, so that the next check can tell whether AllRoundsComplete starts
  // one.
  p.StopParticles();
  RoundEvents::TriggerAllRoundsComplete(1);
  EXPECT_FALSE(p.IsPlaying());

  // Disabling and enabling again renews the subscriptions from the current flags, so the two
  // events now swap roles.
  p.SetEnabled(false);
  p.SetEnabled(true);
  RoundEvents::TriggerRoundComplete(0, RoundResult::Correct, nullptr);
  EXPECT_FALSE(p.IsPlaying());
  RoundEvents::TriggerAllRoundsComplete(1);
  EXPECT_TRUE(p.IsPlaying());

  p.SetEnabled(false);
  p.ConfigureEventSubscriptions(RoundEventType::None);
  p.SetEnabled(true);
  // The play started by the last event may still be on; stopping it makes the final check speak
  // for the new event alone.
  p.StopParticles();
  RoundEvents::TriggerAllRoundsComplete(1);
  EXPECT_FALSE(p.IsPlaying()) << "a disabled-then-cleared object listens to nothing";
}

// The first request at 0 s starts playing at 1 s and would end at 3 s. The replay at 2.5 s waits
// until 3.5 s and then plays for 2 s, so the end moves to 5.5 s. The old end at 3 s must be
// dropped, or it would cut the play during the second delay.
TEST_F(ParticleObjectTest, AStartDelayHoldsThePlayAndAReplayStartsOver) {
  ParticleObject& p = Effect();
  p.SetStartDelay(1);
  p.SetPlayDuration(2);
  p.PlayParticles();
  Run(1 - kFrame);
  EXPECT_FALSE(p.IsPlaying());
  Step();
  EXPECT_TRUE(p.IsPlaying());
  Run(1.5);
  p.PlayParticles();  // at 2.5 s: waits its delay again, the running play is not stopped
  Run(1);
  EXPECT_TRUE(p.IsPlaying()) << "past the first play's end at 3 s";
  Run(2 - kFrame);
  EXPECT_TRUE(p.IsPlaying());
  Step();
  EXPECT_FALSE(p.IsPlaying());
}

// Duration is raised to at least 0.1 and delay to at least 0; larger values are stored as given.
TEST_F(ParticleObjectTest, SettersKeepTheirLowerBounds) {
  ParticleObject& p = Effect();
  p.SetPlayDuration(0);
  EXPECT_FLOAT_EQ(p.playDuration, 0.1f);
  p.SetStartDelay(-1);
  EXPECT_FLOAT_EQ(p.startDelay, 0);
  p.SetPlayDuration(4);
  p.SetStartDelay(0.5f);
  EXPECT_FLOAT_EQ(p.playDuration, 4);
  EXPECT_FLOAT_EQ(p.startDelay, 0.5f);
}

TEST_F(ParticleObjectTest, WritesItsDiagnosticsOnlyInDebugMode) {
  for (bool debug : {false, true}) {
    SCOPED_TRACE(debug);
    ResetWorld();
    ParticleObject& p = Effect();
    p.debug = debug;
    testsupport::LogCapture log;
    // The mismatched result comes first, so both the refusal and the acceptance message are
    // provoked by one object.
    RoundEvents::TriggerRoundComplete(0, RoundResult::Incorrect, nullptr);
    RoundEvents::TriggerRoundComplete(0, RoundResult::Correct, nullptr);
    EXPECT_EQ(log.Contains("ParticleObject 'Confetti': Received RoundComplete event with result Incorrect, but not "
                           "triggering (triggerOnRoundCompleteResult: Correct)"),
              debug);
    EXPECT_EQ(log.Contains("ParticleObject 'Confetti': Received RoundComplete event with result Correct, triggering "
                           "particles"),
              debug);
    // Each message is compared with the flag itself, so the pass with debug off demands its
    // absence. The text also pins the defaults of 3 s and no delay.
    EXPECT_EQ(log.Contains("ParticleObject 'Confetti': Starting particles (duration: 3s, delay: 0s)"), debug);
    EXPECT_TRUE(p.ValidateParticleSetup());
  }
}

TEST_F(ParticleObjectTest, WithoutAParticleSystemItIgnoresEveryRequest) {
  platform::SceneObject& o = world->CreateObject("Empty");
  auto& p = o.AddComponent<ParticleObject>();
  p.PlayParticles();
  RoundEvents::TriggerRoundComplete(0, RoundResult::Correct, nullptr);
  EXPECT_FALSE(p.IsPlaying());
  EXPECT_FALSE(p.ValidateParticleSetup());
  // Nothing is left to compare here; the call has to return normally without a system to stop.
  p.StopParticles();
}

}  // namespace
