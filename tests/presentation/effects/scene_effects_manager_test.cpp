// The scene effects make every decoration react to a round's result, staggered.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/engine/RoundEvents.h"
#include "platform/base/Random.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/scene/SceneObject.h"
#include "playspace/decorations/DecorationObject.h"
#include "playspace/decorations/ParticleObject.h"
#include "presentation/effects/SceneEffectsManager.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TriggerRecorder.h"
#include "tests/support/WorldFixture.h"

namespace {

using Quorvel::Engine::DecorationObject;
using Quorvel::Engine::ParticleObject;
using Quorvel::Engine::RoundEvents;
using Quorvel::Engine::RoundResult;
using Quorvel::Engine::SceneEffectsManager;
using testsupport::TriggerRecorder;

// The full set a decoration needs to count as validly set up; a test passes a shorter list to
// build an incomplete one.
const std::vector<std::string> kTriggers{"TriggerCorrect", "TriggerIncorrect", "TriggerIdle"};

// Builds decorations, particles and a manager in a bare world and records which animator triggers
// fire and when. The recorders stand in the order the decorations were made, so recorders[i]
// belongs to the i-th Decoration call. Tests usually take and clear once after setup, so that
// triggers fired while the objects start do not mix with the reaction under test.
class SceneEffectsManagerTest : public testsupport::WorldFixture {
 protected:
  DecorationObject& Decoration(const std::string& name, platform::SceneObject* parent = nullptr,
                               const std::vector<std::string>& triggers = kTriggers) {
    platform::SceneObject& o = world->CreateObject(name, parent);
    auto& animator = o.AddComponent<platform::Animator>(testsupport::ParameterOnlyController(triggers));
    recorders.push_back(std::make_unique<TriggerRecorder>(animator));
    return o.AddComponent<DecorationObject>();
  }
  ParticleObject& Particles(const std::string& name, platform::SceneObject* parent = nullptr) {
    platform::SceneObject& o = world->CreateObject(name, parent);
    // A looping system does not run out by itself, so when it is later found stopped, something
    // stopped it.
    o.AddComponent<platform::ParticleSystem>().main.loop = true;
    return o.AddComponent<ParticleObject>();
  }
  // Discovery happens when the manager goes live, so the search parent and the switch are set
  // while its object is inactive. Decorations it should find must be created before this call.
  SceneEffectsManager& Manager(platform::SceneObject* searchParent = nullptr, bool discover = true) {
    platform::SceneObject& o = world->CreateObject("SceneEffects");
    o.SetActive(false);
    auto& m = o.AddComponent<SceneEffectsManager>();
    m.searchParent = platform::Ref<platform::SceneObject>(searchParent);
    m.autoDiscoverObjects = discover;
    o.SetActive(true);
    return m;
  }
  void TakeAll() {
    for (auto& r : recorders) r->Take();
  }
  void ClearAll() {
    for (auto& r : recorders) r->Clear();
  }
  void Run(double seconds) {
    // Adding 0.5 before the cast rounds to the nearest whole frame, so a quotient such as 14.9999
    // still gives 15 steps.
    for (int i = 0, n = static_cast<int>(seconds / kFrame + 0.5); i < n; ++i) {
      Step();
      // Triggers are collected after each step, so that a record carries the time of the frame it
      // fired in.
      TakeAll();
    }
  }
  // The first frame time at or past `t`.
  static double FrameAt(double t) { return std::ceil(t / kFrame - 1e-9) * kFrame; }

