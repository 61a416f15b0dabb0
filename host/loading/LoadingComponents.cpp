#include "host/loading/LoadingComponents.h"

#include "host/activity/QuorvelEntrypoint.h"
#include "host/loading/FlutterBootstrapper.h"
#include "host/loading/LoadingGateOpener.h"
#include "host/loading/LoadingSceneController.h"
#include "platform/content/ContentReference.h"
#include "platform/scene/ComponentRegistry.h"

namespace Quorvel {

void RegisterLoadingComponents() {
  using Engine::Loading::LoadingGateOpener;
  using Engine::Loading::LoadingSceneController;
  auto& registry = platform::ComponentRegistry::Instance();
  registry.Register<LoadingSceneController>("LoadingSceneController")
      .Field("mainSceneAddress", &LoadingSceneController::mainSceneAddress)
      .Field("logProgress", &LoadingSceneController::logProgress)
      .Field("contentCatalog", &LoadingSceneController::contentCatalog)
      .Field("prefabsLabel", &LoadingSceneController::prefabsLabel)
      .Field("audioLabel", &LoadingSceneController::audioLabel)
      .Field("configLabel", &LoadingSceneController::configLabel)
      .Field("dependenciesLabel", &LoadingSceneController::dependenciesLabel)
      .Field("vfxLabel", &LoadingSceneController::vfxLabel)
      .Field("statusText", &LoadingSceneController::statusText)
      .Method("ProceedWithMainScene", &LoadingSceneController::ProceedWithMainScene);
  registry.Register<LoadingGateOpener>("LoadingGateOpener").Field("controller", &LoadingGateOpener::controller);
  registry.Register<Engine::FlutterBootstrapper>("FlutterBootstrapper")
      .Field("gameEngine", &Engine::FlutterBootstrapper::gameEngine)
      .Field("autoStartWithSample", &Engine::FlutterBootstrapper::autoStartWithSample)
      .Field("sampleCidJson", &Engine::FlutterBootstrapper::sampleCidJson);
  ActivityBridge::QuorvelEntrypoint::InstallLauncherFactory();
}

}  // namespace Quorvel
