#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/config/LevelData.h"
#include "platform/content/ContentHandle.h"
#include "platform/scene/World.h"
#include "tests/support/RealTimeWait.h"

namespace Quorvel::Engine {
class GameEngine;
namespace UI {
class PlayerInputController;
}
}  // namespace Quorvel::Engine

namespace platform {
class Scene;
class SceneObject;
}  // namespace platform

namespace testsupport {

// The game as the host runs it, without a window or a sound device: a world on the manual
// clock, every component type registered, the packed default content loaded through the
// content system, the registry and the loading flow's theme preload, the main scene loaded, and
// levels started from start documents. Free of the test framework, so benchmarks use it too. Main thread only; one at a
// time (the registry and the theme store are process-wide).
class HeadlessWorld {
 public:
  static constexpr double kFrame = 1.0 / 60.0;
  static constexpr const char* kMainScene = "Assets/Scenes/Main.lumo";

  // `contentDir` holds catalog.json; the build's packed content by default.
  explicit HeadlessWorld(std::string contentDir = QUORVEL_CONTENT_DIR);
  ~HeadlessWorld();
  HeadlessWorld(const HeadlessWorld&) = delete;
  HeadlessWorld& operator=(const HeadlessWorld&) = delete;

  // Loads the content and the main scene, stepping frames; false with `error` when a step fails
  // or `maxGameSeconds` of game time pass first.
  bool Boot(std::string& error, double maxGameSeconds = 30.0);
  // Reads the start document and hands the level to the round engine; false with `error` when
  // the document gives no level or the scene has no engine.
  bool StartLevel(std::string_view startDocument, std::string& error);

  void Step() { world_->Step(kFrame); }
  // Steps until `done` holds; false once `maxGameSeconds` of game time and the real-time bound
  // for worker threads have both passed.
  template <class F>
  bool StepUntil(F&& done, double maxGameSeconds) {
    const long long frames = static_cast<long long>(maxGameSeconds / kFrame) + 1;
    return StepUntilInRealTime([this] { Step(); }, done, frames);
  }

  platform::World& World() { return *world_; }
  Quorvel::Engine::GameEngine* Engine() const;
  Quorvel::Engine::UI::PlayerInputController* Input() const;
  const std::shared_ptr<const Quorvel::Config::LevelData>& Level() const { return level_; }

 private:
  bool LoadContent(std::string& error, double maxGameSeconds);
  bool LoadMainScene(std::string& error, double maxGameSeconds);

  std::string contentDir_;
  std::unique_ptr<platform::World> world_;
  std::vector<platform::ContentHandleBase> held_;
  std::shared_ptr<const Quorvel::Config::LevelData> level_;
};

}  // namespace testsupport
