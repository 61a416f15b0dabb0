#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/config/GameTuningConfig.h"
#include "core/config/LevelData.h"
#include "core/config/RoundData.h"
#include "core/content/ContentRegistry.h"
#include "core/engine/GameEngine.h"
#include "core/engine/RoundEngineComponents.h"
#include "core/engine/RoundEvents.h"
#include "core/engine/SubtractionHintController.h"
#include "core/engine/SubtractModeTriggerDetector.h"
#include "platform/physics/BoxCollider.h"
#include "playspace/DropZone.h"
#include "core/modes/CountingPhaseState.h"
#include "core/modes/GameModeCameraController.h"
#include "core/modes/Type2Counting.h"
#include "playspace/DraggableObject.h"
#include "host/activity/ActivityPayloadStore.h"
#include "platform/anim/Animator.h"
#include "platform/audio/AudioClip.h"
#include "platform/base/Time.h"
#include "platform/ui/FadeGroup.h"
#include "presentation/audio/AudioManager.h"
#include "presentation/ui/debug/DebugLevelSelectionState.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"
#include "tests/support/LogCapture.h"
#include "tests/support/WorldFixture.h"

using platform::LogType;
using Quorvel::ActivityBridge::ActivityPayloadStore;
using Quorvel::Config::BasicOperationMode;
using Quorvel::Config::GameTuningConfig;
using Quorvel::Config::LearningObjectiveType;
using Quorvel::Config::LevelData;
using Quorvel::Config::RoundData;
using Quorvel::Content::ContentRegistry;
using Quorvel::Engine::GameEngine;
using Quorvel::Engine::IGameMode;
using Quorvel::Engine::LevelContext;
using Quorvel::Engine::RoundEvents;
using Quorvel::Engine::RoundResult;

namespace {

// The text is the key that tests search by, complete with index and result, such as "RoundComplete
// 1 Incorrect".
struct Entry {
  std::string what;
  double time;
};
using Journal = std::vector<Entry>;

// Stamps with game time, so distances between entries follow the stepped frames and not how fast
// the test runs.
void Note(Journal& journal, std::string what) { journal.push_back({std::move(what), platform::Time::GameTime()}); }

// Ends its round after a few frames with a fixed result, noting each call.
class StandInMode : public IGameMode {
 public:
  // The index is the order in which the engine asked for modes. The journal is held by reference
  // and must outlive the mode.
  StandInMode(Journal& journal, int index, RoundResult result) : journal_(journal), index_(index), result_(result) {}
  void Initialize(std::shared_ptr<const LevelContext> context, std::shared_ptr<const RoundData>) override {
    // Remembered for GetRoundResult: without a context that carries the level the mode never
    // reports its result, so each test that waits for a Correct or Incorrect round checks the
    // hand-over as well.
    hadContext_ = context && context->LevelData();
    Note(journal_, "Initialize " + std::to_string(index_));
  }
  // The result only becomes available after the second frame, so the engine has to wait for the
  // routine. The voice line starts after that, at the very end, which leaves it sounding while the
  // engine is already closing the round.
  platform::Routine RunRound() override {
    Note(journal_, "RunRound " + std::to_string(index_));
    co_await platform::WaitForNextFrame();
    co_await platform::WaitForNextFrame();
    done_ = true;
    if (lastWords)
      if (auto* audio = AudioManager::Instance()) audio->PlayVo(lastWords, 1.0f);
  }
  platform::AudioClipPtr lastWords;  // a voice line still sounding when the round ends
  // Stays InProgress until the routine is through, so reading the result too early shows up as a
  // wrong RoundComplete entry.
  RoundResult GetRoundResult() const override { return done_ && hadContext_ ? result_ : RoundResult::InProgress; }
  void Cleanup() override { Note(journal_, "Cleanup " + std::to_string(index_)); }

 private:
  Journal& journal_;
  int index_;
  RoundResult result_;
  bool done_ = false;
  bool hadContext_ = false;
};

// The round engine with stand-in modes, one result per round.
class TestEngine : public GameEngine {
  QV_COMPONENT(TestEngine)

