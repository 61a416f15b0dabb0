/*
 * Forwards the game's calls to the host plugin and passes each result through LogFailedCall, which
 * logs the error of a Failed call and hands the result back unchanged, so the caller still sees
 * the outcome.
 */
#include "host/bridge/NativeAPI.h"

#include "platform/base/Log.h"

namespace FlutterLumoIntegration {
namespace {

platform::HostCallResult LogFailedCall(platform::HostCallResult result) {
  if (result.status == platform::HostCallStatus::Failed) platform::Log::Info(result.error);
  return result;
}

}  // namespace

platform::HostCallResult NativeAPI::SendMessageToFlutter(const std::string& text) {
  return LogFailedCall(platform::HostPlugin::SendMessage(text));
}

platform::HostCallResult NativeAPI::OnSceneLoaded(const platform::Scene& scene, platform::LoadSceneMode /*mode*/) {
  return LogFailedCall(
      platform::HostPlugin::SendSceneLoaded(scene.Name(), scene.BuildIndex(), scene.IsLoaded(), scene.IsValid()));
}

}  // namespace FlutterLumoIntegration
