#include "host/loading/FlutterBootstrapper.h"

#include <memory>

#include "core/config/CidConfigLoader.h"
#include "core/content/ContentRegistry.h"
#include "host/activity/ActivityPayloadStore.h"
#include "platform/base/Log.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/World.h"

namespace Quorvel::Engine {

using platform::Log;

void FlutterBootstrapper::OnStart() { StartRoutine(Boot()); }

void FlutterBootstrapper::OnDestroy() { StopAllRoutines(); }

platform::Routine FlutterBootstrapper::Boot() {
  // In a normal start the loading flow has already published the content, so no frame is lost.
  if (!Content::ContentRegistry::IsInitialized())
    co_await platform::WaitUntil([] { return Content::ContentRegistry::IsInitialized(); });
  std::string document;
  if (ActivityBridge::ActivityPayloadStore::TryConsume(document))
    ApplyCidJson(document);
  else if (autoStartWithSample && !sampleCidJson.empty())
    ApplyCidJson(sampleCidJson);
}

void FlutterBootstrapper::ApplyCidJson(const std::string& cidJson) {
  if (!gameEngine) {
    if (platform::World* world = GetWorld())
      if (GameEngine* found = world->FindFirst<GameEngine>()) gameEngine = platform::Ref<GameEngine>(found);
  }
  if (!gameEngine) {
    Log::Error("FlutterBootstrapper: GameEngine not found in scene.");
    return;
  }
  StartRoutine(ParseAndStart(cidJson));
}

platform::Routine FlutterBootstrapper::ParseAndStart(std::string cidJson) {
  co_await platform::WaitForNextFrame();
  // Shared with the audio service's callback, which may come after this component is gone.
  auto audioReady = std::make_shared<bool>(false);
  auto level = CidConfigLoader::ParseCidJson(cidJson, /*preloadAudio=*/true, [audioReady] { *audioReady = true; });
  if (!level) {
    Log::Error("FlutterBootstrapper: Failed to parse CID; cannot start level.");
    co_return;
  }
  // A named awaiter: g++ 12 mishandles a capturing lambda temporary inside a co_await.
  platform::WaitUntil untilAudioReady([audioReady] { return *audioReady; });
  co_await untilAudioReady;
  if (GameEngine* engine = gameEngine.Get()) engine->InitializeAndRun(std::move(level));
}

void FlutterBootstrapper::Register() {
  platform::ComponentRegistry::Instance()
      .Register<FlutterBootstrapper>("FlutterBootstrapper")
      .Field("gameEngine", &FlutterBootstrapper::gameEngine)
      .Field("autoStartWithSample", &FlutterBootstrapper::autoStartWithSample)
      .Field("sampleCidJson", &FlutterBootstrapper::sampleCidJson);
}

}  // namespace Quorvel::Engine
