#include "host/ProcessState.h"

#include "core/config/CidConfigLoader.h"
#include "core/config/LocalizedText.h"
#include "core/content/ContentRegistry.h"
#include "core/content/VfxService.h"
#include "core/engine/GameEngine.h"
#include "host/activity/ActivityPayloadStore.h"
#include "host/activity/AddressablesHandler.h"
#include "host/loading/LoadingSceneController.h"
#include "playspace/DraggableObject.h"
#include "playspace/DropZone.h"
#include "playspace/themes/ThemePrefabStore.h"
#include "presentation/audio/GenericAudioPlayer.h"
#include "presentation/tutorial/TutorialController.h"

namespace Quorvel {

void ProcessState::ForgetActivity() {
  Content::ContentRegistry::ReleaseAll();
  VfxService::Cleanup();
  Engine::Themes::ThemePrefabStore::Clear();
  DropZone::SetActiveDropZones(nullptr);
  Engine::GameEngine::ResetActivityFlags();
  // The level's sounds and texts, held past its content's release otherwise.
  DraggableObject::SetPickupSfx(nullptr);
  DraggableObject::SetDropSfx(nullptr);
  DraggableObject::SetCollisionSfx(nullptr);
  LocalizedText::InitializeFromCid({});
  // Stamps of the game clock, which a new world starts again from zero.
  GenericAudioPlayer::ResetCooldowns();
  // The main scene's tutorial; the next main scene brings its own.
  Tutorial::TutorialController::ClearInstance();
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