 public:
  TestEngine() = default;
  TestEngine(const TestEngine&) = default;
  // Must be set before the first round, as CreateMode dereferences it for each mode.
  Journal* journal = nullptr;
  // Rounds past the end of this list come out Correct, so a test only fills it when it needs other
  // results.
  std::vector<RoundResult> results;
  platform::AudioClipPtr lastWords;
  // Counts the modes handed out; it doubles as the next mode's index and as the limit check in the
  // derived engine below.
  int made = 0;
  // Ignores the objective, so the tests can pass any type of level without needing its real mode.
  std::unique_ptr<IGameMode> CreateMode(LearningObjectiveType) override {
    int i = made++;
    RoundResult r = i < static_cast<int>(results.size()) ? results[static_cast<std::size_t>(i)] : RoundResult::Correct;
    auto mode = std::make_unique<StandInMode>(*journal, i, r);
    mode->lastWords = lastWords;
    return mode;
  }
};

// Gives each test a world, a short tuning and a journal already listening to the round events.
// Tests build their engine with MakeEngine, start it with a level from Level, and read the journal
// through the helpers.
class GameEngineTest : public testsupport::WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    Quorvel::Engine::RegisterRoundEngineComponents();
    // The store is static, so it is reset on both sides of a test; a document left by one would
    // change how the next engine starts.
    ActivityPayloadStore::Set("");
    // The delays are chosen as whole frames of 1/64 s: 0.25 s is 16 frames, 0.5 s is 32 and 1.0 s
    // is 64. They are exact as float too, so the timeline can be compared without a tolerance.
    tuning = std::make_unique<GameTuningConfig>();
    tuning->prefilledSpawnDelay = 0.25f;
    tuning->leverToSpawnDelay = 0.5f;
    tuning->poofDelay = 0.25f;
    tuning->roundCompletionDelay = 0.5f;
    tuning->endGameOverlayDelay = 1.0f;
    // The registry only gets a reference; the fixture owns the record, so it must be withdrawn
    // before the fixture goes.
    ContentRegistry::SetGameTuningConfig(platform::Ref<GameTuningConfig>(tuning.get()));
    ContentRegistry::SetInitialized(true);
    subs += RoundEvents::OnRoundInit.Subscribe(
        [this](const auto& e) { Note(journal, "RoundInit " + std::to_string(e.TotalRounds())); });
    subs += RoundEvents::OnRoundStart.Subscribe(
        [this](const auto& e) { Note(journal, "RoundStart " + std::to_string(e.RoundIndex())); });
    subs += RoundEvents::OnRoundComplete.Subscribe([this](const auto& e) {
      Note(journal, "RoundComplete " + std::to_string(e.RoundIndex()) + " " + Quorvel::Engine::ToText(e.Result()));
    });
    subs += RoundEvents::OnAllRoundsComplete.Subscribe(
        [this](const auto& e) { Note(journal, "AllRoundsComplete " + std::to_string(e.TotalRounds())); });
    subs += GameEngine::OnLevelCompletedSignal.Subscribe([this] { Note(journal, "Completed"); });
  }
  // The order matters: unsubscribe first so tearing down the world writes nothing more, then
  // destroy the world while the tuning is still registered, and only then take the tuning away.
  void TearDown() override {
    subs.Clear();
    world.reset();
    ContentRegistry::SetGameTuningConfig({});
    ContentRegistry::SetInitialized(false);
    ActivityPayloadStore::Set("");
    // Static flags outlive the world, so they are cleared after it is gone and cannot reach the
    // next test.
    Quorvel::Engine::GameEngine::ResetActivityFlags();
    WorldFixture::TearDown();
  }

  template <class E = TestEngine>
  E& MakeEngine() {
    auto& e = world->CreateObject("GameEngine").AddComponent<E>();
    // Set before the first step, so the engine's own start does not look for a level and the test
    // decides when to run one.
    e.autoStart = false;
    // Only for TestEngine itself: the real engine has no journal, and a class derived from
    // TestEngine does not match and has to be given one by its test.
    if constexpr (std::is_same_v<E, TestEngine>) e.journal = &journal;
    return e;
  }

  // Rounds carry nothing but their index, so there is nothing to spawn and each wait seen in the
  // journal comes from the tuning or the mode.
  static std::shared_ptr<LevelData> Level(int rounds, LearningObjectiveType objective = LearningObjectiveType::Counting) {
    auto level = std::make_shared<LevelData>();
    level->learningObjectiveType = objective;
    for (int i = 0; i < rounds; ++i) {
      auto round = std::make_shared<RoundData>();
      round->roundIndex = i;
      level->rounds.push_back(round);
    }
    return level;
  }

  // Gives up silently after the limit, 31.25 s of game time by default, and leaves the failure to
  // the check that follows. It returns at once if the entry is already there, so tests that run
  // several levels clear the journal first.
  void RunUntil(const std::string& what, int maxFrames = 2000) {
    for (int i = 0; i < maxFrames && !Has(what); ++i) Step();
  }
  bool Has(const std::string& what) const { return Find(what) != nullptr; }
  // Compares the whole text and returns the first match. The pointer goes into the vector, so use
  // it before the next step can append.
  const Entry* Find(const std::string& what) const {
    for (const auto& e : journal)
      if (e.what == what) return &e;
    return nullptr;
  }
  // A missing entry fails the test but does not stop it; the -1 lets the remaining comparisons
  // run.
  double At(const std::string& what) const {
    const Entry* e = Find(what);
    EXPECT_NE(e, nullptr) << what;
    return e ? e->time : -1;
  }
  // Keeps the engine's public events and drops the notes of the modes. "RunRound 0" does not start
  // with "Round" and is left out as well.
  std::vector<std::string> RoundEventOrder() const {
    std::vector<std::string> out;
    for (const auto& e : journal)
      if (e.what.rfind("Round", 0) == 0 || e.what.rfind("All", 0) == 0 || e.what == "Completed") out.push_back(e.what);
    return out;
  }

  std::unique_ptr<GameTuningConfig> tuning;
  Journal journal;
  platform::SubscriptionSet subs;
};

