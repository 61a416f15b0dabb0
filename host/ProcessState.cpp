#include "host/ProcessState.h"

#include "core/config/CidConfigLoader.h"
#include "core/content/ContentRegistry.h"
#include "core/content/VfxService.h"
#include "core/engine/GameEngine.h"
#include "host/activity/ActivityPayloadStore.h"
#include "host/activity/AddressablesHandler.h"
#include "host/loading/LoadingSceneController.h"
#include "playspace/DropZone.h"
#include "playspace/themes/ThemePrefabStore.h"

namespace Quorvel {

void ProcessState::ForgetActivity() {
  Content::ContentRegistry::ReleaseAll();
  VfxService::Cleanup();
  Engine::Themes::ThemePrefabStore::Clear();
  DropZone::SetActiveDropZones(nullptr);
  Engine::GameEngine::ResetActivityFlags();
  ActivityBridge::ActivityPayloadStore::Set("");
  // Dropped, not unloaded: the stop takes the handle first to unload the scene it names.
  (void)Engine::Loading::LoadingSceneController::TakeMainSceneHandle();
}

void ProcessState::Reset() {
  ForgetActivity();
  Content::ContentRegistry::SetLoadingToken({});
  // A new world brings a new content system: nothing the handler loaded before counts.
  Vantor::ActivityBridge::AddressablesHandler::ReleaseAll();
  Vantor::ActivityBridge::AddressablesHandler::Reset();
  CidConfigLoader::SetAudioSources({});
}

}  // namespace Quorvel
