// A level played by the scripted child in the main scene with the default content, seen from
// what shows the round: the round lights, the theme's reacting scenery and the level's
// completion effect, and the mascot.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/RoundLightLetters.h"
#include "core/config/CidConfigLoader.h"
#include "core/engine/GameEngine.h"
#include "core/engine/RoundEvents.h"
#include "core/engine/RoundProgressManager.h"
#include "platform/anim/Animator.h"
#include "platform/base/Time.h"
#include "playspace/decorations/DecorationObject.h"
#include "playspace/decorations/ParticleObject.h"
#include "presentation/effects/UI_ParticleSystem.h"
#include "presentation/effects/VFXManager.h"
#include "platform/scene/SceneObject.h"
#include "tests/support/HeadlessChild.h"
#include "tests/support/HeadlessWorld.h"
#include "tests/support/LogCapture.h"
#include "tests/support/Examples.h"

namespace {

using Quorvel::Engine::RoundEvents;

// The limit handed to the scripted child for one whole level, in seconds.
constexpr double kLevelBudgetSeconds = 240.0;

using testsupport::ReadExample;

// The round lights of the main scene, one letter each: '-' hidden, 'o' off, 'C' current,
// 'D' done, '?' any other mix of looks.
std::string Lights(platform::World& world) {
  const platform::SceneObject* container = world.FindObject("roundLightsContainer");
  // Returns words instead of letters, so a comparison against light patterns fails with the reason
  // in its output.
  if (!container) return "no container";
  return testsupport::RoundLightLetters(*container);
}

// Looks at the scene after every frame: the state each decoration's state machine is in or
// heading to, and when the completion effect's copy is first seen.
class SceneWatcher : public platform::Component {
  QV_COMPONENT(SceneWatcher)
 public:
  // One state of a decoration and the game time of the frame in which it was first seen.
  struct Entered {
    double at;
    std::string state;
  };
  SceneWatcher() = default;
  SceneWatcher(const SceneWatcher&) = default;

  void OnLateUpdate() override {
    platform::World* world = GetWorld();
    for (auto* decoration : world->FindAll<Quorvel::Engine::DecorationObject>()) {
      const auto* animator = decoration->GetComponent<platform::Animator>();
      if (!animator) continue;
      // During a transition the state being entered counts, so a reaction is timed from the start
      // of the blend and not from its end.
      const std::string state = animator->IsInTransition() ? animator->NextStateName() : animator->CurrentStateName();
      // Histories are keyed by object name, so decorations sharing a name would share one history.
      auto& seen = (*states)[decoration->Object().Name()];
      // Only a change of state is stored; a state held over many frames gives a single entry with
      // its first time.
      if (seen.empty() || seen.back().state != state) seen.push_back({platform::Time::GameTime(), state});
    }
    // The search passes over the hidden template, so a hit means an active copy, which carries the
    // template's name. Only the first sighting is kept.
    if (*effectSeenAt < 0 && world->FindObject("LevelCompleteFireworks")) *effectSeenAt = platform::Time::GameTime();
    if (platform::SceneObject* lever = world->FindObject("Lever"))
      if (const auto* animator = lever->GetComponent<platform::Animator>()) {
        // Unlike the decorations, the lever is recorded by its current state alone, so a new state
        // appears only when the transition into it is over.
        const std::string state = animator->CurrentStateName();
        if (state != *leverState) leverStates->push_back(state);
        *leverState = state;
      }
  }

  platform::Transient<std::map<std::string, std::vector<Entered>>> states;
  platform::Transient<double> effectSeenAt;  // negative until seen
  platform::Transient<std::vector<std::string>> leverStates;  // every state the lever entered
  platform::Transient<std::string> leverState;
  // The mark must start negative, because zero would read as already seen and stop the search for
  // the effect.
  void OnCreate() override { *effectSeenAt = -1; }
};

class RoundPresentationLevelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(game.Boot(error)) << error;
  }
  // Runs one example level from start to completion. An ASSERT failing in here leaves only this
  // helper and not the calling test, so callers check their recorded times or counts before
  // relying on them.
  void Play(const char* example, const std::string& completionEffect = "") {
    testsupport::HeadlessChild child(game);
    std::string error;
    auto level = Quorvel::CidConfigLoader::ParseCidJson(ReadExample(example), false, {});
    ASSERT_TRUE(level);
    // Assigned even when empty, so a test that passes no effect runs a level that names none.
    level->vfxAllRoundsCompleted = completionEffect;  // only level assets name one
    ASSERT_NE(game.Engine(), nullptr);
    game.Engine()->InitializeAndRun(level);
    ASSERT_TRUE(child.PlayLevel(kLevelBudgetSeconds, error)) << error;
  }
  SceneWatcher& Watch() { return game.World().CreateObject("Watcher").AddComponent<SceneWatcher>(); }
  // Game times of the round completions, the level's end and its completion signal.
  struct Timeline {
    std::vector<double> roundsDone;
    double allDone = -1, signalled = -1;
  };
  // The handlers write to the caller's timeline by reference, so it must outlive the returned set.
  // Callers declare the timeline first and keep the set in a local while the level plays.
  platform::SubscriptionSet Record(Timeline& t) {
    platform::SubscriptionSet subs;
    subs += RoundEvents::OnRoundComplete.Subscribe([&t](const auto&) { t.roundsDone.push_back(platform::Time::GameTime()); });
    subs += RoundEvents::OnAllRoundsComplete.Subscribe([&t](const auto&) { t.allDone = platform::Time::GameTime(); });
    subs += Quorvel::Engine::GameEngine::OnLevelCompletedSignal.Subscribe([&t] { t.signalled = platform::Time::GameTime(); });
    return subs;
  }

  testsupport::HeadlessWorld game;
};

