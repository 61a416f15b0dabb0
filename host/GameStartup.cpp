#include "host/GameStartup.h"

#include "core/GameComponents.h"
#include "core/config/CidConfigLoader.h"
#include "core/content/ContentRegistry.h"
#include "core/content/VfxService.h"
#include "core/engine/GameEngine.h"
#include "host/activity/ActivityPayloadStore.h"
#include "platform/PlatformComponents.h"
#include "platform/base/Random.h"
#include "platform/base/Time.h"
#include "platform/physics/Layers.h"
#include "platform/render/Screen.h"
#include "platform/routines/MainThreadQueue.h"
#include "playspace/DropZone.h"
#include "playspace/themes/ThemePrefabStore.h"
#include "presentation/audio/ContentAudioSources.h"

namespace Quorvel {

namespace {

// What a played level leaves in the process-wide stores.
void ForgetPlayedLevel() {
  Content::ContentRegistry::ReleaseAll();
  Content::ContentRegistry::SetLoadingToken({});
  Content::ContentRegistry::SetAllowedManipulativeLocations({});
  VfxService::Cleanup();
  Engine::Themes::ThemePrefabStore::Clear();
  DropZone::SetActiveDropZones(nullptr);
  Engine::GameEngine::ResetActivityFlags();
  ActivityBridge::ActivityPayloadStore::Set("");
}

}  // namespace

void PrepareGameState(std::uint32_t randomSeed) {
  platform::Time::UseManualSource();
  platform::MainThreadQueue::Clear();
  platform::Random::Shared().InitState(randomSeed);
  platform::RegisterPlatformComponents();
  RegisterGameComponents();
  platform::Layers::ResetToBuiltIn();
  platform::Screen::ResetSize();
  ForgetPlayedLevel();
  InstallContentAudioSources();
}

void ReleaseGameState() {
  ForgetPlayedLevel();
  CidConfigLoader::SetAudioSources({});
}

}  // namespace Quorvel
