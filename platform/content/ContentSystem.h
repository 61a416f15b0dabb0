#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "platform/content/Catalog.h"
#include "platform/content/ContentHandle.h"
#include "platform/content/ResourceLocation.h"
#include "platform/net/HttpClient.h"
#include "platform/scene/World.h"

namespace platform {

enum class MergeMode { Union, Intersection };

// A download or load target: a key, label or address, or a location found before.
struct ContentKey {
  ContentKey(std::string k) : key(std::move(k)) {}
  ContentKey(const char* k) : key(k ? k : "") {}
  ContentKey(ResourceLocation l) : location(std::move(l)) {}
  std::string key;
  ResourceLocation location;  // used when valid
};

// Every catalog and bundle request ends by a total deadline, however slowly its bytes come (the
// stall timeout alone lets a server that sends a byte a second hold a load for ever). Past it
// the request fails as a failed download: the catalog load or the bundle load fails with a text
// that says it timed out.
struct DownloadDeadlines {
  long catalogMs = 60000;       // a catalog: its size is not known before it comes
  long baseMs = 30000;          // a bundle: this much for connecting and the first bytes ...
  long msPerMiB = 8000;         // ... and this much per MiB of its catalog size (128 KiB/s assumed)
  long unknownSizeMs = 300000;  // a bundle whose catalog gives no size

  // The deadline of a bundle of `bytes` bytes (0: size unknown), in milliseconds.
  long ForBundle(std::uint64_t bytes) const;
};

template <class T>
using PerAsset = std::function<void(const AssetValue<T>&)>;

// The keyed content system: catalogs, run-time properties, keys, labels and locations,
// asynchronous loads through handles, dependency downloads into a cache, scenes by address.
// One per world (world.Service<ContentSystem>()).
//
// Rules every operation keeps:
//  - it completes at a main-thread queue drain, never inside the call that starts it;
//  - every load returns its own handle, also a second load of the same key; while loaded, one
//    asset object stands for each key, freed with the last handle that holds it;
//  - keys are looked up only in the loaded catalogs' key tables, never opened as paths; bundle
//    locations that would leave the content folder or the download cache, also through a
//    symbolic link, are refused, and a cached file is read only when its real path lies in the
//    cache folder;
//  - every download ends by its deadline (DownloadDeadlines);
//  - downloaded content is data only: it is decoded through bounds-checked readers.
class ContentSystem final : public FrameService {
 public:
  explicit ContentSystem(World& world);
  ~ContentSystem() override;
  ContentSystem(const ContentSystem&) = delete;
  ContentSystem& operator=(const ContentSystem&) = delete;
  void OnPhase(FramePhase phase, World& world) override;

  // --- catalogs
  // A catalog that InitializeAsync loads and registers (the build's own content); none by default.
  void SetStartupCatalog(std::string location);
  // Completes at the next drain, or when the startup catalog has loaded; fails when it fails.
  ContentHandle<Catalog> InitializeAsync();
  // Loads the catalog at a folder path, file:// or http(s):// location (the full location of
  // the catalog file) and adds it to the searched locators. A location that CheckContentBase
  // refuses fails the load. A download ends by `deadlineMs` (0: the catalog deadline of
  // DownloadDeadlines); a catalog larger than Catalog::Limits::maxBytes is refused before it is
  // read (a local file by its size, a download once that many bytes have come).
  ContentHandle<Catalog> LoadCatalogAsync(std::string_view location, long deadlineMs = 0);
  // Forgets every catalog; loaded assets stay loaded until released.
  void ClearResourceLocators();
  std::size_t CatalogCount() const;

  // --- run-time properties: "{Name}" in catalog locations, filled in each time a location is
  // resolved, so a property set after the catalog loaded still counts.
  void SetProperty(std::string name, std::string value);
  std::optional<std::string> GetProperty(std::string_view name) const;

  // --- settings
  // Folder for downloaded bundles (created when needed). Empty: downloads stay in memory until
  // ReleaseAll.
  void SetCacheFolder(std::string folder);
  const std::string& CacheFolder() const;
  // Options of every request; a total timeout there only shortens the download deadlines.
  void SetHttpOptions(const HttpOptions& options);
  void SetDownloadDeadlines(const DownloadDeadlines& deadlines);  // every field > 0
  const DownloadDeadlines& Deadlines() const;

  // --- locations. `type` filters by asset kind (data, clip, template, scene) or by a data
  // asset's class; empty takes all.
  // The location of a key (or guid) in the first catalog that has it; empty when none.
  std::vector<ResourceLocation> Locate(std::string_view key, std::string_view type = {}) const;
  std::vector<ResourceLocation> LocationsForLabel(std::string_view label, std::string_view type = {}) const;
  // Keys and labels merged: Union keeps any match, Intersection what every name matches.
  std::vector<ResourceLocation> LocationsFor(const std::vector<std::string>& keysOrLabels, MergeMode mode,
                                             std::string_view type = {}) const;
  // The same look-up as an operation (completes at the next drain; fails when nothing matched).
  ContentHandle<LocationList> LoadResourceLocationsAsync(std::string keyOrLabel, std::string type = {});