TEST_F(GameEngineTest, ThreeRoundsRaiseTheirEventsInOrderThenSignalCompletion) {
  auto& engine = MakeEngine();
  // The Incorrect round sits in the middle so that both the step into it and the step out of it
  // are seen.
  engine.results = {RoundResult::Correct, RoundResult::Incorrect, RoundResult::Correct};
  Step();
  engine.InitializeAndRun(Level(3));
  RunUntil("Completed");
  const std::vector<std::string> expected{"RoundInit 3",
                                          "RoundStart 0",
                                          "RoundComplete 0 Correct",
                                          "RoundStart 1",
                                          "RoundComplete 1 Incorrect",
                                          "RoundStart 2",
                                          "RoundComplete 2 Correct",
                                          "AllRoundsComplete 3",
                                          "Completed"};
  EXPECT_EQ(RoundEventOrder(), expected);
  // An Incorrect round is followed by the next round like a correct one, and each mode is
  // cleaned up before the next round starts.
  EXPECT_LT(At("Cleanup 1"), At("RoundStart 2") + 1e-9);
  // The clean-up comes after the result is announced; with this tuning 0.75 s lie between the two.
  EXPECT_LE(At("RoundComplete 1 Incorrect"), At("Cleanup 1"));
}

// Exact comparison works because all delays are whole frames. One round takes 48 frames before the
// mode, 2 in it and 48 after it, 98 frames or 1.53125 s from one RoundStart to the next.
TEST_F(GameEngineTest, TheTimelineWaitsTheTuningDelays) {
  auto& engine = MakeEngine();
  Step();
  engine.InitializeAndRun(Level(2));
  RunUntil("Completed");
  // Prefilled delay, then the lever delay, before the mode starts (nothing to spawn costs no frame).
  EXPECT_DOUBLE_EQ(At("RunRound 0") - At("RoundStart 0"), 0.25 + 0.5);
  // The mode is set up only after the spawn delays, in the same frame in which it starts to run.
  EXPECT_DOUBLE_EQ(At("Initialize 0"), At("RunRound 0"));
  // The stand-in's two frames.
  EXPECT_DOUBLE_EQ(At("RoundComplete 0 Correct") - At("RunRound 0"), 2 * kFrame);
  // Poof delay and round-completion delay, then the clean-up and straight into the next round.
  EXPECT_DOUBLE_EQ(At("Cleanup 0") - At("RoundComplete 0 Correct"), 0.25 + 0.5);
  // Equal times mean that no frame passes between cleaning up one round and starting the next.
  EXPECT_DOUBLE_EQ(At("RoundStart 1"), At("Cleanup 0"));
  EXPECT_DOUBLE_EQ(At("AllRoundsComplete 2"), At("Cleanup 1"));
  // Just the overlay delay: this engine was given no end overlay, so no animation adds to it.
  EXPECT_DOUBLE_EQ(At("Completed") - At("AllRoundsComplete 2"), 1.0);
}

