/*
 * Drives the loading flow as a chain of routines that share one FlowState: parse the start
 * document, collect the download targets, download them, initialise the content registry beside
 * the theme preload, wait for the gate, then load the main scene. A stage ends the run by setting
 * `stopped`, which RunLoadingFlow tests before it goes on. Cancellation comes from the run's own
 * token or the registry's loading token, and the stages check again after waiting. The main scene
 * load runs as a detached task, because it outlasts the component whose scene it unloads.
 */
#include "host/loading/LoadingSceneController.h"

#include <algorithm>
#include <unordered_set>

#include "core/content/ContentRegistry.h"
#include "host/activity/ActivityPayloadStore.h"
#include "platform/audio/AudioListener.h"
#include "platform/base/Failure.h"
#include "platform/base/Log.h"
#include "platform/base/Time.h"
#include "platform/content/ContentLocation.h"
#include "platform/content/ContentSystem.h"
#include "platform/render/Camera.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/Scene.h"
#include "platform/scene/World.h"
#include "playspace/themes/ThemePrefabStore.h"

namespace Quorvel::Engine::Loading {

using ActivityBridge::ActivityPayloadStore;
using Content::ContentRegistry;
using platform::Log;
using platform::WaitForNextFrame;

namespace {

// A function-local static is built on first use, so it does not depend on the start-up order of
// other files.
platform::Ref<LoadingSceneController>& InstanceRef() {
  static platform::Ref<LoadingSceneController> instance;
  return instance;
}

// `key` is the fragment looked for in the level's theme key. It must be lower case, because
// SelectThemeRow lowers only the level's text.
struct ThemeRow {
  const char* key;
  const char* address;
};
// Tested in this order against the level's theme key.
constexpr ThemeRow kThemeTable[] = {
    {"tubes", "Assets/Prefabs/themes/themeTubes_asset.prefab"},
    {"market", "Assets/Prefabs/themes/themeMarket_asset.prefab"},
    {"factory", "Assets/Prefabs/themes/themeFactory_asset.prefab"},
};

// Matches a fragment anywhere in the key, in any letter case, and the first row wins:
// "Night_Market" becomes "night_market" and selects "market", while a key with both "tubes" and
// "factory" in it selects "tubes". Null means no document, an empty key or no match, and callers
// then fall back to all the themes.
const ThemeRow* SelectThemeRow(const CidRoot* root) {
  if (!root || root->level_theme_key.empty()) return nullptr;
  const std::string key = platform::ToLowerInvariant(root->level_theme_key);
  for (const auto& row : kThemeTable)
    if (key.find(row.key) != std::string::npos) return &row;
  return nullptr;
}

float Now() { return platform::Time::RealtimeSinceStartupAsFloat(); }
std::string MsSince(float start) { return platform::FormatShortest((Now() - start) * 1000.0f); }

// Needs no component, so the preload tasks can still ask it when the loading scene is gone.
bool CurrentTokenCancelled() { return ContentRegistry::LoadingToken().IsCancellationRequested(); }

// An error that is a real failure, not a cancellation; observes the task either way.
template <class T>
std::exception_ptr FaultOf(const platform::Task<T>& task) {
  std::exception_ptr error = task.Error();
  return error && !platform::IsCancellation(error) ? error : nullptr;
}

}  // namespace

LoadingSceneController* LoadingSceneController::Instance() { return InstanceRef().Get(); }

// The task tells that the flow is over, not that it went well: StartFlow sets true even after a
// logged failure, and OnDestroy sets false if nothing was set before. With no live controller
// there is nothing to wait for, so a finished task is returned.
platform::Task<bool> LoadingSceneController::CompletionTask() {
  if (LoadingSceneController* controller = Instance()) return controller->_completionTcs->GetTask();
  return platform::Task<bool>::FromResult(true);
}

platform::Task<> LoadingSceneController::DrainCompletion(int timeoutMs) {
  platform::Task<bool> completion = CompletionTask();
  if (completion.IsDone()) co_return;
  platform::CancellationTokenSource delayCancel;
  platform::Task<> delay = platform::Delay(timeoutMs, delayCancel.Token());
  // The result is the index of the task that finished first: 0 for the completion, 1 for the
  // delay.
  platform::Task<int> first = platform::WhenAny(completion, delay);
  co_await first;
  // Ends the timer when the completion won, so it does not run on for the rest of timeoutMs.
  delayCancel.Cancel();
  if (first.Result() == 1)
    Log::Warning("LoadingSceneController: DrainCompletion timed out after {}ms; activity exit will proceed anyway.",
                 timeoutMs);
}

// Static because the main scene's handle has to outlive this component, which goes away with the
// loading scene.
std::optional<platform::ContentHandle<platform::Scene>>& LoadingSceneController::MainSceneHandle() {
  static std::optional<platform::ContentHandle<platform::Scene>> handle;
  return handle;
}

void LoadingSceneController::SetStatus(const std::string& text, std::optional<float> /*progress*/) {
  // The label is optional; with none set the text is dropped and the flow goes on.
  if (platform::TextBase* label = statusText.Get()) label->SetText(text);
}

LoadingSceneController::KeySet LoadingSceneController::TryGetManipulativeKeysFromPayload(const CidRoot* root) {
  KeySet keys;
  if (!root) return keys;
  for (const auto& round : root->rounds) {
    if (!round) continue;
    for (const auto& item : round->target_items) {
      if (!item) continue;
      // A non-empty prefab_key wins over the item's own key: an empty prefab_key with key "apple"
      // gives "apple". An item with both empty adds nothing.
      const std::string& key = item->prefab_key && !item->prefab_key->empty() ? *item->prefab_key : item->key;
      if (!key.empty()) keys.insert(key);
    }
  }
  return keys;
}

std::optional<std::string> LoadingSceneController::TryGetSelectedThemeKeyFromPayload(const CidRoot* root) {
  if (const ThemeRow* row = SelectThemeRow(root)) return std::string(row->key);
  return std::nullopt;
}

std::optional<std::string> LoadingSceneController::TryGetSelectedThemePrefabAddressFromPayload(const CidRoot* root) {
  if (const ThemeRow* row = SelectThemeRow(root)) return std::string(row->address);
  return std::nullopt;
}

// The candidates run against the table's order: factory, market, tubes. The entries are picked by
// index, so a change to the order or length of kThemeTable must be carried over here. Both the
// download list and the preload follow this order when no theme is selected.
const std::vector<LoadingSceneController::ThemeCandidate>& LoadingSceneController::GetAllThemePrefabCandidates() {
  static const std::vector<ThemeCandidate> candidates = {
      {kThemeTable[2].key, kThemeTable[2].address},
      {kThemeTable[1].key, kThemeTable[1].address},
      {kThemeTable[0].key, kThemeTable[0].address},
  };
  return candidates;
}

// Neither preload touches the component after its first wait: the loading scene may be gone
// by then.
platform::Task<> LoadingSceneController::PreloadThemePrefabs(std::shared_ptr<const CidRoot> root) {
  // Key and address come from the same table row, so either both are set or neither is.
  auto key = TryGetSelectedThemeKeyFromPayload(root.get());
  auto address = TryGetSelectedThemePrefabAddressFromPayload(root.get());
  if (key && address) {
    platform::Task<> one = PreloadThemePrefab(*key, *address);
    co_await one;
    co_return;
  }
  // No theme was recognised, so all the candidates are loaded, one after another, with a chance to
  // stop between them.
  for (const auto& candidate : GetAllThemePrefabCandidates()) {
    platform::Task<> one = PreloadThemePrefab(candidate.key, candidate.address);
    co_await one;
    if (CurrentTokenCancelled()) co_return;
  }
}

// The strings are taken by value so that the coroutine keeps its own copies across its waits,
// whatever happens to the caller's.
platform::Task<> LoadingSceneController::PreloadThemePrefab(std::string themeKey, std::string themeAddress) {
  if (themeKey.empty() || themeAddress.empty()) co_return;
  platform::World* world = platform::World::Current();
  if (!world) co_return;
  // Handles stay held: the activity exit releases all content at once.
  auto& content = world->Service<platform::ContentSystem>();
  float start = Now();
  auto handle = content.LoadAsset<platform::SceneObject>(themeAddress);
  platform::Task<Config::ObjectTemplate> loaded = handle.AsTask();
  Config::ObjectTemplate prefab = co_await loaded;
  Log::Info("Theme prefab load '{}' took {}ms", themeAddress, MsSince(start));
  // A load that ends after the activity stopped must not refill the store the stop emptied.
  if (CurrentTokenCancelled()) co_return;
  if (handle.Succeeded() && prefab) {
    // Stored under the theme key, not the address, so a template found by the fallback name below
    // ends up in the same slot.
    Themes::ThemePrefabStore::Register(themeKey, prefab);
    co_return;
  }
  // The second try uses the bare file name: "Assets/Prefabs/themes/themeTubes_asset.prefab" is
  // asked for as "themeTubes_asset".
  const std::string shortName = platform::FileNameWithoutExtension(themeAddress);
  start = Now();
  auto fallback = content.LoadAsset<platform::SceneObject>(shortName);
  platform::Task<Config::ObjectTemplate> fallbackLoaded = fallback.AsTask();
  prefab = co_await fallbackLoaded;
  Log::Info("Theme prefab fallback load '{}' took {}ms", shortName, MsSince(start));
  if (CurrentTokenCancelled()) co_return;
  if (fallback.Succeeded() && prefab)
    Themes::ThemePrefabStore::Register(themeKey, prefab);
  else
    Log::Error("LoadingSceneController: Failed to preload theme prefab at '" + themeAddress + "'.");
}

void LoadingSceneController::OnCreate() { InstanceRef() = platform::Ref<LoadingSceneController>(this); }

void LoadingSceneController::OnStart() { StartRoutine(StartFlow()); }

void LoadingSceneController::OnDestroy() {
  // The routines stop first, so the flow cannot run on in a dying component. Resolving the
  // completion then frees anyone in DrainCompletion at once instead of at the timeout. If
  // StartFlow has already set the result, this second attempt changes nothing.
  StopAllRoutines();
  _completionTcs->TrySetResult(false);
  // A newer controller may have taken the slot in its OnCreate, and clearing it without this test
  // would hide that one.
  if (InstanceRef().Get() == this) InstanceRef() = {};
}

platform::Routine LoadingSceneController::StartFlow() {
  // Failures are caught here so that the completion below is set however the flow ends. Without
  // that, waiters would hang until their timeout.
  try {
    co_await RunLoadingFlow();
  } catch (...) {
    platform::LogFailure(std::current_exception());
  }
  _completionTcs->TrySetResult(true);
}

bool LoadingSceneController::IsCancelled() const {
  // A stop on either counts: the token of this run, or whichever one the registry holds now.
  return flowToken_->IsCancellationRequested() || CurrentTokenCancelled();
}

platform::ContentSystem& LoadingSceneController::Content() const {
  return GetWorld()->Service<platform::ContentSystem>();
}

// What one run's stages hand on to the next.
struct LoadingSceneController::FlowState {
  std::shared_ptr<const CidRoot> root;                // the level's start document, or null
  KeySet keys;                                        // the level's manipulatives, by name
  std::vector<platform::ContentKey> targets;          // what the download fetches
  std::vector<platform::ResourceLocation> locations;  // the level's manipulatives among them
  bool stopped = false;                               // a stage ended the run
};

platform::Routine LoadingSceneController::RunLoadingFlow() {
  // Lives in this routine's frame. The stages take it by reference and are awaited one by one, so
  // it outlasts them.
  FlowState flow;
  // This stage never sets `stopped`: with no document, or one that fails to parse, the run still
  // goes on.
  co_await ParseStartDocument(flow);
  co_await CollectDownloads(flow);
  if (flow.stopped) co_return;
  co_await DownloadContent(flow);
  if (flow.stopped) co_return;
  co_await InitializeRegistry(flow);
  if (flow.stopped) co_return;
  co_await WaitForGate(flow);
  if (flow.stopped) co_return;
  // Detached rather than awaited as a routine, since OnDestroy stops this component's routines
  // while the load is still finishing its work. The completion task can therefore be done before
  // the main scene is in.
  platform::Forget(LoadSceneAsync());
}

// A fresh cancellation, an empty theme store, and the start document parsed off the main thread.
platform::Routine LoadingSceneController::ParseStartDocument(FlowState& flow) {
  *flowToken_ = platform::CancellationTokenSource();
  // IsCancelled also asks the registry's token, so one left cancelled by an earlier activity would
  // end this run at once if it were not replaced here.
  ContentRegistry::SetLoadingToken(*flowToken_);
  Themes::ThemePrefabStore::Clear();

  std::string snapshot;
  // Each path through this block commits a parse outcome, empty or real, before TryGetParsed reads
  // it below.
  if (!ActivityPayloadStore::TryGet(snapshot)) {
    ActivityPayloadStore::CommitEmptyParse();
  } else {
    auto parse = ActivityPayloadStore::ParseCidJsonStringAsync(std::move(snapshot));
    while (!parse.IsDone()) co_await WaitForNextFrame();
    if (std::exception_ptr error = parse.Error()) {
      Log::Error("LoadingSceneController: Background CID parse failed: " + platform::InnermostMessage(error));
      ActivityPayloadStore::CommitEmptyParse();
    } else {
      ActivityPayloadStore::CommitParseResult(parse.Result());
    }
  }

  std::string baseCdnPath;
  ActivityPayloadStore::TryGetParsed(flow.root, baseCdnPath);
  if (!baseCdnPath.empty()) {
    // A view into baseCdnPath, shortened from the end: "host/a//" becomes "host/a", and a text of
    // slashes alone becomes empty.
    std::string_view trimmed = baseCdnPath;
    while (!trimmed.empty() && trimmed.back() == '/') trimmed.remove_suffix(1);
    // Bundle locations resolve against this property, and a local value would count as a
    // trusted folder: only an http(s) address may become the remote base.
    if (platform::IsRemoteLocation(trimmed))
      Content().SetProperty("RemoteBaseUrl", std::string(trimmed));
    else
      Log::Warning("LoadingSceneController: Ignoring base_cdn_path that is not an http(s) address: " + baseCdnPath);
  }
  co_await WaitForNextFrame();
}

// The level's manipulatives (every one of the label when the level names none), the content
// labels, the theme template and the main scene.
platform::Routine LoadingSceneController::CollectDownloads(FlowState& flow) {
  SetStatus("Initializing...", 0.0f);
  flow.keys = TryGetManipulativeKeysFromPayload(flow.root.get());
  if (!flow.keys.empty()) {
    const float start = Now();
    auto lookup = Content().LoadResourceLocationsAsync(prefabsLabel, platform::asset_kind::kTemplate);
    while (!lookup.IsDone()) co_await WaitForNextFrame();
    Log::Info("Addressables load resource locations took " + MsSince(start) + "ms");
    if (IsCancelled()) {
      lookup.Release();
      flow.stopped = true;
      co_return;
    }
    if (lookup.Succeeded()) {
      const auto found = lookup.Result();
      for (std::size_t i = 0; i < found.size(); ++i) {
        const platform::ResourceLocation& location = found[i];
        if (!location.IsValid()) {
          Log::Error("LoadingSceneController: Location is null for manipulative {}", i);
          continue;
        }
        if (location.primaryKey.empty()) {
          Log::Error("LoadingSceneController: Primary key is null for manipulative {}", i);
          continue;
        }
        // Keys are bare names while primary keys may be paths, so "Assets/Items/Apple.prefab" is
        // compared as "Apple". Locations the level does not name are skipped.
        if (!flow.keys.count(platform::FileNameWithoutExtension(location.primaryKey))) continue;
        // The location goes into two lists: `targets` feeds the download, and `locations` later
        // tells the registry which manipulatives it may use.
        flow.targets.emplace_back(location);
        flow.locations.push_back(location);
        if (logProgress) Log::Info("LoadingSceneController: Queued manipulative for download: " + location.primaryKey);
      }
    }
    // The wanted locations have been copied into the flow, so the lookup can go. A failed lookup
    // also gets here, with no manipulative queued, and the run continues with the other targets.
    lookup.Release();
  } else if (!prefabsLabel.empty()) {
    flow.targets.emplace_back(prefabsLabel);
  }
  for (const std::string* label : {&audioLabel, &configLabel, &dependenciesLabel, &vfxLabel})
    if (!label->empty()) flow.targets.emplace_back(*label);
  // Makes the same choice as PreloadThemePrefabs, the selected theme or else all of them, so that
  // what is preloaded later has been downloaded first.
  if (auto address = TryGetSelectedThemePrefabAddressFromPayload(flow.root.get())) {
    flow.targets.emplace_back(*address);
    if (logProgress) Log::Info("LoadingSceneController: Queued theme prefab for download: " + *address);
  } else {
    for (const auto& candidate : GetAllThemePrefabCandidates()) {
      flow.targets.emplace_back(candidate.address);
      if (logProgress) Log::Info("LoadingSceneController: Queued theme prefab for download (debug): " + candidate.address);
    }
  }
  // Queued whatever the level asks for, so the scene's bundles are fetched before LoadSceneAsync
  // needs them.
  flow.targets.emplace_back(mainSceneAddress);
}

// One merged download, its status refreshed every frame.
platform::Routine LoadingSceneController::DownloadContent(FlowState& flow) {
  if (IsCancelled()) {
    flow.stopped = true;
    co_return;
  }
  const float start = Now();
  auto download = Content().DownloadDependencies(flow.targets, platform::MergeMode::Union);
  while (!download.IsDone()) {
    const std::uint64_t total = download.TotalBytes();
    const std::uint64_t downloaded = download.DownloadedBytes();
    // Uses bytes once the total is known, and the operation's own percentage until then, which
    // avoids dividing by zero. With 25 of 100 bytes p is 0.25 and the progress value is 0.1 + 0.8
    // * 0.25 = 0.3; the download as a whole covers 0.1 to 0.9.
    const double p = total > 0 ? static_cast<double>(downloaded) / static_cast<double>(total)
                               : static_cast<double>(download.PercentComplete());
    SetStatus("Downloading bundles... " + platform::FormatPercent0(p),
              std::clamp(static_cast<float>(0.1 + 0.8 * p), 0.0f, 1.0f));
    if (total > 0 && logProgress)
      Log::Info("Downloading bundles: {} / {} MB", platform::FormatFixed(downloaded / 1048576.0, 2),
                platform::FormatFixed(total / 1048576.0, 2));
    co_await WaitForNextFrame();
    // Tested after each wait, so a stop takes effect within a frame and the download handle is
    // given back before leaving.
    if (IsCancelled()) {
      download.Release();
      flow.stopped = true;
      co_return;
    }
  }
  if (download.Failed()) {
    // Copied out before the handle is released below, because both the log and the status need it.
    const std::string message = download.Error();
    Log::Error("LoadingSceneController: Bundle download failed: " + message);
    // The run ends here, so this stays as the last status and the main scene is not loaded.
    SetStatus("Bundle download failed: " + message);
    download.Release();
    flow.stopped = true;
    co_return;
  }
  download.Release();
  Log::Info("Download took " + MsSince(start) + "ms");
}

// The registry and the theme template, side by side.
platform::Routine LoadingSceneController::InitializeRegistry(FlowState& flow) {
  // Without a usable catalog reference the whole stage is skipped, theme preload included, but the
  // run is not stopped and goes on to the gate.
  if (!contentCatalog.RuntimeKeyIsValid()) co_return;
  // Left without a value when the level names no manipulatives, which keeps "no list given" apart
  // from an empty list. Both restrictions are handed over before the initialisation starts.
  std::optional<std::unordered_set<std::string>> names;
  if (!flow.keys.empty()) names.emplace(flow.keys.begin(), flow.keys.end());
  ContentRegistry::SetAllowedManipulativeNames(std::move(names));
  ContentRegistry::SetAllowedManipulativeLocations(flow.locations);
  if (logProgress) Log::Info("LoadingSceneController: Initializing ContentRegistry from ContentCatalog...");
  const float start = Now();
  // The callback holds this reference instead of `this`, since a status may arrive after the
  // component is gone; it is then dropped.
  platform::Ref<LoadingSceneController> self(this);
  auto init = ContentRegistry::InitializeFromReference(
      contentCatalog,
      [self](const std::string& status, std::optional<float> progress) {
        if (LoadingSceneController* controller = self.Get()) controller->SetStatus(status, progress);
      },
      logProgress);
  // Started before the wait on `init`, so the two overlap. The loop below ends only when both are
  // done.
  auto preload = PreloadThemePrefabs(flow.root);
  while (!init.IsDone() || !preload.IsDone()) co_await WaitForNextFrame();
  // A fault in either task is logged and the run goes on; only a cancellation stops it. FaultOf
  // gives null for a cancelled task, so a stop is not logged as a failure.
  if (auto error = FaultOf(init))
    Log::Error("ContentRegistry: InitializeFromReference failed: " + platform::InnermostMessage(error));
  if (auto error = FaultOf(preload))
    Log::Error("LoadingSceneController: Failed to preload theme prefabs: " + platform::InnermostMessage(error));
  Log::Info("ContentRegistry initialization + theme prefabs preload took " + MsSince(start) + "ms");
  if (IsCancelled()) flow.stopped = true;
}

// The gate, opened by the loading scene.
platform::Routine LoadingSceneController::WaitForGate(FlowState& flow) {
  if (IsCancelled()) {
    flow.stopped = true;
    co_return;
  }
  // If the gate was opened during the earlier stages, the loop is passed without losing a frame.
  while (!*_readyToLoadMainScene) {
    co_await WaitForNextFrame();
    if (IsCancelled()) {
      flow.stopped = true;
      co_return;
    }
  }
}

platform::Task<> LoadingSceneController::LoadSceneAsync() {
  if (IsCancelled()) {
    Log::Info("LoadingSceneController: skipping main scene load (cancellation requested)");
    co_return;
  }
  SetStatus("Loading...", 0.95f);
  // Everything the rest needs is copied now: unloading the loading scene destroys this component.
  const platform::CancellationTokenSource source = ContentRegistry::LoadingToken();
  platform::World& world = *GetWorld();
  platform::Scene* loadingScene = Object().GetScene();
  // A number is kept instead of the pointer, because the scene may be destroyed during the load.
  // It is looked up again afterwards; 0 stands for no scene.
  const std::uint64_t loadingSceneHandle = loadingScene ? loadingScene->Handle() : 0;
  auto& content = Content();
  const float start = Now();
  // Objects of the scene that keep themselves across loads leave it while it loads; what was
  // kept before tells them apart, should the load have to be undone.
  std::vector<platform::Ref<platform::SceneObject>> keptBefore;
  for (platform::SceneObject* kept : world.KeptScene().RootObjects()) keptBefore.emplace_back(kept);
  // Additive, so the loading scene stays on screen until the main scene is there.
  auto handle = content.LoadScene(mainSceneAddress, /*additive=*/true, /*activateOnLoad=*/true, /*priority=*/100);
  platform::Task<platform::SceneInstance> loaded = handle.AsTask();
  co_await loaded;

  // Asks the copied token and not IsCancelled, which reads members of a component that may no
  // longer exist.
  if (source.IsCancellationRequested()) {
    // The activity stopped while the scene loaded: undo it as the stop would have (the stop's
    // release may already have taken the handle), its kept service objects included, since
    // the stop has already destroyed the ones it knew.
    if (handle.IsValid() && handle.Succeeded())
      (void)content.UnloadScene(handle);
    else
      handle.Release();
    for (platform::SceneObject* kept : world.KeptScene().RootObjects()) {
      // Compares by identity: with A and B kept before and A, B and C kept now, only C is
      // destroyed.
      const bool wasKept = std::any_of(keptBefore.begin(), keptBefore.end(),
                                       [kept](const auto& before) { return before.Get() == kept; });
      if (!wasKept) world.Destroy(kept);
    }
    co_return;
  }
  // A failed load gives its handle back and leaves the loading scene in place, with
  // MainSceneHandle untouched.
  if (!handle.Succeeded()) {
    handle.Release();
    co_return;
  }
  // Recorded only after a load that succeeded and was not cancelled, so the undo path above never
  // leaves its handle here.
  MainSceneHandle() = handle;
  // The main scene becomes the active one before the unload of the loading scene is asked for.
  if (platform::Scene* mainScene = handle.Result().Get()) world.SetActiveScene(*mainScene);
  if (platform::Scene* loading = world.SceneByHandle(loadingSceneHandle)) {
    for (platform::SceneObject* rootObject : loading->RootObjects()) {
      // The unload is asynchronous, so both scenes exist for a while. Switching off the old
      // cameras and listeners keeps them from drawing and listening beside the new scene's.
      for (auto* camera : rootObject->GetComponentsInChildren<platform::Camera>(true)) camera->SetEnabled(false);
      for (auto* listener : rootObject->GetComponentsInChildren<platform::AudioListener>(true))
        listener->SetEnabled(false);
    }
    (void)world.UnloadSceneAsync(*loading);
  }
  Log::Info("Scene load took " + MsSince(start) + "ms");
}

void LoadingSceneController::Register() {
  // Scene text refers to these fields and the method by the quoted names, so renaming a string
  // breaks scenes that use it, while renaming the C++ member alone does not.
  platform::ComponentRegistry::Instance()
      .Register<LoadingSceneController>("LoadingSceneController")
      .Field("mainSceneAddress", &LoadingSceneController::mainSceneAddress)
      .Field("logProgress", &LoadingSceneController::logProgress)
      .Field("contentCatalog", &LoadingSceneController::contentCatalog)
      .Field("prefabsLabel", &LoadingSceneController::prefabsLabel)
      .Field("audioLabel", &LoadingSceneController::audioLabel)
      .Field("configLabel", &LoadingSceneController::configLabel)
      .Field("dependenciesLabel", &LoadingSceneController::dependenciesLabel)
      .Field("vfxLabel", &LoadingSceneController::vfxLabel)
      .Field("statusText", &LoadingSceneController::statusText)
      .Method("ProceedWithMainScene", &LoadingSceneController::ProceedWithMainScene);
}

}  // namespace Quorvel::Engine::Loading