  std::vector<std::unique_ptr<TriggerRecorder>> recorders;
};

TEST_F(SceneEffectsManagerTest, EachDecorationReactsAfterTheDelayOneFrameApartWithItsOwnRandomWait) {
  for (RoundResult result : {RoundResult::Correct, RoundResult::Incorrect}) {
    SCOPED_TRACE(Quorvel::Engine::ToText(result));
    ResetWorld();
    // The old recorders belong to animators of the world just reset. If they stayed, the new
    // decorations would start at index 3 and the checks below would read the wrong ones.
    recorders.clear();
    for (const char* name : {"Plant", "Sign", "Robot"}) Decoration(name);
    Manager();
    TakeAll();
    ClearAll();
    // Seeding comes right before the event, since a draw made in between would shift the sequence
    // away from the replay.
    platform::Random::Shared().InitState(77);
    platform::Random replay(77);  // the draws the manager makes, in the same order
    RoundEvents::TriggerRoundComplete(0, result, nullptr);
    // The longest chain is 0.5 s delay, up to 0.3 s random wait and 2 s until idle, about 2.8 s
    // with a few frames on top, so three seconds cover it.
    Run(3);
    const std::string trigger = DecorationObject::GetTriggerFromResult(result);
    for (std::size_t i = 0; i < recorders.size(); ++i) {
      SCOPED_TRACE("decoration " + std::to_string(i));
      // One draw per decoration, in list order; an extra or skipped draw here would put the later
      // expectations out of step.
      const double extra = replay.Range(0.0f, 0.3f);
      const double started = 0.5 + static_cast<double>(i) * kFrame;
      ASSERT_EQ(recorders[i]->Names(), (std::vector<std::string>{trigger, "TriggerIdle"}));
      EXPECT_NEAR(recorders[i]->fired[0].at, FrameAt(started + extra), 1e-9);
      // A bound that does not depend on the replay: the third decoration starts two frames late,
      // and rounding up to a frame adds at most one more.
      EXPECT_LE(recorders[i]->fired[0].at, 0.5 + 0.3 + 3 * kFrame);
      // The two seconds until idle run from the frame in which the reaction really fired, hence
      // the nested rounding.
      EXPECT_NEAR(recorders[i]->fired[1].at, FrameAt(FrameAt(started + extra) + 2), 1e-9);
    }
  }
}

TEST_F(SceneEffectsManagerTest, WithoutVarianceADecorationKeepsItsOwnDelay) {
  DecorationObject& d = Decoration("Plant");
  d.SetAnimationDelay(0.25f);
  SceneEffectsManager& m = Manager();
  // With variance and global delay both zero, the decoration's own 0.25 s is the only wait left,
  // so the time can be checked exactly.
  m.animationVariance = 0;
  m.globalAnimationDelay = 0;
  TakeAll();
  ClearAll();
  m.TriggerCorrectAnimations();
  Run(1);
  EXPECT_DOUBLE_EQ(recorders[0]->TimeOf("TriggerCorrect"), 0.25);
}

TEST_F(SceneEffectsManagerTest, TwoCompletionsWithinTheDelayBothReact) {
  Decoration("Plant");
  Manager();
  TakeAll();
  ClearAll();
  RoundEvents::TriggerRoundComplete(0, RoundResult::Correct, nullptr);
  // A quarter second is inside the half second delay, so the second result arrives while the first
  // reaction is still waiting.
  Run(0.25);
  RoundEvents::TriggerRoundComplete(1, RoundResult::Incorrect, nullptr);
  Run(3);
  const auto names = recorders[0]->Names();
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names.front(), "TriggerCorrect");
  EXPECT_NE(recorders[0]->TimeOf("TriggerIncorrect"), -1) << "the second reaction cuts the first";
}

TEST_F(SceneEffectsManagerTest, DiscoversTheActiveObjectsBelowItsSearchParentAndReportsTheirSetup) {
  platform::SceneObject& theme = world->CreateObject("Theme");
  Decoration("Good", &theme);
  // This one lacks two of the three triggers: it is still discovered, but it makes the setup
  // report say 1 of 2.
  Decoration("Partial", &theme, {"TriggerCorrect"});
  Decoration("Elsewhere");
  DecorationObject& hidden = Decoration("Hidden", &theme);
  hidden.Object().SetActive(false);
  Particles("Confetti", &theme);
  // The capture must exist before the manager, whose discovery messages are logged as it goes
  // live.
  testsupport::LogCapture log;
  SceneEffectsManager& m = Manager(&theme);
  EXPECT_EQ(m.GetDecorationObjectCount(), 2);
  EXPECT_EQ(m.GetParticleObjectCount(), 1);
  EXPECT_TRUE(log.Contains("SceneEffectsManager: Auto-discovered 2 decoration objects"));
  EXPECT_TRUE(log.Contains("SceneEffectsManager: Auto-discovered 1 particle objects"));
  EXPECT_TRUE(log.Contains("SceneEffectsManager: 1/2 decoration objects have valid animator setup"));
  EXPECT_TRUE(log.Contains("SceneEffectsManager: 1/1 particle objects have valid particle system setup"));

  SceneEffectsManager& everywhere = Manager();
  // Good, Partial and Elsewhere make three; Hidden is inactive and stays out here as well.
  EXPECT_EQ(everywhere.GetDecorationObjectCount(), 3) << "every loaded scene without a search parent";
  SceneEffectsManager& manual = Manager(nullptr, false);
  EXPECT_EQ(manual.GetDecorationObjectCount(), 0);
}