TEST_F(GameEngineTest, TheRoundCompleteVoiceWaitsForALineStillSounding) {
  auto& engine = MakeEngine();
  // The length is samples over rate, 4000 / 8000. It has to be longer than one polling step, or a
  // single poll would already find silence.
  engine.lastWords = platform::AudioClip::Create("line", 1, 8000, std::vector<float>(4000, 0.1f));  // 0.5 s
  Step();
  engine.InitializeAndRun(Level(1));
  RunUntil("Cleanup 0");
  // The two fixed pauses are taken off, which leaves only the time spent waiting for the voice.
  double waited = At("Cleanup 0") - At("RoundComplete 0 Correct") - (0.25 + 0.5);
  // Polled every 0.15 s (10 frames of 1/64 s each) until the 0.5 s line has ended.
  EXPECT_GE(waited, 0.5);
  // After three polls 30 frames or 0.469 s have passed and the line still sounds; the fourth comes
  // at 0.625 s. The limit of 0.6875 s allows for that poll and two frames more.
  EXPECT_LE(waited, 0.5 + 0.15625 + 2 * kFrame);
}

TEST_F(GameEngineTest, TheSubtractionHintShowsOnlyDuringSubtractionRounds) {
  auto& engine = MakeEngine();
  auto& hint = world->CreateObject("SubtractHint");
  // A bare object is enough, since the engine only switches it on and off.
  engine.subtractModeSpecialCaseController = &hint;
  auto level = Level(2);
  // Only the first round subtracts. The second keeps the default mode and shows that the hint
  // stays hidden there.
  level->rounds[0]->basicOperationMode = BasicOperationMode::Subtract;
  Step();
  engine.InitializeAndRun(level);
  RunUntil("RunRound 0");
  EXPECT_TRUE(hint.ActiveSelf());
  // The hint must already be off when the step that completed the round is over, not only at the
  // clean-up.
  RunUntil("RoundComplete 0 Correct");
  EXPECT_FALSE(hint.ActiveSelf());
  RunUntil("RunRound 1");
  EXPECT_FALSE(hint.ActiveSelf());
}

TEST_F(GameEngineTest, TheHintHidesAtTheFirstBodyThatIsNotAZoneValidator) {
  auto& hintObject = world->CreateObject("SubtractHint");
  // Kept inactive while it is wired up, because the controller does its work when it is enabled
  // and needs the effect and the volume by then.
  hintObject.SetActive(false);
  auto& hint = hintObject.AddComponent<Quorvel::Engine::SubtractModeSpecialCaseController>();
  auto& vfx = world->CreateObject("HintVfx");
  auto& volume = world->CreateObject("HintVolume");
  // Starts inactive so the check further down proves that the controller switched it on.
  volume.SetActive(false);
  hint.subtractTargetVFX = &vfx;
  hint.subtractVolumeTrigger = &volume;
  auto& validator = world->CreateObject("Validator");
  // This tag is what tells the validator from an object the child moved; the detector passes over
  // bodies that carry it.
  validator.SetTag(DropZone::kValidationTag);
  auto& validatorCollider = validator.AddComponent<platform::BoxCollider>();
  auto& apple = world->CreateObject("apple").AddComponent<platform::BoxCollider>();

  hintObject.SetActive(true);
  // The test never added a detector, so finding one shows that the controller put it on the
  // volume.
  auto* detector = volume.GetComponent<Quorvel::Engine::SubtractModeTriggerDetector>();
  ASSERT_NE(detector, nullptr);
  EXPECT_TRUE(volume.ActiveSelf());
  // Called directly, so the order of the two bodies is fixed and no physics step is needed.
  detector->OnTriggerEnter(validatorCollider);
  EXPECT_TRUE(vfx.ActiveSelf());
  detector->OnTriggerEnter(apple);
  EXPECT_FALSE(vfx.ActiveSelf());
  // Shown again the next time the round engine switches the hint on; one detector only.
  hintObject.SetActive(false);
  hintObject.SetActive(true);
  EXPECT_TRUE(vfx.ActiveSelf());
  // The second switching on must reuse the detector; a new one each time would pile up over a
  // level's subtraction rounds.
  EXPECT_EQ(volume.GetComponents<Quorvel::Engine::SubtractModeTriggerDetector>().size(), 1u);
}

