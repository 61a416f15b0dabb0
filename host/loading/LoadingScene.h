#pragma once

#include <string>

namespace platform {
class World;
}

namespace Quorvel::Engine::Loading {

// The scene the game's entry point opens by name when an activity starts. It ships with the
// build (not with the downloadable content), so it can show progress before any catalog exists.
inline constexpr const char* kLoadingSceneName = "Loading";
inline constexpr const char* kLoadingScenePath = "Assets/Scenes/Loading.lumo";
inline constexpr int kLoadingSceneBuildIndex = 1;

// The scene file in the source tree's assets.
std::string DefaultLoadingSceneFile();

// Reads the scene file once and registers it with the world as the built-in scene "Loading".
// False, with the reader's error, when the file is missing or does not read (every component
// type it names must be registered first).
bool RegisterLoadingScene(platform::World& world, const std::string& sceneFile, std::string& error);

}  // namespace Quorvel::Engine::Loading