TEST_F(RoundPresentationLevelTest, TheRoundLightsFollowTheRounds) {
  std::vector<std::string> seen;
  platform::SubscriptionSet subs;
  // Subscribed after the scene's display, so each snapshot shows what the display made of it.
  subs += RoundEvents::OnRoundInit.Subscribe([&](const auto&) { seen.push_back("init " + Lights(game.World())); });
  subs += RoundEvents::OnRoundStart.Subscribe(
      [&](const auto& e) { seen.push_back("start " + std::to_string(e.RoundIndex()) + " " + Lights(game.World())); });
  subs += RoundEvents::OnRoundComplete.Subscribe(
      [&](const auto& e) { seen.push_back("done " + std::to_string(e.RoundIndex()) + " " + Lights(game.World())); });
  Play("counting_tt_tubes.json");
  // Three rounds use three of the eight lights and the other five stay hidden. The next light
  // turns current as soon as a round completes, not when the next one starts: "done 0" already
  // shows DCo.
  const std::vector<std::string> expected{"init Coo-----",    "start 0 Coo-----", "done 0 DCo-----", "start 1 DCo-----",
                                          "done 1 DDC-----", "start 2 DDC-----", "done 2 DDD-----"};
  EXPECT_EQ(seen, expected);
  auto* display = game.World().FindFirst<Quorvel::Engine::RoundProgressManager>();
  ASSERT_NE(display, nullptr);
  EXPECT_TRUE(display->AreAllRoundsCompleted());
}

TEST_F(RoundPresentationLevelTest, TheThemesConfettiPlaysAfterEveryCorrectRound) {
  std::vector<std::string> seen;
  platform::SubscriptionSet subs;
  // Scenery that does not exist counts as not playing, so the missing confetti shows up as "still"
  // instead of crashing the test.
  auto confettiPlays = [&] {
    auto* confetti = game.World().FindFirst<Quorvel::Engine::ParticleObject>();
    return confetti && confetti->IsPlaying();
  };
  // The theme's scenery exists once the level has applied the theme; listening from the first
  // round start on puts these listeners after the confetti's own.
  subs += RoundEvents::OnRoundStart.Subscribe([&](const auto& e) {
    // The inner listeners are added at round 0 only; adding them at every start would record later
    // events several times over.
    if (e.RoundIndex() != 0) return;
    seen.push_back(std::string("start 0") + (confettiPlays() ? " playing" : ""));
    subs += RoundEvents::OnRoundComplete.Subscribe([&](const auto& done) {
      seen.push_back(std::to_string(done.RoundIndex()) + (confettiPlays() ? " playing" : " still"));
    });
    subs += RoundEvents::OnRoundStart.Subscribe([&](const auto& next) {
      seen.push_back("start " + std::to_string(next.RoundIndex()) + (confettiPlays() ? " playing" : ""));
    });
  });
  Play("counting_ps_market.json");
  // The inner start listener first reports round 1, so "start 0" appears once. A start entry
  // without "playing" shows that the confetti of the round before has stopped.
  const std::vector<std::string> expected{"start 0", "0 playing", "start 1", "1 playing", "start 2", "2 playing"};
  EXPECT_EQ(seen, expected) << "stopped again by every new round";
}

TEST_F(RoundPresentationLevelTest, TheThemesDecorationsReactToEveryRoundAndSettle) {
  SceneWatcher& watcher = Watch();
  Timeline timeline;
  platform::SubscriptionSet subs = Record(timeline);
  Play("counting_tt_tubes.json");
  ASSERT_EQ(timeline.roundsDone.size(), 3u);
  const auto& states = *watcher.states;
  ASSERT_EQ(states.size(), 2u) << "the tubes theme's two decorations";
  constexpr double kFrame = testsupport::HeadlessWorld::kFrame;
  for (const auto& [name, entered] : states) {
    SCOPED_TRACE(name);
    std::vector<std::string> sequence;
    for (const auto& e : entered) sequence.push_back(e.state);
    // Seven entries for three rounds: round r reacts at index 1 + 2r and is idle again at 2 + 2r,
    // so round 1 uses entries 3 and 4.
    const std::vector<std::string> expected{"Idle", "Correct", "Idle", "Correct", "Idle", "Correct", "Idle"};
    // This has to be an ASSERT, as the loop below indexes up to entry 6.
    ASSERT_EQ(sequence, expected);
    for (std::size_t r = 0; r < 3; ++r) {
      SCOPED_TRACE("round " + std::to_string(r));
      const double reacted = entered[1 + 2 * r].at - timeline.roundsDone[r];
      EXPECT_GE(reacted, 0.5 - 1e-6) << "after the scene effects' delay";
      // The reaction is due 0.5 to 0.8 s after the round completes; the three extra frames cover
      // the sampling and the start of the transition.
      EXPECT_LE(reacted, 0.5 + 0.3 + 3 * kFrame) << "within the random extra wait";
      EXPECT_NEAR(entered[2 + 2 * r].at - entered[1 + 2 * r].at, 2, 2 * kFrame) << "idle after the reaction";
    }
  }
}