TEST_F(GameEngineTest, TheIntroFadeIsHeldCoveredUntilTheLevelStarts) {
  auto& object = world->CreateObject("GameEngine");
  // Built by hand instead of through MakeEngine: the object stays inactive until the overlay is
  // assigned, as the engine covers the screen when it is first activated.
  object.SetActive(false);
  auto& engine = object.AddComponent<TestEngine>();
  engine.journal = &journal;
  engine.autoStart = false;
  auto& fadeObject = world->CreateObject("IntroFade");
  auto& animator = fadeObject.AddComponent<platform::Animator>();
  auto& panel = fadeObject.CreateChild("Panel");
  auto& group = panel.AddComponent<platform::FadeGroup>();
  // Starts fully clear and on an inactive panel, so the alpha of 1 below can only come from the
  // engine.
  group.SetAlpha(0.0f);
  panel.SetActive(false);
  engine.introFadeOverlay = &animator;
  object.SetActive(true);  // created now, with the fade set
  EXPECT_EQ(group.Alpha(), 1.0f);
  // A running animator would begin fading at once; holding it disabled keeps the screen covered
  // until the level begins.
  EXPECT_FALSE(animator.Enabled());
  Step();
  engine.InitializeAndRun(Level(1));
  Steps(2);
  EXPECT_TRUE(animator.Enabled());
}

TEST_F(GameEngineTest, InitializeAndRunWaitsForTheContent) {
  ContentRegistry::SetInitialized(false);
  auto& engine = MakeEngine();
  Step();
  engine.InitializeAndRun(Level(1));
  // Without content nothing may be raised, not even RoundInit, so the whole journal must stay
  // empty.
  Steps(30);
  EXPECT_TRUE(journal.empty());
  ContentRegistry::SetInitialized(true);
  // The waiting run has to go on by itself within a few frames; the test does not call it again.
  Steps(3);
  EXPECT_TRUE(Has("RoundInit 1"));
  EXPECT_TRUE(Has("RoundStart 0"));
}

TEST_F(GameEngineTest, ALevelWithoutRoundsPlaysNothingAndSignalsNothing) {
  // An empty list and a missing level are refused in the same way, with the same message.
  for (auto level : {Level(0), std::shared_ptr<LevelData>()}) {
    testsupport::LogCapture log;
    journal.clear();
    auto& engine = MakeEngine();
    Step();
    engine.InitializeAndRun(level);
    // 6.25 s of game time, well past the 1.53 s of a whole round, so a late event would have been
    // seen.
    Steps(400);
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(log.Count(LogType::Error, "GameEngine.InitializeAndRun: Provided LevelData is missing rounds."), 1);
    // Removed before the next pass so that only one engine is alive at a time; the step lets the
    // destruction take effect.
    world->Destroy(&engine.Object());
    Step();
  }
}

// A factory that can make the mode of the first rounds only, as a build lacking one would.
class PartlyPlayableEngine : public TestEngine {
  QV_COMPONENT(PartlyPlayableEngine)

