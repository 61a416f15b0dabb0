// The mascot's reactions to the round events, and how long each holds before it settles.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/engine/RoundEvents.h"
#include "tests/presentation/mascot/MascotFixture.h"
#include "tests/support/LogCapture.h"

namespace mascottest {
namespace {

using Quorvel::Config::BasicOperationMode;
using Quorvel::Config::DropZoneLayoutType;
using Quorvel::Engine::RoundEvents;
using Quorvel::Engine::RoundResult;
using Names = std::vector<std::string>;

// The tests raise events through the static RoundEvents functions or call the controller directly,
// gather the animator triggers with TakeAll, then compare the whole list of names, so an extra
// trigger fails a test just as a missing one does.
class CharacterReactionsTest : public MascotFixture {};

TEST_F(CharacterReactionsTest, StartsIdle) {
  MakeMascot();
  EXPECT_EQ(mascot->Names(), Names{"idle"});
  EXPECT_FALSE(controller->IsGameActive());
}

TEST_F(CharacterReactionsTest, EachRoundEventGetsItsReaction) {
  // An empty list in a row is a real expectation: that animator must stay untouched by the event.
  struct Case {
    const char* name;
    std::function<void()> raise;
    Names mascotTriggers;
    Names leverTriggers;
  };
  // The round index picks the reaction to a start: 0 waves, while 2 pulls the lever and is the one
  // row that moves the lever animator too. The last two rows expect silence from both animators.
  const Case cases[] = {
      {"first round start", [] { RoundEvents::TriggerRoundStart(0, nullptr); }, {"waveToCamera"}, {}},
      {"later round start", [] { RoundEvents::TriggerRoundStart(2, nullptr); }, {"roundStartPullLever"}, {"pullLever"}},
      {"round complete", [] { RoundEvents::TriggerRoundComplete(0, RoundResult::Incorrect, nullptr); },
       {"celebrateRoundEnd"}, {}},
      {"all rounds complete", [] { RoundEvents::TriggerAllRoundsComplete(3); }, {"celebrateGameEnd"}, {}},
      {"number input shown", [] { RoundEvents::TriggerNumberInputShown(); }, {"idleThinking"}, {}},
      {"number input hidden", [] { RoundEvents::TriggerNumberInputHidden(); }, {"idle"}, {}},
      {"incorrect answer", [] { RoundEvents::TriggerIncorrectAnswer(nullptr); }, {"wrongAnswer"}, {}},
      {"correct drop", [] { RoundEvents::TriggerCorrectDrop(); }, {"reactionHappy"}, {}},
      {"incorrect drop", [] { RoundEvents::TriggerIncorrectDrop(); }, {"reactionSad"}, {}},
      {"correct answer", [] { RoundEvents::TriggerCorrectAnswer(nullptr); }, {}, {}},
      {"round init", [] { RoundEvents::TriggerRoundInit(3); }, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new world and mascot for every row, so that a pending return to idle or the "has waved"
    // flag from one row can't leak into the next.
    ResetWorld();
    MakeMascot();
    // The mascot fires "idle" as it starts. Without this call that trigger would head every list
    // below.
    ClearAll();
    c.raise();
    TakeAll();
    EXPECT_EQ(mascot->Names(), c.mascotTriggers);
    EXPECT_EQ(lever->Names(), c.leverTriggers);
  }
}

// The second start at index 0 adds nothing: the wave is spent, and the lever belongs to later
// rounds. Three starts therefore give two mascot triggers and one lever pull.
TEST_F(CharacterReactionsTest, WavesOnceInItsLifeAndPullsTheLeverAtLaterRounds) {
  MakeMascot();
  ClearAll();
  RoundEvents::TriggerRoundStart(0, nullptr);
  RoundEvents::TriggerRoundStart(1, nullptr);
  RoundEvents::TriggerRoundStart(0, nullptr);  // a level replayed in the same scene
  TakeAll();
  EXPECT_EQ(mascot->Names(), (Names{"waveToCamera", "roundStartPullLever"}));
  EXPECT_EQ(lever->Names(), Names{"pullLever"});
  EXPECT_TRUE(handler->hasWavedToCamera);
  // The index follows the latest start, going 0, 1, 0, even when that start brings no reaction.
  EXPECT_EQ(handler->currentRoundIndex, 0);
}

// Each timed reaction returns to idle 2 s after its trigger, and a new one must cancel the return
// still pending. Happy at 0 s and sad at 1 s give one idle at 3 s; a surviving happy timer would
// add another at 2 s.
TEST_F(CharacterReactionsTest, ALaterReactionCutsAnEarlierOneShort) {
  MakeMascot();
  ClearAll();
  const double t0 = platform::Time::GameTime();
  RoundEvents::TriggerCorrectDrop();
  TakeAll();
  Run(1);
  RoundEvents::TriggerIncorrectDrop();
  TakeAll();
  // Runs on to 4 s, past both possible returns, so a stray idle would be in the list. The total
  // also stays below the 4.7 s minimum of the periodic idle loop, which is live here because no
  // round has started.
  Run(3);
  // ASSERT rather than EXPECT, since the lines below index into the recorded triggers.
  ASSERT_EQ(mascot->Names(), (Names{"reactionHappy", "reactionSad", "idle"}));
  EXPECT_DOUBLE_EQ(mascot->fired[1].at - t0, 1);
  EXPECT_DOUBLE_EQ(mascot->fired[2].at - t0, 3) << "2 s after the sad reaction, none from the happy one";
  const int happy = MascotAnimator().GetInteger("happyRandom");
  const int sad = MascotAnimator().GetInteger("sadRandom");
  // The variant is drawn at random, so either value passes; only the range is fixed.
  EXPECT_TRUE(happy == 0 || happy == 1);
  EXPECT_TRUE(sad == 0 || sad == 1);
}

// The thinking pose is a delayed follow-up to the wrong answer, due 2 s after it. Hiding the input
// at 1 s must both fire idle right away and cancel that follow-up.
TEST_F(CharacterReactionsTest, AWrongAnswerEndsInThinkingUnlessTheInputIsHidden) {
  for (bool hideMeanwhile : {false, true}) {
    SCOPED_TRACE(hideMeanwhile ? "input hidden after 1 s" : "left alone");
    ResetWorld();
    MakeMascot();
    ClearAll();
    const double t0 = platform::Time::GameTime();
    RoundEvents::TriggerIncorrectAnswer(nullptr);
    TakeAll();
    Run(1);
    if (hideMeanwhile) {
      RoundEvents::TriggerNumberInputHidden();
      TakeAll();
    }
    // Ends at 4 s in both runs, well after the 2 s mark, so a follow-up that was not cancelled
    // would show up as a third trigger.
    Run(3);
    if (hideMeanwhile) {
      ASSERT_EQ(mascot->Names(), (Names{"wrongAnswer", "idle"}));
      EXPECT_DOUBLE_EQ(mascot->fired[1].at - t0, 1) << "idle at once, the thinking never comes";
    } else {
      ASSERT_EQ(mascot->Names(), (Names{"wrongAnswer", "idleThinking"}));
      EXPECT_DOUBLE_EQ(mascot->fired[1].at - t0, 2);
    }
  }
}

// The duration counts from the trigger, not from the call: with a delay of 0.5 s and a duration of
// 1 s, the trigger comes at 0.5 s and idle at 1.5 s.
TEST_F(CharacterReactionsTest, ADelayComesBeforeATimedReactionsTrigger) {
  MakeMascot();
  // Both fields are set on a mascot that has already started, so the reaction has to read them
  // when it is called.
  controller->animationDelay = 0.5f;
  controller->reactionAnimationDuration = 1;
  ClearAll();
  const double t0 = platform::Time::GameTime();
  controller->CelebrateRoundEnd();
  // Taken in the frame of the call: a trigger that ignored the delay would be recorded here, at 0
  // s instead of 0.5 s.
  TakeAll();
  Run(2);
  ASSERT_EQ(mascot->Names(), (Names{"celebrateRoundEnd", "idle"}));
  EXPECT_DOUBLE_EQ(mascot->fired[0].at - t0, 0.5);
  EXPECT_DOUBLE_EQ(mascot->fired[1].at - t0, 1.5);
}

TEST_F(CharacterReactionsTest, NoCheeringForDropsInASubtractingRound) {
  MakeMascot();
  struct Step {
    BasicOperationMode operation;
    bool cheers;
  };
  // One mascot goes through all the steps, with the subtracting round first. The later steps thus
  // also prove that the suppression follows the current round's record and does not stick.
  for (const Step& s : {Step{BasicOperationMode::Subtract, false}, Step{BasicOperationMode::Add, true},
                        Step{BasicOperationMode::AutoFromDelta, true}}) {
    SCOPED_TRACE(Quorvel::Config::ToText(s.operation));
    RoundEvents::TriggerRoundStart(1, Round(DropZoneLayoutType::Double, s.operation));
    TakeAll();
    // A start at index 1 pulls the lever, and that trigger must not count among the reactions to
    // the drop.
    ClearAll();
    // A capture made per step starts empty, so the suppression line from the first step can't
    // answer for the later ones.
    testsupport::LogCapture log;
    RoundEvents::TriggerCorrectDrop();
    TakeAll();
    EXPECT_EQ(mascot->Names(), s.cheers ? Names{"reactionHappy"} : Names{});
    EXPECT_EQ(log.Contains("CharacterController: Suppressing happy reaction for Type 1 subtraction mode"), !s.cheers);
    ClearAll();
    RoundEvents::TriggerIncorrectDrop();
    TakeAll();
    EXPECT_EQ(mascot->Names(), Names{"reactionSad"}) << "sulking is never suppressed";
  }
}

TEST_F(CharacterReactionsTest, TheRoundsLayoutSetsSingleDropZone) {
  MakeMascot();
  struct Case {
    DropZoneLayoutType layout;
    bool single;
    const char* line;
  };
  // Single appears twice so that each change of the parameter is seen in both directions: the
  // Custom row has a true value to turn back to false.
  const Case cases[] = {
      {DropZoneLayoutType::Single, true, "CharacterController: Updated singleDropZone parameter to True for layout type Single"},
      {DropZoneLayoutType::Triple, false, "CharacterController: Updated singleDropZone parameter to False for layout type Triple"},
      {DropZoneLayoutType::Single, true, "for layout type Single"},
      {DropZoneLayoutType::Custom, false, "to False for layout type Custom"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    testsupport::LogCapture log;
    // No frame is stepped before the checks, so the parameter has to be set within the event call
    // itself.
    RoundEvents::TriggerRoundStart(1, Round(c.layout));
    EXPECT_EQ(MascotAnimator().GetBool("singleDropZone"), c.single);
    EXPECT_TRUE(log.Contains(c.line));
  }
  RoundEvents::TriggerRoundStart(2, nullptr);
  EXPECT_FALSE(MascotAnimator().GetBool("singleDropZone")) << "a start without a record changes nothing";
}

// One call drives two animators, whose triggers have different names.
TEST_F(CharacterReactionsTest, TheRaspberryPickupMovesTheRaspberryProp) {
  MakeMascot();
  ClearAll();
  controller->TobboRaspberryPickup();
  TakeAll();
  EXPECT_EQ(mascot->Names(), Names{"tobboRaspberryPickup"});
  EXPECT_EQ(raspberry->Names(), Names{"raspberryPickUp"});
}

TEST_F(CharacterReactionsTest, MissingPropsSkipOnlyTheirOwnTrigger) {
  // False leaves out the lever and the raspberry. The pull must still move the mascot, while the
  // two prop-only calls report their missing animator and add nothing to the mascot's list.
  MakeMascot(false);
  ClearAll();
  testsupport::LogCapture log;
  controller->RoundStartPullLever();
  controller->TestLeverAnimationOnly();
  controller->TestRaspberryAnimationOnly();
  TakeAll();
  EXPECT_EQ(mascot->Names(), Names{"roundStartPullLever"});
  EXPECT_TRUE(log.Contains("CharacterController: No lever animator assigned!"));
  EXPECT_TRUE(log.Contains("CharacterController: No raspberry animator assigned!"));
}

TEST_F(CharacterReactionsTest, IdlesWithVariationsOnlyWhileNoLevelRuns) {
  MakeMascot();
  ClearAll();
  auto idles = [&] {
    std::vector<double> at;
    for (const auto& f : mascot->fired)
      if (f.trigger == "idle") at.push_back(f.at);
    return at;
  };
  // Checks that each idle follows the one before it, or `from` for the first, by 4.7 to 5.3 s. The
  // extra frame at the top allows for a wait that runs out between two frames.
  auto expectPeriodic = [&](const std::vector<double>& at, double from) {
    // Three is certain even at the slowest pace: 3 x 5.3 = 15.9 s fits in the 20 s run and in the
    // 18 s left after the celebration. A failed ASSERT here leaves only the lambda, not the test.
    ASSERT_GE(at.size(), 3u);
    double previous = from;
    for (double t : at) {
      EXPECT_GE(t - previous, 4.7 - 1e-6);
      EXPECT_LE(t - previous, 5.3 + kFrame + 1e-6);
      previous = t;
    }
  };
  const double started = platform::Time::GameTime() - kFrame;  // the loop began in the start frame
  Run(20);
  expectPeriodic(idles(), started);
  const int variant = MascotAnimator().GetInteger("idleRandom");
  EXPECT_TRUE(variant >= 0 && variant <= 3);

  ClearAll();
  // The start makes the game active, which has to silence the periodic loop for the whole 20 s
  // that follow.
  RoundEvents::TriggerRoundStart(0, nullptr);
  TakeAll();
  Run(20);
  EXPECT_EQ(mascot->Names(), (Names{"waveToCamera", "idle"})) << "only the wave's own return to idle during rounds";
  EXPECT_TRUE(controller->IsGameActive());

  ClearAll();
  RoundEvents::TriggerAllRoundsComplete(1);
  TakeAll();
  const double ended = platform::Time::GameTime();
  Run(20);
  EXPECT_FALSE(controller->IsGameActive());
  // Filtering for idle drops the celebration trigger that heads the recorded list.
  std::vector<double> after = idles();
  ASSERT_FALSE(after.empty());
  EXPECT_DOUBLE_EQ(after.front() - ended, 2) << "the celebration's return to idle";
  // The loop's first gap is measured from the celebration's return at 2 s, so that return is taken
  // out of the list and becomes the starting point instead.
  after.erase(after.begin());
  expectPeriodic(after, ended + 2);
}

TEST_F(CharacterReactionsTest, WithoutAStateMachineEveryReactionReportsAndDoesNothing) {
  testsupport::LogCapture log;
  // Built by hand, as this controller must have no Animator beside it.
  platform::SceneObject& o = world->CreateObject("Statue");
  auto& c = o.AddComponent<Quorvel::Engine::CharacterController>();
  Step();
  c.WaveToCamera();
  c.ReactionHappy();
  RoundEvents::TriggerRoundStart(0, Round(DropZoneLayoutType::Single));
  // Many frames pass so that a timer left running by one of the calls would have the time to act.
  Steps(400);
  EXPECT_TRUE(log.Contains("CharacterController 'Statue' requires an Animator component!"));
  EXPECT_TRUE(log.Contains("CharacterController: Animator is null! Cannot trigger animation 'waveToCamera'"));
  EXPECT_TRUE(log.Contains("CharacterController: Animator is null in ReactionHappy()!"));
  EXPECT_FALSE(log.Contains("singleDropZone")) << "no round-start subscription";
}

// The handler subscribes even without a controller. Round start and end of game pass silently,
// while a reaction such as the incorrect drop logs one error.
TEST_F(CharacterReactionsTest, AHandlerWithoutAControllerComplainsAndIgnoresTheRound) {
  testsupport::LogCapture log;
  platform::SceneObject& o = world->CreateObject("Lonely");
  o.AddComponent<Quorvel::Engine::CharacterEventHandler>();
  Step();
  EXPECT_TRUE(log.Contains("CharacterEventHandler 'Lonely' requires a CharacterController component or reference!"));
  EXPECT_TRUE(log.Contains("CharacterEventHandler: Subscribed to game events"));
  RoundEvents::TriggerRoundStart(0, nullptr);
  RoundEvents::TriggerAllRoundsComplete(1);
  EXPECT_EQ(log.Count(platform::LogType::Error, "CharacterController is null!"), 0);
  RoundEvents::TriggerIncorrectDrop();
  EXPECT_EQ(log.Count(platform::LogType::Error, "CharacterEventHandler: CharacterController is null!"), 1);
  // The events are static and outlive the object, so a destroyed handler must give up its
  // subscription or a later event would still reach it.
  world->Destroy(&o);
  Step();
  EXPECT_TRUE(log.Contains("CharacterEventHandler: Unsubscribed from game events"));
}

}  // namespace
}  // namespace mascottest
