#include "host/HostRuntime.h"

#include <cstdint>
#include <exception>

#include "host/GameStartup.h"
#include "host/activity/ActivityLauncher.h"
#include "host/activity/AddressablesHandler.h"
#include "host/bridge/FlutterBridge.h"
#include "host/bridge/LoggingBridge.h"
#include "host/loading/LoadingScene.h"
#include "host/loading/LoadingSceneController.h"
#include "platform/audio/AudioListener.h"
#include "platform/base/Failure.h"
#include "platform/render/Camera.h"
#include "platform/render/Screen.h"
#include "platform/routines/MainThreadQueue.h"
#include "platform/scene/World.h"

namespace Quorvel {

namespace {
using Mirelo::FlutterUtilities::FlutterBridge;
// Every runtime starts the generator alike, so a level plays the same in each front end.
constexpr std::uint32_t kRandomSeed = 0;
}

std::unique_ptr<HostRuntime> HostRuntime::Create(std::shared_ptr<platform::HostPlugin> plugin, std::string& error,
                                                 Options options) {
  try {
    // Each game's thread is the one that creates it.
    platform::MarkMainThread();
    PrepareGameState(kRandomSeed);
    // The content system is the new world's: nothing an earlier runtime loaded counts.
    Vantor::ActivityBridge::AddressablesHandler::Reset();
    platform::HostPlugin::Install(std::move(plugin));

    std::unique_ptr<HostRuntime> runtime(new HostRuntime());
    runtime->world_ = std::make_unique<platform::World>();
    platform::World& world = *runtime->world_;

    // The launcher scene's objects: the camera and listener the launcher hands over while an
    // activity plays, and the bridge object that lives for the whole session.
    auto& cameraObject = world.CreateObject("LauncherCamera");
    auto& camera = cameraObject.AddComponent<platform::Camera>();
    auto& listener = cameraObject.AddComponent<platform::AudioListener>();
    auto& bridgeObject = world.CreateObject(FlutterBridge::kBridgeObjectName);
    bridgeObject.AddComponent<FlutterBridge>();
    auto& launcher = bridgeObject.AddComponent<FlutterLumoIntegration::ActivityLauncher>();
    launcher._launcherCamera = &camera;
    launcher._launcherAudioListener = &listener;
    launcher.defaultContentBase = options.defaultContentBase;
    bridgeObject.AddComponent<LoggingBridge>();

    const bool registered = options.loadingSceneFile.empty()
                                ? Engine::Loading::RegisterBuiltInLoadingScene(world, error)
                                : Engine::Loading::RegisterLoadingSceneFile(world, options.loadingSceneFile, error);
    if (!registered) {
      platform::HostPlugin::Uninstall();
      return nullptr;
    }
    return runtime;
  } catch (const std::exception& e) {
    error = e.what();
  } catch (...) {
    error = "unknown failure at start-up";
  }
  platform::HostPlugin::Uninstall();
  return nullptr;
}

HostRuntime::~HostRuntime() {
  // Let posted resumptions run, so no task is left suspended when the world goes.
  try {
    for (int i = 0; i < 8; ++i) world_->Step(0);
  } catch (...) {
  }
  // Dropped without a cleanup: let go of what the process-wide stores hold in this world, so
  // the next runtime neither trusts its loaded catalogs nor reaches into its scenes.
  ReleaseProcessWideContent();
  world_.reset();
  platform::MainThreadQueue::Clear();
  platform::HostPlugin::Uninstall();
}

void HostRuntime::ReleaseProcessWideContent() {
  ReleaseGameState();
  (void)Engine::Loading::LoadingSceneController::TakeMainSceneHandle();
  Vantor::ActivityBridge::AddressablesHandler::ReleaseAll();
  Vantor::ActivityBridge::AddressablesHandler::Reset();
}

void HostRuntime::Step(double seconds) {
  platform::RunGuarded([&] { world_->Step(seconds); });
}

void HostRuntime::Deliver(std::string message) {
  platform::HostPlugin::Deliver(FlutterBridge::kBridgeObjectName, FlutterBridge::kReceiveMethod, std::move(message));
}

}  // namespace Quorvel
