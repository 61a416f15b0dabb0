/*
 * Loads an activity's content asynchronously and keeps the shared record of it. Both initialisers
 * end in RunCatalog, which starts six phase coroutines, waits for them all and then hands the
 * audio, prefab, theme and effect containers to AddressableContent, while tuning and check mark go
 * straight into State. Every load passes its handle to Keep, so ReleaseAll can release it. A
 * LoadScope taken at the start travels with the work and is tested again after waits, before
 * shared state is written. ReleaseAll leaves the token cancelled, so a new one must be set before
 * the next initialisation.
 */
#include "core/content/ContentRegistry.h"

#include <cstdint>
#include <exception>
#include <utility>

#include "core/config/WorldThemeAsset.h"
#include "core/content/AddressableContent.h"
#include "core/content/DataRecordReader.h"
#include "platform/audio/AudioClip.h"
#include "platform/base/Failure.h"
#include "platform/base/Log.h"
#include "platform/base/TextForms.h"
#include "platform/base/Time.h"
#include "platform/content/ContentSystem.h"
#include "platform/content/DataAsset.h"
#include "platform/scene/World.h"

namespace Quorvel::Content {

namespace {

// LoadTuning and LoadCheckmark ask for these two keys directly, not through a catalog reference,
// so the assets must stay available under exactly these names.
constexpr const char* kTuningKey = "Config/GameTuningConfig";
constexpr const char* kCheckmarkKey = "Assets/Prefabs/checkMark.prefab";

struct Registry {
  platform::CancellationTokenSource loadingToken;
  std::uint64_t tokenGeneration = 0;  // moves on with every token put in place
  std::vector<platform::ContentHandleBase> handles;
  bool initialized = false;
  std::optional<std::vector<platform::ResourceLocation>> manipulativeLocations;
  std::optional<std::unordered_set<std::string>> allowedManipulativeNames;
  // The loaded tuning record is ours; everyone else holds the checked handle.
  std::shared_ptr<Config::GameTuningConfig> tuningOwner;
  platform::Ref<Config::GameTuningConfig> tuning;
  Config::ObjectTemplate checkmark;
};

// Built on first use and never replaced as a whole, so ReleaseAll has to clear it field by field;
// a new field that holds content needs a line there too.
Registry& State() {
  static Registry registry;
  return registry;
}

// The token one initialisation started with. Stale once that token is cancelled or another one
// has been put in place.
struct LoadScope {
  platform::CancellationTokenSource source;
  std::uint64_t generation = 0;
  // The generation is compared with the live one at each call. A load started at generation 3
  // turns stale as soon as SetLoadingToken moves it to 4, even if nobody cancelled the old source.
  bool Stale() const { return source.IsCancellationRequested() || generation != State().tokenGeneration; }
};

LoadScope CurrentScope() { return LoadScope{State().loadingToken, State().tokenGeneration}; }

// The pointer is borrowed from the current world, and the loads carry it in their coroutine
// frames, so it has to be looked up anew for each initialisation.
platform::ContentSystem* CurrentContent() {
  platform::World* world = platform::World::Current();
  return world ? &world->Service<platform::ContentSystem>() : nullptr;
}

void Keep(const platform::ContentHandleBase& handle) { State().handles.push_back(handle); }

double Now() { return platform::Time::RealtimeSinceStartup(); }

// The subtraction is done in double and only the small difference is narrowed to float, so a long
// uptime costs no precision. A gap of 0.25 seconds gives 250.
std::string ElapsedMs(double start) {
  const float seconds = static_cast<float>(Now() - start);
  return platform::FormatShortest(seconds * 1000.0f);
}

// Calling an empty std::function throws, so callers that want no status can pass an empty one.
void Report(const ContentRegistry::StatusCallback& setStatus, const char* text, float progress) {
  if (setStatus) setStatus(text, progress);
}

template <class T>
platform::AssetValue<T> ResultIfSucceeded(const platform::ContentHandle<T>& handle) {
  // Validity is tested first because the audio and effect loads pass default-made handles for
  // unset references. Those and failed loads both give an empty value, which callers store or test
  // as "nothing loaded".
  return handle.IsValid() && handle.Succeeded() ? handle.Result() : platform::AssetValue<T>{};
}

// The shared pointers are taken by value so that the coroutine frame keeps catalog and target
// alive across the wait, whatever the caller does with its own copies.
platform::Task<> LoadAudio(std::shared_ptr<const ContentCatalog> catalog, std::shared_ptr<AudioContent> target,
                           LoadScope scope, platform::ContentSystem* content) {
  const double start = Now();
  struct Pending {
    platform::ContentHandle<platform::AudioClip> handle;  // invalid for an unset reference
    Config::AudioClipPtr AudioContent::*clip;
  };
  // One entry per slot, while waits holds only the loads really started. With three slots and one
  // unset reference, pending has three entries and waits two.
  std::vector<Pending> pending;
  std::vector<platform::Task<platform::AudioClipPtr>> waits;
  for (const auto& slot : AudioClipSlots()) {
    const platform::ContentReference& reference = catalog->audio.*slot.reference;
    platform::ContentHandle<platform::AudioClip> handle;
    if (reference.RuntimeKeyIsValid()) {
      handle = reference.LoadAssetAsync<platform::AudioClip>(*content);
      // Kept before the wait, so a ReleaseAll that comes while the clip is still loading finds the
      // handle too.
      Keep(handle);
      waits.push_back(handle.AsTask());
    }
    pending.push_back(Pending{handle, slot.clip});
  }
  if (!waits.empty()) co_await platform::WhenAll(std::move(waits));
  if (scope.Stale()) co_return;
  // Writes every slot, so an unset or failed clip becomes empty in the target and does not stop
  // the others.
  for (const auto& p : pending) (*target).*p.clip = ResultIfSucceeded(p.handle);
  platform::Log::Info("Audio load took " + ElapsedMs(start) + "ms");
}

platform::Task<> LoadPrefabs(std::shared_ptr<AddressableContent::PrefabContent> target,
                             ContentRegistry::StatusCallback setStatus, LoadScope scope,
                             platform::ContentSystem* content) {
  const double start = Now();
  target->Clear();
  // Tested before reporting, so a cancelled load does not overwrite the status text of the one
  // that followed it.
  if (scope.Stale()) co_return;
  Report(setStatus, "Loading prefabs...", 0.94f);
  // Locations never set, or dropped by a release, load nothing, as an empty list does.
  std::vector<platform::ResourceLocation> locations;
  // The list is copied when this phase starts; a later SetAllowedManipulativeLocations affects
  // only the next initialisation.
  if (State().manipulativeLocations) locations = *State().manipulativeLocations;
  // Templates are registered from the callback, not after the wait, so the staleness test sits
  // inside it. The captured shared pointer keeps the container alive for as long as the callback
  // exists.
  auto handle = content->LoadAssets<platform::SceneObject>(
      locations, [target, scope](const Config::ObjectTemplate& prefab) {
        if (prefab && !scope.Stale()) target->Register(prefab);
      });
  Keep(handle);
  co_await handle.AsTask();
  platform::Log::Info("Prefabs load took " + ElapsedMs(start) + "ms");
}

platform::Task<> LoadThemes(std::shared_ptr<const ContentCatalog> catalog,
                            std::shared_ptr<AddressableContent::ThemeContent> target, LoadScope scope,
                            platform::ContentSystem* content) {
  const double start = Now();
  target->Clear();
  if (catalog->themes.themes.empty() || scope.Stale()) co_return;
  std::vector<std::string> keys;
  // Invalid references are left out one by one. If none remains, the phase ends without a request
  // and the theme container stays empty.
  for (const auto& reference : catalog->themes.themes)
    if (reference.RuntimeKeyIsValid()) keys.push_back(reference.runtimeKey);
  if (keys.empty()) co_return;
  auto handle = content->LoadAssets<platform::DataAsset>(
      keys,
      [target, scope](const std::shared_ptr<const platform::DataAsset>& asset) {
        // A theme is its asset name; the asset carries no fields.
        if (asset && !scope.Stale()) target->Register(std::make_shared<Engine::Themes::WorldThemeAsset>(asset->Name()));
      },
      platform::MergeMode::Union);
  Keep(handle);
  co_await handle.AsTask();
  platform::Log::Info("Themes load took " + ElapsedMs(start) + "ms");
}

platform::Task<> LoadVfx(std::shared_ptr<const ContentCatalog> catalog,
                         std::shared_ptr<AddressableContent::VfxContent> target, LoadScope scope,
                         platform::ContentSystem* content) {
  const double start = Now();
  if (!target || scope.Stale()) co_return;
  using VfxContent = AddressableContent::VfxContent;
  struct Pending {
    platform::ContentHandle<platform::SceneObject> handle;
    Config::ObjectTemplate VfxContent::*slot;
  };
  // Pairs each catalog reference with the member its result goes to. The addresses point into the
  // catalog, which this frame's shared pointer keeps alive. A further effect needs only another
  // pair here.
  const std::pair<const platform::ContentReference*, Config::ObjectTemplate VfxContent::*> entries[] = {
      {&catalog->vfx.pickupVfx, &VfxContent::PickupVfx}, {&catalog->vfx.clearVfx, &VfxContent::ClearVfx}};
  std::vector<Pending> pending;
  std::vector<platform::Task<Config::ObjectTemplate>> waits;
  for (const auto& [reference, slot] : entries) {
    platform::ContentHandle<platform::SceneObject> handle;
    if (reference->RuntimeKeyIsValid()) {
      handle = reference->LoadAssetAsync<platform::SceneObject>(*content);
      Keep(handle);
      waits.push_back(handle.AsTask());
    }
    pending.push_back(Pending{handle, slot});
  }
  if (!waits.empty()) co_await platform::WhenAll(std::move(waits));
  if (scope.Stale()) co_return;
  for (const auto& p : pending) (*target).*p.slot = ResultIfSucceeded(p.handle);
  platform::Log::Info("VFX load took " + ElapsedMs(start) + "ms");
}

// Unlike the four container phases, this one writes to State as soon as its record is read, so the
// tuning can be visible before IsInitialized turns true. A failure is logged and ends this phase
// alone: RunCatalog still publishes the rest, and whatever tuning was set before stays.
platform::Task<> LoadTuning(LoadScope scope, platform::ContentSystem* content) {
  if (scope.Stale()) co_return;
  const double start = Now();
  auto handle = content->LoadAsset<platform::DataAsset>(kTuningKey);
  Keep(handle);
  co_await handle.AsTask();
  if (scope.Stale()) co_return;
  std::shared_ptr<Config::GameTuningConfig> record;
  std::string error;
  // Only Read fills error. An asset that never arrived leaves it empty, so the warning below
  // appears just for one that arrived but could not be read, and the error line appears for both.
  if (auto asset = ResultIfSucceeded(handle)) record = DataRecordReader<Config::GameTuningConfig>::Read(*asset, error);
  if (!record) {
    if (!error.empty()) platform::Log::Warning("ContentRegistry: GameTuningConfig could not be read: " + error);
    platform::Log::Error("ContentRegistry: Failed to load GameTuningConfig");
    co_return;
  }
  // The owner is stored first because the handle set next does not keep the record alive.
  State().tuningOwner = record;
  State().tuning = record.get();
  platform::Log::Info("ContentRegistry: GameTuningConfig load took " + ElapsedMs(start) + "ms");
}

platform::Task<> LoadCheckmark(LoadScope scope, platform::ContentSystem* content) {
  if (scope.Stale()) co_return;
  const double start = Now();
  auto handle = content->LoadAsset<platform::SceneObject>(kCheckmarkKey);
  Keep(handle);
  co_await handle.AsTask();
  if (scope.Stale()) co_return;
  Config::ObjectTemplate prefab = ResultIfSucceeded(handle);
  if (!prefab) {
    platform::Log::Error("ContentRegistry: Failed to load checkmark prefab");
    co_return;
  }
  // Stored at once like the tuning, and likewise untouched when the load fails.
  State().checkmark = prefab;
  platform::Log::Info("ContentRegistry: Checkmark prefab load took " + ElapsedMs(start) + "ms");
}

platform::Task<> RunCatalog(std::shared_ptr<const ContentCatalog> catalog, ContentRegistry::StatusCallback setStatus,
                            bool logProgress, LoadScope scope) {
  // A null catalog or a stale scope ends quietly, with no status and no log.
  if (!catalog || scope.Stale()) co_return;
  Report(setStatus, "Loading content...", 0.92f);
  platform::ContentSystem* content = CurrentContent();
  if (!content) {
    platform::Log::Error("ContentRegistry: No content system to load from.");
    co_return;
  }
  // Each run fills fresh containers and shares them only at the end, so until then readers keep
  // seeing the previous content and an overtaken run's results are simply dropped.
  auto audio = std::make_shared<AudioContent>();
  auto prefabs = std::make_shared<AddressableContent::PrefabContent>();
  auto themes = std::make_shared<AddressableContent::ThemeContent>();
  auto vfx = std::make_shared<AddressableContent::VfxContent>();
  const double start = Now();

  // Each phase starts its loads before its first wait, so every request is out before any
  // of them resolves.
  std::vector<platform::Task<>> phases;
  phases.push_back(LoadAudio(catalog, audio, scope, content));
  phases.push_back(LoadPrefabs(prefabs, setStatus, scope, content));
  phases.push_back(LoadThemes(catalog, themes, scope, content));
  phases.push_back(LoadVfx(catalog, vfx, scope, content));
  phases.push_back(LoadTuning(scope, content));
  phases.push_back(LoadCheckmark(scope, content));
  co_await platform::WhenAll(std::move(phases));

  // Nothing waits between this test and the last assignment, so on the main thread no new token
  // can slip in and the four containers change together. The initialized flag goes last, once all
  // four are in place.
  if (scope.Stale()) co_return;
  platform::Log::Info("All content phases took " + ElapsedMs(start) + "ms (parallel)");
  AddressableContent::Audio = std::move(audio);
  AddressableContent::Prefabs = std::move(prefabs);
  AddressableContent::Themes = std::move(themes);
  AddressableContent::Vfx = std::move(vfx);
  State().initialized = true;
  if (logProgress) platform::Log::Info("ContentRegistry: Initialization complete.");
}

}  // namespace

bool ContentRegistry::IsInitialized() { return State().initialized; }
platform::Ref<Config::GameTuningConfig> ContentRegistry::GameTuningConfig() { return State().tuning; }
Config::ObjectTemplate ContentRegistry::CheckmarkPrefab() { return State().checkmark; }

platform::CancellationTokenSource ContentRegistry::LoadingToken() { return State().loadingToken; }

// Raising the generation is what retires running initialisations; the replaced source itself is
// not cancelled here. Set the token before starting a load, since one started earlier would turn
// stale.
void ContentRegistry::SetLoadingToken(platform::CancellationTokenSource source) {
  State().loadingToken = std::move(source);
  ++State().tokenGeneration;
}

// This is the live list, not a copy: new loads append to it and ReleaseAll empties it, so don't
// hold iterators or element references across either.
const std::vector<platform::ContentHandleBase>& ContentRegistry::Handles() { return State().handles; }

void ContentRegistry::SetAllowedManipulativeLocations(std::vector<platform::ResourceLocation> locations) {
  State().manipulativeLocations = std::move(locations);
}

void ContentRegistry::SetAllowedManipulativeNames(std::optional<std::unordered_set<std::string>> names) {
  State().allowedManipulativeNames = std::move(names);
}

const std::optional<std::unordered_set<std::string>>& ContentRegistry::AllowedManipulativeNames() {
  return State().allowedManipulativeNames;
}

platform::Task<> ContentRegistry::InitializeFromReference(platform::ContentReference reference,
                                                          StatusCallback setStatus, bool logProgress) {
  if (!reference.RuntimeKeyIsValid()) co_return;
  // Taken before the status callback and the first wait, so a token replaced during either makes
  // this run stale.
  const LoadScope scope = CurrentScope();
  if (logProgress) platform::Log::Info("ContentRegistry: Loading ContentCatalog...");
  Report(setStatus, "Loading content...", 0.9f);
  platform::ContentSystem* content = CurrentContent();
  // Both cases stop here, but only a missing content system is logged as a failure; being
  // overtaken is normal.
  if (!content || scope.Stale()) {
    if (!content) platform::Log::Error("ContentRegistry: Failed to load ContentCatalog.");
    co_return;
  }
  const double start = Now();
  auto handle = reference.LoadAssetAsync<platform::DataAsset>(*content);
  Keep(handle);
  co_await handle.AsTask();
  platform::Log::Info("ContentCatalog load took " + ElapsedMs(start) + "ms");
  if (scope.Stale()) co_return;

  std::shared_ptr<const ContentCatalog> catalog;
  std::string error;
  if (auto asset = ResultIfSucceeded(handle)) catalog = DataRecordReader<ContentCatalog>::Read(*asset, error);
  if (!catalog) {
    if (!error.empty()) platform::Log::Warning("ContentRegistry: ContentCatalog could not be read: " + error);
    platform::Log::Error("ContentRegistry: Failed to load ContentCatalog.");
    co_return;
  }
  // Passes on the scope from the start instead of calling InitializeFromCatalog, which would take
  // a new one and let an overtaken run pass for the current one.
  co_await RunCatalog(std::move(catalog), std::move(setStatus), logProgress, scope);
}

// Not a coroutine itself, so the scope is taken at the moment of the call.
platform::Task<> ContentRegistry::InitializeFromCatalog(std::shared_ptr<const ContentCatalog> catalog,
                                                        StatusCallback setStatus, bool logProgress) {
  return RunCatalog(std::move(catalog), std::move(setStatus), logProgress, CurrentScope());
}

// Stops further publishing but releases nothing: handles and published content stay until
// ReleaseAll.
void ContentRegistry::SignalShutdown() {
  if (!State().loadingToken.IsCancellationRequested()) State().loadingToken.Cancel();
}

void ContentRegistry::ReleaseAll() {
  Registry& state = State();
  // Cancelled before any release, so a load that resumes or calls back from here on finds its
  // scope stale and does not refill what is being cleared.
  state.loadingToken.Cancel();
  // The loop walks a local list, so anything a release sets off can change the registry's own list
  // without disturbing the iteration.
  auto handles = std::move(state.handles);
  state.handles.clear();
  for (auto& handle : handles) {
    if (!handle.IsValid()) continue;
    try {
      handle.Release();
    } catch (...) {
      platform::Log::Error("ContentRegistry: Error attempting to release handle " + handle.DebugName() + ": " +
                           platform::FailureMessage(std::current_exception()));
    }
  }
  state.initialized = false;
  AddressableContent::Audio.reset();
  AddressableContent::Prefabs.reset();
  AddressableContent::Themes.reset();
  AddressableContent::Vfx.reset();
  // The handle is let go before its owner. Copies of it held elsewhere read null once the owner
  // drops the record.
  state.tuning.Reset();
  state.tuningOwner.reset();
  state.checkmark.Reset();
  // The next activity must set its locations again before initialising, or its prefab phase loads
  // nothing.
  state.manipulativeLocations.reset();
}

void ContentRegistry::SetInitialized(bool initialized) { State().initialized = initialized; }

// The comparison is by identity, so passing back the loaded record keeps it alive. Any other
// record stays the caller's to own, because only the handle is stored; an empty handle drops the
// loaded record.
void ContentRegistry::SetGameTuningConfig(platform::Ref<Config::GameTuningConfig> config) {
  // A record set from outside replaces the loaded one, which then reads as gone.
  if (config.Get() != State().tuningOwner.get()) State().tuningOwner.reset();
  State().tuning = std::move(config);
}

void ContentRegistry::SetCheckmarkPrefab(Config::ObjectTemplate prefab) { State().checkmark = std::move(prefab); }

}  // namespace Quorvel::Content
