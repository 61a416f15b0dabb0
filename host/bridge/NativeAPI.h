#pragma once

#include <string>

#include "platform/embed/HostPlugin.h"
#include "platform/scene/Scene.h"

namespace FlutterLumoIntegration {

// The game's two calls towards the host plugin. A failed call is logged at information level
// with its message and the message is lost; a plugin that cannot be resolved is left to the
// caller (the result says Unresolved). Nothing is retried.
class NativeAPI {
 public:
  // "onLumoMessage"(text).
  static platform::HostCallResult SendMessageToFlutter(const std::string& text);
  // "onLumoSceneLoaded"(name, build index, loaded, valid); the load mode is not passed.
  static platform::HostCallResult OnSceneLoaded(const platform::Scene& scene, platform::LoadSceneMode mode);
};

}  // namespace FlutterLumoIntegration