TEST_F(SceneEffectsManagerTest, ListOperationsIgnoreMissingAndRepeatedObjects) {
  DecorationObject& a = Decoration("A");
  DecorationObject& b = Decoration("B");
  ParticleObject& p = Particles("P");
  SceneEffectsManager& m = Manager(nullptr, false);
  // Adding A twice, null once and B once leaves two entries, and removing null changes nothing.
  m.AddDecorationObject(&a);
  m.AddDecorationObject(&a);
  m.AddDecorationObject(nullptr);
  m.AddDecorationObject(&b);
  m.RemoveDecorationObject(nullptr);
  EXPECT_EQ(m.GetDecorationObjectCount(), 2);
  m.RemoveDecorationObject(&a);
  EXPECT_EQ(m.GetDecorationObjectCount(), 1);
  m.AddParticleObject(&p);
  m.AddParticleObject(&p);
  m.AddParticleObject(nullptr);
  EXPECT_EQ(m.GetParticleObjectCount(), 1);
  m.RemoveParticleObject(&p);
  EXPECT_EQ(m.GetParticleObjectCount(), 0);
  m.ClearDecorationObjects();
  EXPECT_EQ(m.GetDecorationObjectCount(), 0);
}

TEST_F(SceneEffectsManagerTest, ADestroyedDecorationIsSkipped) {
  Decoration("A");
  DecorationObject& gone = Decoration("B");
  Decoration("C");
  SceneEffectsManager& m = Manager();
  m.globalAnimationDelay = 0;
  m.animationVariance = 0;
  // The decoration goes away after the manager has listed it, so the reaction has to cope with an
  // entry whose object no longer exists.
  world->Destroy(&gone.Object());
  Step();
  TakeAll();
  ClearAll();
  m.TriggerIncorrectAnimations();
  // With no delays the first decoration fires inside the trigger call itself, so it is collected
  // before the step.
  TakeAll();
  Step();
  TakeAll();
  EXPECT_EQ(recorders[0]->Names(), std::vector<std::string>{"TriggerIncorrect"});
  EXPECT_EQ(recorders[2]->Names(), std::vector<std::string>{"TriggerIncorrect"}) << "the frame after the first";
  // The gap between A and C is one frame, not two: the destroyed entry between them does not use
  // up a frame of the stagger.
  EXPECT_DOUBLE_EQ(recorders[2]->fired[0].at, recorders[0]->fired[0].at + kFrame);
}

TEST_F(SceneEffectsManagerTest, SetAllToIdleSettlesDecorationsAndStopsParticles) {
  Decoration("Plant");
  ParticleObject& p = Particles("Confetti");
  SceneEffectsManager& m = Manager();
  m.globalAnimationDelay = 0;
  m.animationVariance = 0;
  m.TriggerCorrectAnimations();
  p.PlayParticles();
  TakeAll();
  ClearAll();
  ASSERT_TRUE(p.IsPlaying());
  m.SetAllToIdle();
  TakeAll();
  // Longer than the two seconds after which the interrupted reaction would have gone idle, so a
  // leftover one would appear as a second "TriggerIdle".
  Run(3);
  EXPECT_EQ(recorders[0]->Names(), std::vector<std::string>{"TriggerIdle"}) << "at once, and no later idle";
  EXPECT_FALSE(p.IsPlaying());
}

TEST_F(SceneEffectsManagerTest, ADisabledManagerDoesNotListen) {
  Decoration("Plant");
  SceneEffectsManager& m = Manager();
  // Disabling comes after a normal start, so this checks that a manager which was listening stops
  // doing so.
  m.SetEnabled(false);
  TakeAll();
  ClearAll();
  RoundEvents::TriggerRoundComplete(0, RoundResult::Correct, nullptr);
  Run(3);
  EXPECT_TRUE(recorders[0]->Names().empty());
}

}  // namespace
