#pragma once

#include <string_view>

namespace platform {

// The kind of system the game runs on.
enum class RuntimePlatform { LinuxPlayer, WindowsPlayer, OSXPlayer, Android, IPhonePlayer, WebGLPlayer, Other };

class Platform {
 public:
  // The build's own system unless a test or host has set another.
  static RuntimePlatform Current();
  static void SetCurrent(RuntimePlatform p);
  static void ResetCurrent();  // back to the build's own system
  static RuntimePlatform BuildPlatform();

  static std::string_view Name() { return NameOf(Current()); }
  // The enumerator's name: "LinuxPlayer", "Android", ...
  static std::string_view NameOf(RuntimePlatform p);
  static bool IsMobile(RuntimePlatform p) {
    return p == RuntimePlatform::Android || p == RuntimePlatform::IPhonePlayer;
  }
};

}  // namespace platform
