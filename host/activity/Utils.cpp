/*
 * Translates the running platform into the fixed folder name under which its content is found.
 */
#include "host/activity/Utils.h"

#include "platform/base/Log.h"
#include "platform/render/PlatformInfo.h"

namespace Vantor::ActivityBridge {

std::string Utils::GetPlatform() {
  using platform::RuntimePlatform;
  const RuntimePlatform current = platform::Platform::Current();
  switch (current) {
    case RuntimePlatform::OSXPlayer: return "OSX";
    case RuntimePlatform::WindowsPlayer: return "Windows";
    case RuntimePlatform::IPhonePlayer: return "iOS";
    case RuntimePlatform::Android: return "Android";
    case RuntimePlatform::WebGLPlayer: return "WebGL";
    // Any platform without a case leaves the switch and reaches the error below, so callers have
    // to be ready for an empty text.
    default: break;
  }
  platform::Log::Error("Cannot get playtform for type: " + std::string(platform::Platform::NameOf(current)));
  return {};
}

}  // namespace Vantor::ActivityBridge
