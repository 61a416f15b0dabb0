/*
 * Fills the component registry with the loading types, then installs the launcher factory. It has
 * to run before the loading scene's text is read.
 */
#include "host/loading/LoadingComponents.h"

#include "host/activity/QuorvelEntrypoint.h"
#include "host/loading/FlutterBootstrapper.h"
#include "host/loading/LoadingGateOpener.h"
#include "host/loading/LoadingSceneController.h"

namespace Quorvel {

void RegisterLoadingComponents() {
  Engine::Loading::LoadingSceneController::Register();
  Engine::Loading::LoadingGateOpener::Register();
  Engine::FlutterBootstrapper::Register();
  ActivityBridge::QuorvelEntrypoint::InstallLauncherFactory();
}

}  // namespace Quorvel