 public:
  PartlyPlayableEngine() = default;
  PartlyPlayableEngine(const PartlyPlayableEngine&) = default;
  // At 0 even the first round has no mode; at 1 the level stops at its second round.
  int playableRounds = 0;
  std::unique_ptr<IGameMode> CreateMode(LearningObjectiveType type) override {
    // Refused calls do not raise `made`. With a limit of 1 the first call finds 0 and passes, the
    // second finds 1 and gets null.
    if (made >= playableRounds) return nullptr;
    return TestEngine::CreateMode(type);
  }
};

TEST_F(GameEngineTest, ALevelWithARoundNoModeCanPlayStopsThereAndIsNeverReportedComplete) {
  for (int playable : {0, 1}) {
    SCOPED_TRACE(std::to_string(playable) + " playable rounds");
    testsupport::LogCapture log;
    journal.clear();
    auto& engine = MakeEngine<PartlyPlayableEngine>();
    // MakeEngine fills in the journal for TestEngine only, so it is set here.
    engine.journal = &journal;
    engine.playableRounds = playable;
    Step();
    engine.InitializeAndRun(Level(3, LearningObjectiveType::Groups));
    // Almost 47 s of game time, far more than three rounds and the end would need, so a missing
    // completion is no matter of waiting longer.
    Steps(3000);
    // RoundStart is raised before the engine finds out that it has no mode, so the unplayable
    // round still appears as started, but never as complete.
    std::vector<std::string> expected{"RoundInit 3", "RoundStart 0"};
    if (playable == 1) {
      expected.push_back("RoundComplete 0 Correct");
      expected.push_back("RoundStart 1");
    }
    EXPECT_EQ(RoundEventOrder(), expected) << "no round after it, no level end, no completion signal";
    EXPECT_EQ(log.Count(LogType::Error, "GameEngine: No game mode for objective Groups; the level stops without completing"),
              1);
    world->Destroy(&engine.Object());
    Step();
  }
}

TEST_F(GameEngineTest, TheRealFactoryGivesEveryObjectiveOfThisBuildAMode) {
  // Uses the real engine, because TestEngine replaces the very factory that is tested here.
  auto& engine = MakeEngine<GameEngine>();
  EXPECT_NE(dynamic_cast<Quorvel::Engine::Modes::Type2Counting*>(engine.CreateMode(LearningObjectiveType::Counting).get()),
            nullptr);
  for (auto type : {LearningObjectiveType::BasicAddSubtract, LearningObjectiveType::Fluency,
                    static_cast<LearningObjectiveType>(0), static_cast<LearningObjectiveType>(9)}) {
    SCOPED_TRACE(Quorvel::Config::ToText(type));
    // Counting is checked for its exact class above; for the others, including the two given by
    // number alone, it is enough that a mode comes back.
    EXPECT_NE(engine.CreateMode(type), nullptr);
  }
}

TEST_F(GameEngineTest, TheRoundRootIsNamedByItsIndexAndReplacesThePreviousOne) {
  auto& engine = MakeEngine();
  // Moved off the origin so the last check can tell a root placed at the engine from one left at
  // zero.
  engine.GetTransform().SetPosition({3, 0, 1});
  engine.SetupRoundRoot(2);
  auto* first = world->FindObject("Round_02");
  ASSERT_NE(first, nullptr);
  engine.SetupRoundRoot(3);
  // The old root only disappears with the next step, so looking for it earlier could still find
  // it.
  Step();
  EXPECT_EQ(world->FindObject("Round_02"), nullptr);
  auto* root = world->FindObject("Round_03");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->Parent(), &engine.Object());
  EXPECT_EQ(root->GetTransform().Position(), platform::Vec3(3, 0, 1));
}

