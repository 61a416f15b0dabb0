#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "host/activity/IActivityEntrypoint.h"
#include "platform/audio/AudioListener.h"
#include "platform/base/Event.h"
#include "platform/render/Camera.h"
#include "platform/routines/Task.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace FlutterLumoIntegration {

// Runs at most one activity inside the launcher scene: creates its entry point for an engine
// type, launches it, relays its completion to whoever started it, and on exit tears it down,
// shows the launcher's own view again and reclaims memory in stages. Lives on the bridge
// object beside FlutterBridge.
class ActivityLauncher : public platform::Component {
  QV_COMPONENT(ActivityLauncher)
 public:
  static void Register();

  static constexpr const char* LOG_TAG = "[ActivityLauncher]";
  static constexpr const char* kQuorvelEngineType = "lumo_quorvel";
  static constexpr const char* s_GetActivityEntrypoint = "ActivityLauncher.GetActivityEntrypoint";
  static constexpr const char* s_StartActivitySync = "ActivityLauncher.StartActivity.Sync";
  static constexpr const char* s_DeferredHeavyGc = "ActivityLauncher.HeavyReclamation";

  using CompletionCallback = std::function<platform::Task<>()>;
  // Makes the game's entry point from the start document; may throw when the document cannot
  // be read (the start is then logged at exception level and refused).
  using EntrypointFactory =
      std::function<std::shared_ptr<Vantor::ActivityBridge::IActivityEntrypoint>(const std::string& activityStartResponse)>;

  // The seam through which the game's entry point is made for "lumo_quorvel". Until the game
  // installs one, that engine type finds nothing and is refused like an unknown one.
  static void SetQuorvelEntrypointFactory(EntrypointFactory factory);
  static bool HasQuorvelEntrypointFactory();

  // Fire-and-forget. Ignored while an activity is present (from its creation until its exit,
  // completion included).
  void StartActivity(std::string engineType, std::string activityStartResponse, std::string addressablesCdnPath,
                     CompletionCallback onActivityCompleted);
  // Exits the present activity and reclaims memory; nothing when there is none. A call while an
  // exit of the present activity is under way waits for that same exit.
  platform::Task<> ExitActivity();
  // The entry point for the engine type, or null (logged) when there is none.
  std::shared_ptr<Vantor::ActivityBridge::IActivityEntrypoint> GetActivityEntrypoint(
      const std::string& engineType, const std::string& activityStartResponse);
  void HandleActivityEvent(Vantor::ActivityBridge::IActivityEntrypoint& sender,
                           const Vantor::ActivityBridge::IActivityEvent& activityEvent);
  // Enables or disables the launcher camera and listener, then (de)activates their objects.
  void SetLauncherSceneVisible(bool visible);

  bool HasActivity() const { return static_cast<bool>(*_currentActivity); }
  // The short type name of an entry point ("QuorvelEntrypoint").
  static std::string ActivityTypeName(const Vantor::ActivityBridge::IActivityEntrypoint& activity);

  // The catalog base launched when a start request gives an empty one; empty: none.
  std::string defaultContentBase;

  // Scene data.
  platform::Ref<platform::Camera> _launcherCamera;
  platform::Ref<platform::AudioListener> _launcherAudioListener;

 private:
  platform::Task<> StartActivityAsync(std::string engineType, std::string activityStartResponse,
                                      std::string addressablesCdnPath, CompletionCallback onActivityCompleted);
  platform::Task<> ExitActivityAsync();
  platform::Task<> RunCompletion();
  bool ExitUnderWayStopsPresentActivity() const;

  platform::Transient<std::shared_ptr<Vantor::ActivityBridge::IActivityEntrypoint>> _currentActivity;
  platform::Transient<platform::Subscription> activityEventSubscription_;
  platform::Transient<CompletionCallback> _onActivityCompleted;
  platform::Transient<platform::Task<>> exitUnderWay_;  // the exit later cleanups join
  // The activity that exit stops; weak, so the reclamation after it can free the entry point.
  platform::Transient<std::weak_ptr<Vantor::ActivityBridge::IActivityEntrypoint>> exitTarget_;
};

}  // namespace FlutterLumoIntegration
