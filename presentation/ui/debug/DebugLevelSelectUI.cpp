/*
 * Fills a window with one row for each distinct level and restarts the scene with the level
 * picked. ToggleWindow starts Populate, which publishes templates, gathers assets from the scene's
 * list and the content label, and creates the rows. A row's click comes back through
 * OnLevelSelected, which checks the level, stores it in DebugLevelSelectionState and starts
 * ReloadActiveScene. The loads are routines that wait frame by frame on a shared flag, so the
 * component may be gone before a load's callbacks run.
 */
#include "presentation/ui/debug/DebugLevelSelectUI.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <unordered_set>
#include <utility>

#include <fmt/format.h>

#include "core/content/AddressableContent.h"
#include "core/content/AssetService.h"
#include "core/content/LevelAssetReader.h"
#include "host/loading/LoadingSceneController.h"
#include "platform/base/Development.h"
#include "platform/base/Log.h"
#include "platform/content/ContentSystem.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "presentation/ui/debug/DebugLevelSelectItem.h"
#include "presentation/ui/debug/DebugLevelSelectionState.h"

namespace Quorvel::Engine::UI {

using Config::LevelAsset;
using Loading::LoadingSceneController;
using platform::Log;

namespace {

using AssetPtr = std::shared_ptr<const LevelAsset>;

// Text ordering as a person reads a list: letters compare without case first, and only equal
// names differ by case, lower case first.
bool NameLess(const std::string& a, const std::string& b) {
  // Takes unsigned char because std::tolower is undefined for negative values, which a plain char
  // can hold for non-ASCII bytes.
  auto lower = [](unsigned char c) { return static_cast<char>(std::tolower(c)); };
  // Stops at the first pair that differs without regard to case, or at the end of the shorter
  // name. Digits compare as characters: "add 10" and "Add 2" part at '1' and '2', so "add 10"
  // comes first.
  const auto [ia, ib] = std::mismatch(a.begin(), a.end(), b.begin(), b.end(),
                                      [&](char x, char y) { return lower(x) == lower(y); });
  if (ia != a.end() && ib != b.end()) return lower(*ia) < lower(*ib);
  // One name is the beginning of the other, and the shorter goes first: "Add" before "Add 2".
  if (ia != a.end() || ib != b.end()) return ia == a.end();
  // Here both names have the same length and differ at most by case, so the first differing letter
  // decides: "add" before "Add".
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return std::islower(static_cast<unsigned char>(a[i])) != 0;
  return false;
}

// The operation is taken by value because the coroutine still needs it after each suspension. An
// invalid operation ends the wait at once.
platform::Routine WaitForSceneOperation(platform::SceneOperation operation) {
  while (operation.IsValid() && !operation.IsDone()) co_await platform::WaitForNextFrame();
}

}  // namespace

void DebugLevelSelectUI::Register() {
  platform::ComponentRegistry::Instance()
      .Register<DebugLevelSelectUI>("DebugLevelSelectUI")
      .Field("levelSelectWindow", &DebugLevelSelectUI::levelSelectWindow)
      .Field("debugLevelSelectButton", &DebugLevelSelectUI::debugLevelSelectButton)
      .Field("contentRoot", &DebugLevelSelectUI::contentRoot)
      .Field("debugLoSelectObject", &DebugLevelSelectUI::debugLoSelectObject)
      .Method("ToggleWindow", &DebugLevelSelectUI::ToggleWindow);
}

void DebugLevelSelectUI::OnCreate() {
  if (platform::Button* button = debugLevelSelectButton.Get()) {
    button->Object().SetActive(platform::Development::IsEnabled());
    *_toggle = button->AddListener([this] { ToggleWindow(); }, Life());
  }
  if (platform::SceneObject* window = levelSelectWindow.Get()) window->SetActive(false);
}

void DebugLevelSelectUI::OnDestroy() {
  if (platform::Button* button = debugLevelSelectButton.Get()) button->RemoveAllListeners();
}

void DebugLevelSelectUI::ToggleWindow() {
  platform::SceneObject* window = levelSelectWindow.Get();
  if (!window) return;
  const bool opening = !window->ActiveSelf();
  window->SetActive(opening);
  // Populate sets _isPopulated at its very end, so a window closed and reopened during the load
  // starts a second run; ClearRows in Populate keeps the rows from doubling.
  if (opening && !*_isPopulated) StartRoutine(Populate());
}

// An asset named "Sums" whose level has 3 rounds gives "Sums (3)"; without a level it gives
// "Sums".
std::string DebugLevelSelectUI::RowText(const LevelAsset& asset) {
  if (!asset.level) return asset.name;
  return fmt::format("{0} ({1})", asset.name, asset.level->rounds.size());
}

std::vector<AssetPtr> DebugLevelSelectUI::DistinctByName(std::vector<AssetPtr> assets) {
  std::vector<AssetPtr> distinct;
  std::unordered_set<std::string> seen;
  // The insert reports true just for a name not seen before, so the order of the input decides
  // which duplicate stays. The names B, a, B keep the first B and come out as a, B.
  for (AssetPtr& asset : assets)
    if (asset && seen.insert(asset->name).second) distinct.push_back(std::move(asset));
  std::stable_sort(distinct.begin(), distinct.end(),
                   [](const AssetPtr& a, const AssetPtr& b) { return NameLess(a->name, b->name); });
  return distinct;
}

platform::Routine DebugLevelSelectUI::PublishManipulatives() {
  auto published = Content::AddressableContent::Prefabs;
  // Templates that are already published are left alone, so the label is loaded just for an empty
  // registry.
  if (!published || !published->All().empty()) co_return;
  // The flag and the registry pointer are held by the callbacks themselves, so both stay valid if
  // this routine ends before the load does.
  auto done = std::make_shared<bool>(false);
  StartRoutine(AssetService::LoadAssetsByLabel<platform::SceneObject>(
      kManipulativesLabel, [published](const Config::ObjectTemplate& prefab) { published->Register(prefab); },
      [done] { *done = true; }));
  while (!*done) co_await platform::WaitForNextFrame();
}

platform::Routine DebugLevelSelectUI::Populate() {
  if (*_isPopulated) co_return;
  co_await PublishManipulatives();
  std::vector<AssetPtr> working;
  for (const AssetPtr& asset : levelAssets)
    if (asset) working.push_back(asset);
  // Shared with the load's callbacks, which may outlive this routine.
  auto labelled = std::make_shared<std::vector<AssetPtr>>();
  auto done = std::make_shared<bool>(false);
  StartRoutine(AssetService::LoadAssetsByLabel<LevelAsset>(
      kLevelsLabel,
      [labelled](std::shared_ptr<const LevelAsset> asset) {
        if (asset) labelled->push_back(std::move(asset));
      },
      [done] { *done = true; }));
  while (!*done) co_await platform::WaitForNextFrame();
  // The scene's own assets stand in front, so DistinctByName prefers them to labelled assets of
  // the same name.
  working.insert(working.end(), labelled->begin(), labelled->end());
  const std::vector<AssetPtr> rows = DistinctByName(std::move(working));
  // Nothing waits between clearing and creating, so each run that gets here replaces the whole set
  // of rows in one go.
  ClearRows();
  for (const AssetPtr& asset : rows) CreateRow(asset);
  *_isPopulated = true;
}

void DebugLevelSelectUI::ClearRows() {
  platform::World* world = GetWorld();
  for (const auto& row : *_spawnedItems)
    if (platform::SceneObject* object = row.Get(); object && world) world->Destroy(object);
  _spawnedItems->clear();
}

void DebugLevelSelectUI::CreateRow(const AssetPtr& asset) {
  platform::SceneObject* rowTemplate = debugLoSelectObject.Get();
  platform::SceneObject* parent = contentRoot.Get();
  platform::World* world = GetWorld();
  if (!rowTemplate || !parent || !world) return;
  platform::SceneObject& row = world->Instantiate(*rowTemplate, parent);
  // The template waits hidden in the scene; its copies are the visible rows.
  row.SetActive(true);
  // Recorded before the component check, so that ClearRows also removes a row whose template has
  // no DebugLevelSelectItem.
  _spawnedItems->emplace_back(&row);
  auto* item = row.GetComponent<DebugLevelSelectItem>();
  if (!item) return;
  // The callback holds a Ref to the list in place of a bare this, and a click that finds the list
  // gone does nothing.
  item->Initialize(
      asset, [self = platform::Ref<DebugLevelSelectUI>(this)](AssetPtr picked) {
        if (DebugLevelSelectUI* list = self.Get()) list->OnLevelSelected(std::move(picked));
      },
      RowText(*asset));
}

void DebugLevelSelectUI::OnLevelSelected(AssetPtr asset) {
  if (!asset) return;
  if (!asset->level) {
    Log::Warning("DebugLevelSelectUI: LevelAsset '" + asset->name + "' has no LevelData.");
    return;
  }
  if (asset->level->rounds.empty()) {
    Log::Warning("DebugLevelSelectUI: LevelAsset '" + asset->name + "' has 0 rounds; selection ignored.");
    return;
  }
  if (!asset->document.empty()) {
    // Read again so that the level's own texts are the ones in force when it plays.
    auto fresh = std::make_shared<LevelAsset>(*asset);
    // Works on a copy, since the picked asset is const and shared with the list. If the second
    // reading yields no level, the asset stays as it was picked.
    Content::DataRecordReader<LevelAsset>::Reread(*fresh);
    if (fresh->level) asset = std::move(fresh);
  }
  // Stored before the reload starts, so the pick is already pending when the new scene comes up.
  DebugLevelSelectionState::Set(std::move(asset));
  StartRoutine(ReloadActiveScene());
}

// Loads a second copy of the active scene beside the old one, makes it active, and then unloads
// the old one. In this order a failed load leaves the old scene standing for the plain reload to
// replace.
platform::Routine DebugLevelSelectUI::ReloadActiveScene() {
  platform::World* world = GetWorld();
  platform::ContentSystem* content = Content::CurrentContentSystem();
  platform::Scene* active = world ? world->ActiveScene() : nullptr;
  if (!active || !content) co_return;
  // Copied now: the unload at the end destroys this component with its scene.
  const std::uint64_t previousScene = active->Handle();
  const std::string path = active->Path();
  // Copied before the new handle overwrites the shared one below; otherwise the old scene could no
  // longer be unloaded through it.
  const std::optional<platform::ContentHandle<platform::Scene>> previousHandle = LoadingSceneController::MainSceneHandle();

  auto handle = content->LoadScene(path, /*additive=*/true, /*activateOnLoad=*/true, /*priority=*/100);
  while (!handle.IsDone()) co_await platform::WaitForNextFrame();
  if (!handle.Succeeded()) {
    // A development aid: the plain reload replaces every loaded scene, the kept objects aside.
    handle.Release();
    (void)world->LoadSceneAsync(path, platform::LoadSceneMode::Single, /*activate=*/true);
    co_return;
  }
  // Keeps the shared handle on the scene now in use, so the next reload finds the right one to
  // unload.
  LoadingSceneController::MainSceneHandle() = handle;
  if (platform::Scene* fresh = handle.Result().Get()) world->SetActiveScene(*fresh);
  // A scene that has a valid content handle is unloaded through the content system. One without is
  // looked up by its number and unloaded by the world, if it is still loaded.
  if (previousHandle && previousHandle->IsValid()) {
    auto unload = content->UnloadScene(*previousHandle);
    while (!unload.IsDone()) co_await platform::WaitForNextFrame();
  } else if (platform::Scene* old = world->SceneByHandle(previousScene); old && old->IsValid() && old->IsLoaded()) {
    co_await WaitForSceneOperation(world->UnloadSceneAsync(*old));
  }
}

}  // namespace Quorvel::Engine::UI