TEST_F(GameEngineTest, PhaseFlagsAreClearedWhenALevelStartsAndWhenTheEngineGoesAway) {
  // What an activity stopped mid-count or mid-move leaves behind: the counting phase, the mode
  // camera held over the zones and the number question's drag freeze.
  auto& zone = world->CreateObject("Zone").AddComponent<DropZone>();
  Quorvel::Engine::Modes::GameModeCameraController holder(nullptr);
  // Sets all three static flags and asserts that they are set, so a later clear check cannot pass
  // just because nothing was set. The asserts leave only this lambda when they fail.
  auto leaveFlagsSet = [&] {
    CountingPhaseState::SetActive(true);
    // The zone runs the routine, not the engine, so destroying the engine later does not simply
    // stop the camera move. The flag is up as soon as the routine starts, without a step.
    zone.StartRoutine(holder.TransitionToDropZones({platform::Ref<DropZone>(&zone)}, 26, -10.5f, 68, 1.0f));
    DraggableObject::FreezeDraggableObjects();
    ASSERT_TRUE(CountingPhaseState::IsActive());
    ASSERT_TRUE(Quorvel::Engine::Modes::GameModeCameraController::IsAnyInTransitionPosition());
    ASSERT_TRUE(DraggableObject::AreDraggableObjectsFrozen());
  };
  auto expectFlagsClear = [](const char* when) {
    EXPECT_FALSE(CountingPhaseState::IsActive()) << when;
    EXPECT_FALSE(Quorvel::Engine::Modes::GameModeCameraController::IsAnyInTransitionPosition()) << when;
    EXPECT_FALSE(DraggableObject::AreDraggableObjectsFrozen()) << when;
  };
  auto& engine = MakeEngine();
  Step();

  leaveFlagsSet();
  // No step before the check: the flags have to be clear when the call returns, before any round
  // can read them.
  engine.InitializeAndRun(Level(1));
  expectFlagsClear("when a level starts");

  // Set once more, since the level start has just cleared them and the second case needs them up.
  leaveFlagsSet();
  world->Destroy(&engine.Object());
  Step();
  expectFlagsClear("when the engine goes away");
}

// A stored document keeps the engine enabled and waiting without a word. Otherwise autoStart
// decides: switched on, the engine warns and disables itself; switched off, it stays enabled and
// silent.
TEST_F(GameEngineTest, StartWithoutAHostLevel) {
  struct Case {
    const char* pendingDocument;
    bool autoStart;
    bool expectEnabled;
  };
  const Case cases[] = {{"{\"rounds\":[]}", true, true}, {"", true, false}, {"", false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pendingDocument);
    ActivityPayloadStore::Set(c.pendingDocument);
    testsupport::LogCapture log;
    // Created directly, as MakeEngine would switch autoStart off and hide the default that two of
    // the cases depend on.
    auto& engine = world->CreateObject("GameEngine").AddComponent<TestEngine>();
    engine.journal = &journal;
    if (!c.autoStart) engine.autoStart = false;
    Steps(3);
    EXPECT_EQ(engine.Enabled(), c.expectEnabled);
    EXPECT_EQ(log.Count(LogType::Warning, "GameEngine: No LevelData found"), c.expectEnabled ? 0 : 1);
    EXPECT_TRUE(journal.empty());
    world->Destroy(&engine.Object());
    Step();
  }
}

