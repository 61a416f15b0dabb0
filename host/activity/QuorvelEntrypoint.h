#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "host/activity/ActivityEntrypointBase.h"
#include "host/activity/ActivityInfo.h"
#include "host/loading/LoadingScene.h"
#include "platform/base/Event.h"
#include "platform/routines/Task.h"
#include "platform/scene/World.h"

namespace Quorvel::ActivityBridge {

// The game's own record in the start document; it has no fields (the level is read by the
// loading flow from the raw document).
class QuorvelActivityInfo : public Vantor::ActivityBridge::ActivityInfo {};

// The game as the launcher sees it: Start hands the start document to ActivityPayloadStore and
// opens the built-in scene "Loading", whose flow takes over; Stop tears the game down in a fixed
// order so that the next activity can start in the same process.
class QuorvelEntrypoint final : public Vantor::ActivityBridge::ActivityEntrypointBase<QuorvelActivityInfo> {
 public:
  static constexpr const char* s_StartPayloadStore = "QuorvelEntrypoint.Start.ActivityPayloadStore";
  static constexpr const char* s_StartLoadScene = "QuorvelEntrypoint.Start.LoadSceneAsync";
  static constexpr const char* kLoadingSceneName = Engine::Loading::kLoadingSceneName;
  static constexpr int kDrainTimeoutMs = 5000;

  // Throws ActivityPayloadReadFailure for a document that is not valid JSON. Use Create, which
  // also makes the new entry point Instance.
  explicit QuorvelEntrypoint(std::string_view activityStartPayload);
  static std::shared_ptr<QuorvelEntrypoint> Create(std::string_view activityStartPayload);
  // Installs Create as the launcher's factory for "lumo_quorvel".
  static void InstallLauncherFactory();

  // The entry point created last; null once its own Stop ran (or it is gone).
  static std::shared_ptr<QuorvelEntrypoint> Instance();

  // Stops every routine of the first live component of that type in the loaded scenes.
  template <class T>
  static void TryStopCoroutinesOnType() {
    if (platform::World* world = platform::World::Current())
      if (T* component = world->FindFirst<T>()) component->StopAllRoutines();
  }
  // The same by registered type name, for components this layer does not include.
  static void TryStopCoroutinesOnTypeName(std::string_view typeName);
  // Destroys the active object of that name, when there is one.
  static void TryDestroySingletonByName(std::string_view objectName);

  bool IsStarted() const { return _isStarted; }

 protected:
  platform::Task<> Start() override;
  platform::Task<> Stop() override;

 private:
  std::string _rawPayloadJson;
  bool _isStarted = false;
};

}  // namespace Quorvel::ActivityBridge
