/*
 * Parses the loading scene's text once and registers a source that builds the scene from the
 * parsed document. The built-in text and a scene file both go through RegisterLoadingScene, so
 * they share one name, path and build index.
 */
#include "host/loading/LoadingScene.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/content/SceneFile.h"
#include "platform/scene/World.h"

namespace Quorvel::Engine::Loading {

namespace {
constexpr std::uintmax_t kMaxSceneFileBytes = 4u << 20;
}

bool RegisterLoadingScene(platform::World& world, std::string_view sceneText, std::string& error) {
  std::shared_ptr<const platform::SceneDocument> document = platform::ReadSceneFile(sceneText, kLoadingScenePath, error);
  if (!document) return false;
  // The lambda shares ownership of the document, so it outlives this call and later loads need no
  // second parse.
  world.RegisterSceneSource(kLoadingSceneName, kLoadingScenePath, kLoadingSceneBuildIndex,
                            [document](platform::World& w, platform::Scene&) {
                              platform::InstantiateDocument(w, *document);
                              return true;
                            });
  return true;
}

bool RegisterBuiltInLoadingScene(platform::World& world, std::string& error) {
  return RegisterLoadingScene(world, BuiltInLoadingSceneText(), error);
}

bool RegisterLoadingSceneFile(platform::World& world, const std::string& sceneFile, std::string& error) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(sceneFile, ec);
  // The error code form does not throw for a missing file. The size limit, 4194304 bytes, applies
  // before anything is read into memory.
  if (ec || size > kMaxSceneFileBytes) {
    error = "'" + sceneFile + "' is missing or too large";
    return false;
  }
  std::ifstream in(sceneFile, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return RegisterLoadingScene(world, text.str(), error);
}

}  // namespace Quorvel::Engine::Loading