  // --- loads
  template <class T>
  ContentHandle<T> LoadAsset(std::string_view key) {
    ResourceLocation location;
    std::string failure = FindSingle(key, AssetTraits<T>::kKind, AssetTraits<T>::kName, location);
    return LoadSingle<T>(std::move(location), std::move(failure), fmt::format("LoadAsset({})", key));
  }
  template <class T>
  ContentHandle<T> LoadAsset(const ResourceLocation& location) {
    std::string failure = CheckLocation(location, AssetTraits<T>::kKind, AssetTraits<T>::kName);
    return LoadSingle<T>(location, std::move(failure), fmt::format("LoadAsset({})", location.primaryKey));
  }
  // Every asset of the keys and labels, of T's kind. perAsset runs once for each asset that
  // loaded, just before the handle completes; the handle also completes after a failed asset
  // (as failed, its result holding the assets that did load).
  template <class T>
  ContentHandle<std::vector<T>> LoadAssets(const std::vector<std::string>& keysOrLabels, PerAsset<T> perAsset,
                                           MergeMode mode = MergeMode::Union) {
    auto locations = LocationsFor(keysOrLabels, mode, AssetTraits<T>::kKind);
    std::string failure;
    if (locations.empty()) failure = fmt::format("no {} under '{}'", AssetTraits<T>::kName, JoinNames(keysOrLabels));
    return LoadMany<T>(std::move(locations), std::move(failure), std::move(perAsset),
                       fmt::format("LoadAssets({})", JoinNames(keysOrLabels)));
  }
  template <class T>
  ContentHandle<std::vector<T>> LoadAssets(const std::vector<ResourceLocation>& locations, PerAsset<T> perAsset) {
    std::string failure;
    for (const auto& l : locations)
      if (failure.empty()) failure = CheckLocation(l, AssetTraits<T>::kKind, AssetTraits<T>::kName);
    return LoadMany<T>(locations, std::move(failure), std::move(perAsset),
                       fmt::format("LoadAssets({} locations)", locations.size()));
  }
  template <class T>
  ContentHandle<std::vector<T>> LoadAssetsByLabel(std::string_view label, PerAsset<T> perAsset) {
    return LoadAssets<T>(std::vector<std::string>{std::string(label)}, std::move(perAsset));
  }

  // --- scenes
  // Loads the scene at the address into the world: additive or replacing every loaded scene,
  // made active when asked. The handle completes after the scene's objects were created and
  // enabled and the scene-loaded notification ran. When the scene is unloaded, however that
  // happens, the handle is released. Loads run in request order; priority is kept for the
  // debug name only.
  ContentHandle<Scene> LoadScene(std::string_view address, bool additive = true, bool activateOnLoad = true,
                                 int priority = 100);
  // Releases the scene handle at once and unloads its scene; completes once the scene's
  // objects are destroyed. Fails for a handle that is not valid or not loaded.
  ContentHandle<SceneUnload> UnloadScene(const ContentHandle<Scene>& scene);

  // --- downloads
  // Fetches every remote bundle the targets need into the download cache. Targets that match
  // nothing are skipped; the download fails when a bundle cannot be fetched or checked.
  DownloadHandle DownloadDependencies(const std::vector<ContentKey>& targets, MergeMode mode = MergeMode::Union);

  // --- holding
  // Every operation not yet released, in start order.
  std::vector<ContentHandleBase> HeldOperations() const;
  // Releases each still-valid operation once; returns how many. Downloads kept in memory go too.
  std::size_t ReleaseAll();
  std::size_t LoadedAssetCount() const;
  std::size_t LoadedBundleCount() const;
  bool IsLoaded(std::string_view key) const;

 private:
  using Store = std::function<void(const detail::AssetPayload&)>;

  std::string FindSingle(std::string_view key, const char* kind, const char* kindName, ResourceLocation& out) const;
  static std::string CheckLocation(const ResourceLocation& location, const char* kind, const char* kindName);
  static std::string JoinNames(const std::vector<std::string>& names);
  void StartLoad(const std::shared_ptr<detail::ContentOperation>& op, std::vector<ResourceLocation> locations,
                 std::string failure, std::string debugName, Store store);

  template <class T>
  ContentHandle<T> LoadSingle(ResourceLocation location, std::string failure, std::string debugName) {
    auto op = std::make_shared<detail::TypedOperation<AssetValue<T>>>();
    std::vector<ResourceLocation> list;
    if (failure.empty()) list.push_back(std::move(location));
    detail::TypedOperation<AssetValue<T>>* raw = op.get();
    StartLoad(op, std::move(list), std::move(failure), std::move(debugName),
              [raw](const detail::AssetPayload& p) { raw->value = AssetTraits<T>::From(p); });
    return ContentHandle<T>(std::move(op));
  }
  template <class T>
  ContentHandle<std::vector<T>> LoadMany(std::vector<ResourceLocation> locations, std::string failure,
                                         PerAsset<T> perAsset, std::string debugName) {
    auto op = std::make_shared<detail::TypedOperation<AssetValue<std::vector<T>>>>();
    auto* raw = op.get();
    StartLoad(op, std::move(locations), std::move(failure), std::move(debugName),
              [raw, perAsset = std::move(perAsset)](const detail::AssetPayload& p) {
                raw->value.push_back(AssetTraits<T>::From(p));
                if (perAsset) perAsset(raw->value.back());
              });
    return ContentHandle<std::vector<T>>(std::move(op));
  }

  std::shared_ptr<detail::ContentCore> core_;
};

}  // namespace platform
