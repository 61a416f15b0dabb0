/*
 * Picks the build's platform from compiler macros and keeps a replaceable current value beside it.
 * That value starts as the detected one; SetCurrent overrides it for the whole process, and
 * ResetCurrent stores the detected one again.
 */
#include "platform/render/PlatformInfo.h"

#include <atomic>

#if defined(__APPLE__)
#include <TargetConditionals.h>
#endif

namespace platform {

namespace {
// The order matters: Android compilers also define __linux__, so the Android test must come before
// the Linux one, and the iPhone test before the general Apple one.
constexpr RuntimePlatform DetectBuildPlatform() {
#if defined(__ANDROID__)
  return RuntimePlatform::Android;
#elif defined(__EMSCRIPTEN__)
  return RuntimePlatform::WebGLPlayer;
#elif defined(__APPLE__) && TARGET_OS_IPHONE
  return RuntimePlatform::IPhonePlayer;
#elif defined(__APPLE__)
  return RuntimePlatform::OSXPlayer;
#elif defined(_WIN32)
  return RuntimePlatform::WindowsPlayer;
#elif defined(__linux__)
  return RuntimePlatform::LinuxPlayer;
#else
  return RuntimePlatform::Other;
#endif
}

std::atomic<RuntimePlatform> g_current{DetectBuildPlatform()};
}  // namespace

// Relaxed order is enough, since the value stands alone and publishes no other data.
RuntimePlatform Platform::Current() { return g_current.load(std::memory_order_relaxed); }
void Platform::SetCurrent(RuntimePlatform p) { g_current.store(p, std::memory_order_relaxed); }
void Platform::ResetCurrent() { SetCurrent(DetectBuildPlatform()); }
RuntimePlatform Platform::BuildPlatform() { return DetectBuildPlatform(); }

std::string_view Platform::NameOf(RuntimePlatform p) {
  switch (p) {
    case RuntimePlatform::LinuxPlayer: return "LinuxPlayer";
    case RuntimePlatform::WindowsPlayer: return "WindowsPlayer";
    case RuntimePlatform::OSXPlayer: return "OSXPlayer";
    case RuntimePlatform::Android: return "Android";
    case RuntimePlatform::IPhonePlayer: return "IPhonePlayer";
    case RuntimePlatform::WebGLPlayer: return "WebGLPlayer";
    case RuntimePlatform::Other: return "Other";
  }
  return "Other";
}

}  // namespace platform