TEST_F(GameEngineTest, ObjectiveTextPerObjective) {
  struct Case {
    LearningObjectiveType objective;
    // Works on a RoundData with its defaults, so a case with an empty body shows the text that the
    // defaults give, such as "Fill ten frame to 6".
    void (*setup)(RoundData&);
    const char* text;
  };
  const Case cases[] = {
      {LearningObjectiveType::BasicAddSubtract, [](RoundData& r) { r.targetDelta = 3; }, "Add 3"},
      {LearningObjectiveType::BasicAddSubtract, [](RoundData& r) { r.targetDelta = -2; }, "Subtract 2"},
      {LearningObjectiveType::BasicAddSubtract,
       [](RoundData& r) {
         // An explicit mode wins over the sign: -2 would read "Subtract 2" by itself but becomes
         // "Add 2", with the amount shown without its sign.
         r.targetDelta = -2;
         r.basicOperationMode = BasicOperationMode::Add;
       },
       "Add 2"},
      {LearningObjectiveType::BasicAddSubtract,
       [](RoundData& r) {
         // The same rule the other way round: a positive 4 reads as a subtraction once the mode
         // says so.
         r.targetDelta = 4;
         r.basicOperationMode = BasicOperationMode::Subtract;
       },
       "Subtract 4"},
      {LearningObjectiveType::Counting, [](RoundData& r) { r.targetCount = 5; }, "Count to 5"},
      {LearningObjectiveType::Counting, [](RoundData&) {}, "Counting"},
      {LearningObjectiveType::ComposeDecompose, [](RoundData&) {}, "Compose/Decompose: 1 solution"},
      {LearningObjectiveType::TenFrame, [](RoundData& r) { r.tenFrameTarget = 0; }, "Ten Frame"},
      {LearningObjectiveType::TenFrame, [](RoundData&) {}, "Fill ten frame to 6"},
      {LearningObjectiveType::Groups, [](RoundData& r) { r.objectsPerGroup = 3; }, "Group into 3"},
      {LearningObjectiveType::Groups,
       [](RoundData& r) {
         // Both numbers are needed for the long text. The group size alone gives "Group into 3",
         // while the number of groups alone falls back to plain "Groups".
         r.objectsPerGroup = 3;
         r.numberOfGroups = 2;
       },
       "Make 2 groups of 3"},
      {LearningObjectiveType::Groups, [](RoundData& r) { r.numberOfGroups = 2; }, "Groups"},
      {LearningObjectiveType::Fluency, [](RoundData& r) { r.equationString.clear(); }, "Fluency"},
      {LearningObjectiveType::Fluency, [](RoundData&) {}, "Solve: 4 + ? = 10"},
      {static_cast<LearningObjectiveType>(0), [](RoundData& r) { r.objectiveDescription = "Free"; }, "Free"},
  };
  for (const auto& c : cases) {
    LevelData level;
    level.learningObjectiveType = c.objective;
    RoundData round;
    c.setup(round);
    EXPECT_EQ(GameEngine::BuildObjectiveText(level, round), c.text);
  }
}

// A level picked in the development level list starts the engine even with autoStart off and is
// taken once; a pick without rounds is refused with a warning and the start goes on without it.
TEST_F(GameEngineTest, StartTakesTheDevelopmentPickOnce) {
  using Quorvel::Engine::UI::DebugLevelSelectionState;
  // Refusal and play exclude each other here, and the pick stays pending only where a host
  // document goes first.
  struct Case {
    const char* name;
    int rounds;  // -1: the asset holds no level
    bool hostDocument;
    bool expectPlays;
    bool expectRefusal;
    bool expectStillPending;
  };
  const Case cases[] = {
      {"two_rounds", 2, false, true, false, false},
      {"no_rounds", 0, false, false, true, false},
      {"no_level", -1, false, false, true, false},
      {"host_first", 2, true, false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    journal.clear();
    // With a host document the engine leaves the pick untouched, so it neither plays nor warns
    // about it.
    ActivityPayloadStore::Set(c.hostDocument ? "{\"rounds\":[]}" : "");
    auto asset = std::make_shared<Quorvel::Config::LevelAsset>();
    asset->name = c.name;
    asset->level = c.rounds < 0 ? nullptr : Level(c.rounds);
    // Stored before the engine exists, because the engine looks for a pick when it starts.
    DebugLevelSelectionState::Set(asset);
    testsupport::LogCapture log;
    auto& engine = MakeEngine();
    // Two rounds and the end take about 4.06 s, well inside these 9.4 s. The cases that must not
    // play run through all 600 frames.
    RunUntil("Completed", 600);
    EXPECT_EQ(Has("RoundInit 2"), c.expectPlays);
    EXPECT_EQ(Has("Completed"), c.expectPlays);
    EXPECT_EQ(log.Count(LogType::Warning, std::string("GameEngine: Debug-selected level '") + c.name +
                                              "' has no rounds; ignoring selection."),
              c.expectRefusal ? 1 : 0);
    std::shared_ptr<const Quorvel::Config::LevelAsset> left;
    // Also empties the selection, so the pick that the last case leaves behind does not reach
    // another test.
    EXPECT_EQ(DebugLevelSelectionState::TryConsume(left), c.expectStillPending);
    world->Destroy(&engine.Object());
    Step();
  }
  ActivityPayloadStore::Set("");
}

}  // namespace