TEST_F(RoundPresentationLevelTest, TheLevelsCompletionEffectPlaysBeforeTheLevelEnds) {
  SceneWatcher& watcher = Watch();
  Timeline timeline;
  platform::SubscriptionSet subs = Record(timeline);
  Play("counting_tt_tubes.json", "levelComplete");
  ASSERT_GE(timeline.signalled, 0);
  // An effect that never appeared leaves -1, which fails here because the level's end has a time
  // of zero or later.
  EXPECT_GE(*watcher.effectSeenAt, timeline.allDone);
  EXPECT_LT(*watcher.effectSeenAt, timeline.signalled) << "seen before the completion signal";
  EXPECT_LE(*watcher.effectSeenAt - timeline.allDone, 0.1) << "as the level ends";
}

TEST_F(RoundPresentationLevelTest, ALevelNamingNoCompletionEffectPlaysNone) {
  SceneWatcher& watcher = Watch();
  Timeline timeline;
  platform::SubscriptionSet subs = Record(timeline);
  Play("counting_tt_tubes.json");
  ASSERT_GE(timeline.signalled, 0);
  // Still negative after a full level, so no frame showed the effect. The check above makes sure
  // that the level really reached its completion signal.
  EXPECT_LT(*watcher.effectSeenAt, 0);
}

TEST_F(RoundPresentationLevelTest, TheMainSceneHoldsTheCompletionEffectAndItsUiParticles) {
  VFXManager* effects = VFXManager::Instance();
  ASSERT_NE(effects, nullptr);
  // Asking for the instance would create an empty manager if the scene had none, so it is this id
  // that proves the scene brought its own.
  EXPECT_TRUE(effects->HasVFX("levelComplete"));
  EXPECT_EQ(game.World().FindObject("LevelCompleteFireworks"), nullptr) << "the template itself stays hidden";
  auto* sparkles = game.World().FindFirst<Quorvel::Engine::UI_ParticleSystem>();
  ASSERT_NE(sparkles, nullptr);
  EXPECT_TRUE(sparkles->Enabled()) << "initialised with its particle system";
  EXPECT_FALSE(sparkles->GetComponent<platform::ParticleSystem>()->RendererEnabled()) << "drawn by the UI only";
}

// The mascot's reactions in the order it played them, repeated happy reactions as one "happy+".
std::vector<std::string> MascotReactions(const testsupport::LogCapture& log) {
  const std::string prefix = "CharacterController: Triggering animation '";
  std::vector<std::string> out;
  for (const auto& line : log.lines) {
    if (line.text.rfind(prefix, 0) != 0) continue;
    // Takes the text between the opening quote that ends the prefix and the next quote.
    std::string name = line.text.substr(prefix.size(), line.text.find('\'', prefix.size()) - prefix.size());
    if (name == "reactionHappy") name = "happy+";
    // Only neighbouring happy reactions are merged. Happy, happy, celebrateRoundEnd, happy gives
    // "happy+", "celebrateRoundEnd", "happy+", while any other reaction played twice in a row is
    // kept twice.
    if (out.empty() || out.back() != name || name != "happy+") out.push_back(name);
  }
  return out;
}

TEST_F(RoundPresentationLevelTest, TheMascotWavesPullsTheLeverCheersCelebratesAndPicksTheRaspberryInOrder) {
  SceneWatcher& watcher = Watch();
  // Capturing starts before the level does, so the opening wave is in the log too.
  testsupport::LogCapture log;
  Play("counting_tt_tubes.json");
  // The first round opens with a wave and the later two with the lever. Merging the happy
  // reactions keeps the list independent of how many the child earns in a round.
  const std::vector<std::string> expected{"waveToCamera",        "happy+",          "celebrateRoundEnd",
                                          "roundStartPullLever", "happy+",          "celebrateRoundEnd",
                                          "roundStartPullLever", "happy+",          "celebrateRoundEnd",
                                          "celebrateGameEnd",    "tobboRaspberryPickup"};
  EXPECT_EQ(MascotReactions(log), expected);
  // Two pulls, each followed by a return to "Up"; the first entry is the resting state seen when
  // watching began.
  EXPECT_EQ(*watcher.leverStates, (std::vector<std::string>{"Up", "Pulled", "Up", "Pulled", "Up"}))
      << "the lever prop is pulled at the second and third rounds";
  EXPECT_TRUE(log.Contains("CharacterController: Updated singleDropZone parameter to True for layout type Single"));
}

}  // namespace
