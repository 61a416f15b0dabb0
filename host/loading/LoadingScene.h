#pragma once

#include <string>
#include <string_view>

namespace platform {
class World;
}

namespace Quorvel::Engine::Loading {

// The scene the game's entry point opens by name when an activity starts. It ships with the
// build (not with the downloadable content), so it can show progress before any catalog exists.
inline constexpr const char* kLoadingSceneName = "Loading";
inline constexpr const char* kLoadingScenePath = "Assets/Scenes/Loading.lumo";
inline constexpr int kLoadingSceneBuildIndex = 1;

// The scene text compiled into the binary (assets/Scenes/Loading.lumo at build time), so a
// shipped copy needs no file beside it.
std::string_view BuiltInLoadingSceneText();

// Reads the scene text once and registers it with the world as the built-in scene "Loading".
// False, with the reader's error, when the text does not read (every component type it names
// must be registered first).
bool RegisterLoadingScene(platform::World& world, std::string_view sceneText, std::string& error);
bool RegisterBuiltInLoadingScene(platform::World& world, std::string& error);
// The same from a scene file (a host that ships its own); false when the file is missing.
bool RegisterLoadingSceneFile(platform::World& world, const std::string& sceneFile, std::string& error);

}  // namespace Quorvel::Engine::Loading
