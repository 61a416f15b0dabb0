/*
 * Takes the entry point through its life: created from a JSON document, launched with a base
 * address, then exited, with the world checked after each stage. Launch brings up the scene named
 * "Loading", so each test first registers a source for that name, either a bare scene or one that
 * runs on to the main scene. Launch and exit return tasks, and the tests step the world until
 * those are done. The current entry point, the pending document, the content registry and the main
 * scene handle are reached through statics, so state could leak between tests and the fixture
 * resets what it touches.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/engine/GameEngine.h"
#include "host/activity/ActivityBridgeSignals.h"
#include "host/activity/ActivityLauncher.h"
#include "host/activity/QuorvelEntrypoint.h"
#include "platform/render/Camera.h"
#include "platform/render/PlatformInfo.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"
#include "presentation/camera/CameraTransitionController.h"
#include "tests/host/loading/LoadingTestSupport.h"
#include "tests/support/LogCapture.h"

// Stands in for the effects component the stop names: a routine that counts frames.
class SceneEffectsManager : public platform::Component {
  QV_COMPONENT(SceneEffectsManager)
 public:
  // Public so that a test can compare the count before and after a stop.
  int frames = 0;
  void OnStart() override { StartRoutine(Count()); }

 private:
  platform::Routine Count() {
    // The loop has no exit of its own, so the count stands still only when something outside ends
    // the routine or its owner.
    for (;;) {
      ++frames;
      co_await platform::WaitForNextFrame();
    }
  }
};

// Counts its start: a loading scene that is unloaded before it shows never starts.
class StartProbe : public platform::Component {
  QV_COMPONENT(StartProbe)
 public:
  // Static because the tests read it after the probe's object may be gone with its scene. It
  // outlives a test too, hence the reset in SetUp.
  static inline int starts = 0;
  void OnStart() override { ++starts; }
};

namespace {

using loadingtest::LoadingFixture;
using platform::LogType;
using Quorvel::ActivityBridge::ActivityBridgeSignals;
using Quorvel::ActivityBridge::ActivityPayloadStore;
using Quorvel::ActivityBridge::QuorvelEntrypoint;
using Quorvel::Content::ContentRegistry;
using Quorvel::Engine::Loading::LoadingSceneController;
using testsupport::LogCapture;

class QuorvelEntrypointTest : public LoadingFixture {
 protected:
  void SetUp() override {
    LoadingFixture::SetUp();
    Vantor::ActivityBridge::AddressablesHandler::Reset();
    StartProbe::starts = 0;
  }
  void TearDown() override {
    // The world goes down first, while the platform a test chose is still in force; the static
    // state is cleared after that.
    LoadingFixture::TearDown();
    Vantor::ActivityBridge::AddressablesHandler::Reset();
    // Undoes the switch to Android in the teardown test, which would otherwise carry over into the
    // tests that follow.
    platform::Platform::ResetCurrent();
  }

  // "Loading" as a plain scene: one object with a start probe.
  void RegisterPlainLoadingScene() {
    // The builder runs when the scene is loaded, not here, so loadingBuilds counts loads that got
    // as far as building.
    world->RegisterSceneSource("Loading", "Assets/Scenes/Loading.lumo", 1, [this](platform::World& w, platform::Scene&) {
      ++loadingBuilds;
      w.CreateObject("LoadingRoot").AddComponent<StartProbe>();
      return true;
    });
  }
  // "Loading" with the real flow, gate open.
  void RegisterFlowLoadingScene() {
    world->RegisterSceneSource("Loading", "Assets/Scenes/Loading.lumo", 1, [this](platform::World& w, platform::Scene&) {
      ++loadingBuilds;
      auto& controller = w.CreateObject("LoadingSceneController").AddComponent<LoadingSceneController>();
      controller.contentCatalog = platform::ContentReference{"Config/ContentCatalog"};
      // Called while the scene is still being built, so the flow does not wait for anyone to let
      // it pass on to the main scene.
      controller.ProceedWithMainScene();
      return true;
    });
  }
  // Done is not the same as succeeded: a test that cares about the outcome also checks
  // IsSucceeded().
  bool Wait(const platform::Task<>& task) {
    return StepUntil([&] { return task.IsDone(); });
  }

  int loadingBuilds = 0;
};

TEST_F(QuorvelEntrypointTest, StartHandsOverTheDocumentAndActivatesLoadingOnce) {
  RegisterPlainLoadingScene();
  const std::string document = R"({"activity_info": {"level_theme_key": "tubes"}})";
  auto entry = QuorvelEntrypoint::Create(document);
  EXPECT_EQ(QuorvelEntrypoint::Instance(), entry);
  auto launch = entry->Launch("");
  ASSERT_TRUE(Wait(launch));
  EXPECT_TRUE(launch.IsSucceeded());
  std::string pending;
  EXPECT_TRUE(ActivityPayloadStore::TryGet(pending));
  EXPECT_EQ(pending, document);
  ASSERT_NE(world->ActiveScene(), nullptr);
  EXPECT_EQ(world->ActiveScene()->Name(), "Loading");

  auto again = entry->Launch("");
  ASSERT_TRUE(Wait(again));
  // The second launch also completes; the extra steps give a repeated scene load time to show up
  // in the count, which must stay at 1.
  Steps(2);
  EXPECT_EQ(loadingBuilds, 1);
}

TEST_F(QuorvelEntrypointTest, StopTearsTheGameDownInOrder) {
  // The catalog comes from the host's base address, as in a real start.
  loadingtest::WriteLevelSource(temp / "src");
  // The content is packed into base/Android while Launch is handed only base, so finding it
  // depends on the Android platform set next.
  ASSERT_TRUE(platform::PackContent(temp / "src", temp / "base/Android").ok);
  platform::Platform::SetCurrent(platform::RuntimePlatform::Android);
  RegisterFlowLoadingScene();
  auto entry = QuorvelEntrypoint::Create("{}");
  int completed = 0;
  // Held to the end of the test: the last check wants silence because the entry point stopped, not
  // because nobody listens.
  auto sub = entry->OnEvent().Subscribe(
      [&](Vantor::ActivityBridge::IActivityEntrypoint&, const Vantor::ActivityBridge::IActivityEvent&) { ++completed; });
  auto launch = entry->Launch((temp / "base").string());
  // Waiting for the first loading scene to go matters below, where finding "Loading" must mean the
  // second one.
  ASSERT_TRUE(StepUntil([&] { return MainSceneLoaded() && !world->FindScene("Loading"); }));
  ASSERT_TRUE(launch.IsSucceeded());
  ASSERT_TRUE(ContentRegistry::IsInitialized());

  // What the running game adds: persistent services, a routine owner in the main scene, and a
  // second loading scene still up.
  for (const char* name : {"AudioManager", "VFXManager", "[CoroutineRunner]"})
    world->KeepAcrossLoads(world->CreateObject(name));
  auto& effects = world->CreateObject("Effects").AddComponent<SceneEffectsManager>();
  // The object is destroyed by the exit, so the plain reference cannot be used afterwards; this
  // one can be asked whether its target still exists.
  platform::Ref<SceneEffectsManager> effectsRef(&effects);
  // Registers the name again, so that the second loading scene is the bare one and does not run
  // the flow a second time.
  RegisterPlainLoadingScene();
  (void)world->LoadSceneAsync("Loading");
  Steps(3);
  ASSERT_NE(world->FindScene("Loading"), nullptr);

  // The round engine's end-of-level signal alone is not a completion: its one call to the host
  // is SignalCompleted, and hearing both would report the level twice.
  Quorvel::Engine::GameEngine::OnLevelCompletedSignal.Raise();
  EXPECT_EQ(completed, 0);
  ActivityBridgeSignals::SignalCompleted();
  EXPECT_EQ(completed, 1);

  // Capturing starts just before the exit, which keeps the launch's own lines out of the
  // comparison.
  LogCapture log;
  auto exit = entry->Exit();
  ASSERT_TRUE(Wait(exit));
  EXPECT_TRUE(exit.IsSucceeded());
  const std::vector<std::string> expected = {"[QuorvelEntrypoint] Stop SignalShutdown (cancel LoadingToken)",
                                             "[QuorvelEntrypoint] Stop DrainCompletion ENTER",
                                             "[QuorvelEntrypoint] Stop DrainCompletion DONE"};
  std::vector<std::string> stopLines;
  // rfind with position 0 is a starts-with test. Only the entry point's own lines are kept, so
  // lines from other parts may fall between the three expected ones.
  for (const auto& line : log.lines)
    if (line.text.rfind("[QuorvelEntrypoint]", 0) == 0) stopLines.push_back(line.text);
  EXPECT_EQ(stopLines, expected);
  for (const auto& line : log.lines) EXPECT_NE(line.type, LogType::Error) << line.text;

  EXPECT_EQ(QuorvelEntrypoint::Instance(), nullptr);
  // The token stays cancelled after the exit, so loading work that looks at it late still sees the
  // stop.
  EXPECT_TRUE(ContentRegistry::LoadingToken().IsCancellationRequested());
  EXPECT_FALSE(ContentRegistry::IsInitialized());
  for (const char* name : {"AudioManager", "VFXManager", "[CoroutineRunner]"})
    EXPECT_EQ(world->FindObject(name), nullptr) << name;
  EXPECT_FALSE(LoadingSceneController::MainSceneHandle().has_value());
  EXPECT_EQ(world->FindScene("Main"), nullptr);
  EXPECT_EQ(world->FindScene("Loading"), nullptr);
  // Each operation still held becomes a failure of its own, with its name, instead of one wrong
  // count.
  for (const auto& op : content->HeldOperations()) ADD_FAILURE() << "still held: " << op.DebugName();
  // The main scene went with its routine owner; a stopped entry point reports nothing more.
  EXPECT_FALSE(effectsRef);
  ActivityBridgeSignals::SignalCompleted();
  EXPECT_EQ(completed, 1);
}

TEST_F(QuorvelEntrypointTest, StopEndsTheRoutinesOfTheNamedComponents) {
  RegisterPlainLoadingScene();
  auto entry = QuorvelEntrypoint::Create("{}");
  ASSERT_TRUE(Wait(entry->Launch("")));
  auto& effects = world->CreateObject("Effects").AddComponent<SceneEffectsManager>();
  // Kept across loads so that the component outlives the exit: its counter can still be read, and
  // a halted count means an ended routine, not a destroyed object.
  world->KeepAcrossLoads(effects.Object());
  Steps(3);
  // Without this the comparison below would also pass for a routine that never ran (0 equals 0).
  ASSERT_GT(effects.frames, 0);
  ASSERT_TRUE(Wait(entry->Exit()));
  const int frames = effects.frames;
  Steps(3);
  EXPECT_EQ(effects.frames, frames);
}

TEST_F(QuorvelEntrypointTest, StopEndsTheCamerasRunningMove) {
  RegisterPlainLoadingScene();
  auto entry = QuorvelEntrypoint::Create("{}");
  ASSERT_TRUE(Wait(entry->Launch("")));
  auto& cameraObject = world->CreateObject("Main Camera");
  // As with the effects above, the camera has to survive the exit for its position to be read.
  world->KeepAcrossLoads(cameraObject);
  cameraObject.AddComponent<platform::Camera>();
  auto& moves = cameraObject.AddComponent<CameraTransitionController>();
  // Leaves the outro started below as the only move under test.
  moves.autoStartOnEnable = false;
  moves.outroTargetObject = &world->CreateObject("Mascot");
  moves.outroTargetObject->GetTransform().SetPosition({6, 0, 8});
  Steps(1);
  moves.RunCameraOutroSequence();
  Steps(3);
  ASSERT_TRUE(Wait(entry->Exit()));
  // Read once the exit is done; a move still running would shift the camera within the next 20
  // steps.
  const platform::Vec3 stoppedAt = cameraObject.GetTransform().Position();
  Steps(20);
  EXPECT_EQ(cameraObject.GetTransform().Position(), stoppedAt) << "the outro no longer moves the camera";
}

TEST_F(QuorvelEntrypointTest, ExitWhileLoadingStillLoadsTakesTheSceneAwayUnseen) {
  RegisterPlainLoadingScene();
  auto entry = QuorvelEntrypoint::Create("{}");
  auto launch = entry->Launch("");
  ASSERT_EQ(loadingBuilds, 0);  // the scene load is under way, not done
  auto exit = entry->Exit();
  ASSERT_TRUE(Wait(exit));
  ASSERT_TRUE(Wait(launch));
  Steps(4);
  // The load already under way is not abandoned: the scene is built once, then unloaded before its
  // objects start, which is why the probe stays at 0.
  EXPECT_EQ(loadingBuilds, 1);
  EXPECT_EQ(world->FindScene("Loading"), nullptr);
  EXPECT_EQ(StartProbe::starts, 0);
}

TEST_F(QuorvelEntrypointTest, TwoExitsUnloadTheMainSceneOnce) {
  PackAndLoad();
  RegisterFlowLoadingScene();
  auto entry = QuorvelEntrypoint::Create("{}");
  auto launch = entry->Launch("");
  ASSERT_TRUE(StepUntil([&] { return MainSceneLoaded(); }));
  LogCapture log;
  auto first = entry->Exit();
  // Called before the world steps again, so the second exit meets the first one still in progress.
  // Both must succeed, and neither may log an error.
  auto second = entry->Exit();
  ASSERT_TRUE(Wait(first) && Wait(second));
  EXPECT_TRUE(first.IsSucceeded());
  EXPECT_TRUE(second.IsSucceeded());
  for (const auto& line : log.lines) EXPECT_NE(line.type, LogType::Error) << line.text;
  EXPECT_EQ(world->FindScene("Main"), nullptr);
  EXPECT_FALSE(LoadingSceneController::MainSceneHandle().has_value());
}

TEST_F(QuorvelEntrypointTest, LauncherStartsAndExitsTheGameThroughItsFactory) {
  RegisterPlainLoadingScene();
  // The test installs no factory itself, so one must already be in place.
  ASSERT_TRUE(FlutterLumoIntegration::ActivityLauncher::HasQuorvelEntrypointFactory());
  auto& launcher = world->CreateObject("Bridge").AddComponent<FlutterLumoIntegration::ActivityLauncher>();
  int completions = 0;
  launcher.StartActivity("lumo_quorvel", R"({"activity_info": {}})", "", [&completions]() -> platform::Task<> {
    ++completions;
    return platform::Task<>::Completed();
  });
  ASSERT_TRUE(StepUntil([&] { return world->FindScene("Loading") != nullptr; }));
  // The launcher created this entry point, so the test reaches it through the static accessor.
  auto entry = QuorvelEntrypoint::Instance();
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(FlutterLumoIntegration::ActivityLauncher::ActivityTypeName(*entry), "QuorvelEntrypoint");
  Steps(2);
  // Raised without naming the launcher or the activity; it has to travel through the entry point's
  // event to reach the callback given to StartActivity.
  ActivityBridgeSignals::SignalCompleted();
  Steps(2);
  EXPECT_EQ(completions, 1);

  LogCapture log;
  ASSERT_TRUE(Wait(launcher.ExitActivity()));
  EXPECT_EQ(log.Count(LogType::Log, "[ActivityLauncher] ExitActivity done activity=QuorvelEntrypoint"), 1);
  EXPECT_FALSE(launcher.HasActivity());
  EXPECT_EQ(world->FindScene("Loading"), nullptr);
}

}  // namespace
