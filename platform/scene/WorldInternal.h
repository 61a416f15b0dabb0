#pragma once

// Bookkeeping of the world's scene operations. Only the scene sources include this; callers see
// an operation through SceneOperation.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

// Shared by the operation's handles and the world that carries it out. Main thread only.
struct SceneOperationState {
  bool done = false;
  bool succeeded = false;                    // read only once done
  std::string sceneName;
  std::uint64_t sceneHandle = 0;             // 0 until a load has made its scene
  std::vector<std::function<void()>> onDone;  // run once, when done
};

}  // namespace platform
