#pragma once

#include <memory>
#include <string>

#include "platform/embed/HostPlugin.h"

namespace platform {
class World;
}

namespace Quorvel {

// The game as an embedding host runs it: one world on the manual clock, every component type
// registered, the host plugin installed, the bridge object of the launcher scene and the
// built-in "Loading" scene. The C library, `quorvel host` and the fuzz targets share it.
// Main thread only: the thread that calls Create becomes the main thread. One at a time (the
// plugin, the clock and the stores are process-wide); Create resets the clock and the screen
// size, and each world has its own pointer.
class HostRuntime {
 public:
  struct Options {
    std::string loadingSceneFile;  // empty: the scene built into the binary
    // The catalog base an activity loads when its start request gives an empty one, so a host
    // without content of its own plays this (`quorvel host --content`). Empty: such a start
    // loads no catalog.
    std::string defaultContentBase;
  };

  // Null, with the reason in `error`, when start-up fails. Never throws.
  static std::unique_ptr<HostRuntime> Create(std::shared_ptr<platform::HostPlugin> plugin, std::string& error,
                                             Options options);
  static std::unique_ptr<HostRuntime> Create(std::shared_ptr<platform::HostPlugin> plugin, std::string& error) {
    return Create(std::move(plugin), error, Options{});
  }
  ~HostRuntime();
  HostRuntime(const HostRuntime&) = delete;
  HostRuntime& operator=(const HostRuntime&) = delete;

  // One frame of `seconds` on the manual clock; a throw out of the frame is logged, not passed on.
  void Step(double seconds);
  // A host message for the bridge's receive method, handled at the next frame's queue drain.
  // Any thread.
  static void Deliver(std::string message);

  platform::World& World() { return *world_; }

 private:
  HostRuntime() = default;
  std::unique_ptr<platform::World> world_;
};

}  // namespace Quorvel
