/*
 * Builds a game world, loads its content and main scene, and starts levels in it, stepping frames
 * until asynchronous loads report that they are done. Boot runs the two loading stages in order,
 * and StartLevel needs the engine that the main scene brings. The catalog and scene handles are
 * held until the world is torn down. Failures come back as false with a text in error.
 */
#include "tests/support/HeadlessWorld.h"

#include <cstdint>
#include <utility>

#include "core/config/CidConfigLoader.h"
#include "core/content/ContentRegistry.h"
#include "core/engine/GameEngine.h"
#include "core/input/PlayerInputController.h"
#include "host/GameStartup.h"
#include "host/loading/LoadingSceneController.h"
#include "platform/content/ContentSystem.h"
#include "platform/scene/SceneObject.h"
#include "playspace/themes/ThemePrefabStore.h"

namespace testsupport {

namespace {

using Quorvel::Content::ContentRegistry;
using Quorvel::Engine::Loading::LoadingSceneController;
using Quorvel::Engine::Themes::ThemePrefabStore;

constexpr std::uint32_t kRandomSeed = 1234;  // tests replay the same draws

}  // namespace

// The product's own start-up and teardown, so the tests play on what ships. No device is
// opened: the mixer stays silent.
HeadlessWorld::HeadlessWorld(std::string contentDir)
    : contentDir_(std::move(contentDir)), world_(Quorvel::StartGameWorld(kRandomSeed)) {}

// Handles and level go first, while the world and the content system that issued the handles still
// exist; stopping the world comes last.
HeadlessWorld::~HeadlessWorld() {
  for (auto& handle : held_) handle.Release();
  held_.clear();
  level_.reset();
  Quorvel::StopGameWorld(world_);
}

// The scene is tried only once the content is in. Each wait inside starts its own count of
// maxGameSeconds, so the limit holds per wait, not for the whole boot.
bool HeadlessWorld::Boot(std::string& error, double maxGameSeconds) {
  return LoadContent(error, maxGameSeconds) && LoadMainScene(error, maxGameSeconds);
}

// The theme templates come through the loading flow's own preload.
bool HeadlessWorld::LoadContent(std::string& error, double maxGameSeconds) {
  auto& content = world_->Service<platform::ContentSystem>();
  auto catalog = content.LoadCatalogAsync(contentDir_ + "/catalog.json");
  held_.push_back(catalog);
  if (!StepUntil([&] { return catalog.IsDone(); }, maxGameSeconds) || !catalog.Succeeded())
    return error = "content catalog did not load from " + contentDir_ + ": " + catalog.Error(), false;

  ContentRegistry::SetLoadingToken(platform::CancellationTokenSource());
  ContentRegistry::SetAllowedManipulativeLocations(content.LocationsForLabel("manipulative"));
  auto init = ContentRegistry::InitializeFromReference(platform::ContentReference{"Config/ContentCatalog"}, {}, false);
  auto themes = LoadingSceneController::PreloadThemePrefabs(nullptr);
  // Both loads were started before this wait, so they share its frames. IsDone only says that they
  // ended, so the checks below look for the results themselves.
  if (!StepUntil([&] { return init.IsDone() && themes.IsDone(); }, maxGameSeconds))
    return error = "content did not load within the time allowed", false;
  for (const auto& candidate : LoadingSceneController::GetAllThemePrefabCandidates()) {
    Quorvel::Config::ObjectTemplate prefab;
    if (!ThemePrefabStore::TryGet(candidate.key, prefab))
      return error = "theme template did not load: " + candidate.address, false;
  }
  if (!ContentRegistry::IsInitialized()) return error = "the content registry did not initialise", false;
  return true;
}

bool HeadlessWorld::LoadMainScene(std::string& error, double maxGameSeconds) {
  auto& content = world_->Service<platform::ContentSystem>();
  auto scene = content.LoadScene(kMainScene, true, true);
  held_.push_back(scene);
  if (!StepUntil([&] { return scene.IsDone(); }, maxGameSeconds) || !scene.Succeeded())
    return error = std::string("main scene did not load: ") + scene.Error(), false;
  Step();  // every object of the scene has started
  if (!Engine()) return error = "the main scene has no round engine", false;
  return true;
}

bool HeadlessWorld::StartLevel(std::string_view startDocument, std::string& error) {
  auto* engine = Engine();
  if (!engine) return error = "no round engine", false;
  auto level = Quorvel::CidConfigLoader::ParseCidJson(startDocument, false, {});
  if (!level) return error = "the start document gives no level", false;
  // Replaced only after a successful parse, so a bad document leaves Level() at the one before.
  level_ = level;
  engine->InitializeAndRun(level);
  return true;
}

Quorvel::Engine::GameEngine* HeadlessWorld::Engine() const {
  // Searches the world on every call, so the result is null until the main scene has brought an
  // engine.
  return world_->FindFirst<Quorvel::Engine::GameEngine>(true);
}

Quorvel::Engine::UI::PlayerInputController* HeadlessWorld::Input() const {
  return world_->FindFirst<Quorvel::Engine::UI::PlayerInputController>(true);
}

}  // namespace testsupport
