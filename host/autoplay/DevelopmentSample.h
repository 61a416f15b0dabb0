#pragma once

#include <string>

class NativeLauncherScaffold;
namespace Mirelo::Tamsel {
class CubeMover;
}

namespace Quorvel::Autoplay {

class HostSession;

// The launch scaffold and the sample cube activity on a running host session: `quorvel sample`
// calls these, and the window player calls them for `play --sample`.
class DevelopmentSample {
 public:
  static constexpr const char* kSceneAddress = "Assets/Scenes/SampleCube.lumo";
  static constexpr double kMaxLoadSeconds = 30.0;

  // The scaffold beside the launcher on the bridge object (added once), with the start document
  // and the content base it launches with. Null when the session has no bridge object.
  static NativeLauncherScaffold* AttachScaffold(HostSession& session, std::string activityStartJson,
                                                std::string addressablesCdnPath);
  // Opens the sample cube scene beside what runs, once a launched activity has brought the
  // content system. The scene's cube waits inactive until its
  // bridge reference is set to the session's bridge, which lives outside any scene file; then it
  // greets the host. Null with the reason on failure.
  static Mirelo::Tamsel::CubeMover* OpenScene(HostSession& session, std::string& error);
  // Runs a development command of the scaffold by its name ("Launch Activity", "Close Activity").
  static bool RunCommand(NativeLauncherScaffold& scaffold, const std::string& command);
};

}  // namespace Quorvel::Autoplay
