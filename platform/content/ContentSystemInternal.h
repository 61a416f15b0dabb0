#pragma once

// The shared state of a content system and the operations on it. Only the content system's own
// sources include this; each concept has its file (operations, catalogs, bundles, cache, assets,
// scenes), all working on one ContentCore.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/content/Bundle.h"
#include "platform/content/Catalog.h"
#include "platform/content/ContentLocation.h"
#include "platform/content/ContentSystem.h"
#include "platform/net/HttpClient.h"

namespace platform::detail {

using Bytes = std::shared_ptr<const std::vector<std::uint8_t>>;

inline constexpr std::uint64_t kMaxCatalogBytes = Catalog::Limits{}.maxBytes;
inline constexpr std::uint64_t kMaxBundleBytes = 1ull << 30;

// Reads a whole local file of at most `limit` bytes. False with a message naming the path.
bool ReadFile(const std::string& path, std::uint64_t limit, std::vector<std::uint8_t>& out, std::string& error);

enum class State { Loading, Ready, Failed };

struct AssetRecord;
struct BundleRecord;
using AssetWaiter = std::function<void(const std::shared_ptr<AssetRecord>&)>;
using BundleWaiter = std::function<void(const std::shared_ptr<BundleRecord>&)>;
using FetchWaiter = std::function<void(const Bytes&, const std::string& error)>;
// A scene load takes over from the asset step: the loaded record (null when it failed) and the error.
using LoadedAsset = std::function<void(const std::shared_ptr<AssetRecord>&, const std::string&)>;

// One loaded (or loading) asset. `claims` counts the loads that asked for it and have not
// given it back; the record and its payload go when that reaches zero.
struct AssetRecord {
  std::string id;
  ResourceLocation location;
  int claims = 0;
  State state = State::Loading;
  std::string error;
  AssetPayload payload;
  std::vector<std::string> bundleIds;  // bundles it keeps loaded
  std::vector<AssetWaiter> waiters;
};

struct BundleRecord {
  std::string id, name;
  std::shared_ptr<const Catalog> catalog;
  int claims = 0;
  State state = State::Loading;
  std::string error;
  std::shared_ptr<const Bundle> bundle;
  std::vector<BundleWaiter> waiters;
};

// A remote bundle on its way into the download cache; loads and downloads of it join.
struct Fetch {
  HttpRequest request;
  std::uint64_t size = 0;
  std::vector<FetchWaiter> waiters;
};

struct DownloadItem {
  std::shared_ptr<Fetch> fetch;  // null once done
  std::uint64_t size = 0;
  bool done = false;
};

struct DownloadOperation final : TypedOperation<bool> {
  std::vector<DownloadItem> items;
  std::uint64_t total = 0;
  std::uint64_t TotalBytes() const override { return total; }
  std::uint64_t DownloadedBytes() const override;
};

using CatalogOperation = TypedOperation<std::shared_ptr<const Catalog>>;

struct ContentCore : std::enable_shared_from_this<ContentCore> {
  explicit ContentCore(World& w) : world(w) {}

  World& world;
  std::vector<std::shared_ptr<const Catalog>> catalogs;  // search order
  PropertyMap properties;
  std::string cacheFolder;
  std::string startupCatalog;
  HttpOptions http;
  DownloadDeadlines deadlines;
  std::uint64_t nextCatalogId = 1;
  std::uint64_t nextOperationId = 1;
  std::vector<std::shared_ptr<ContentOperation>> held;  // not yet released, start order
  std::unordered_map<std::string, std::shared_ptr<AssetRecord>> assets;
  std::unordered_map<std::string, std::shared_ptr<BundleRecord>> bundles;
  std::unordered_map<std::string, std::shared_ptr<Fetch>> fetches;  // by cache file name
  std::unordered_map<std::string, Bytes> memoryCache;               // downloads without a cache folder
  bool closing = false;

  // --- operations (ContentOperations.cpp)
  // Runs fn at a drain, unless the system is gone or closing by then.
  void Post(std::function<void(ContentCore&)> fn);
  void Register(const std::shared_ptr<ContentOperation>& op, std::string debugName);
  static void Complete(const std::shared_ptr<ContentOperation>& op, bool ok, std::string error);
  void CompleteLater(const std::shared_ptr<ContentOperation>& op, bool ok, std::string error);
  bool Release(const std::shared_ptr<ContentOperation>& op);

  // --- catalogs (ContentCatalogs.cpp)
  void LoadCatalog(const std::shared_ptr<CatalogOperation>& op, std::string location, long deadlineMs);
  void AddCatalog(const std::shared_ptr<CatalogOperation>& op, const std::string& location, std::string_view text);

  // --- bundle locations and bundles (ContentBundles.cpp)
  ContentAddress CatalogFolder(const Catalog& catalog) const;
  // Folders a local bundle location may point into besides its catalog's folder.
  std::vector<std::string> TrustedFolders() const;
  // Properties are filled here, at resolve time, so a base address set after the catalog was
  // read still applies.
  bool ResolveBundle(const Catalog& catalog, const Catalog::BundleInfo& info, ContentAddress& out,
                     std::string& error) const;
  void AcquireBundle(const std::shared_ptr<const Catalog>& catalog, const std::string& name, BundleWaiter waiter);
  void LoadBundle(const std::shared_ptr<BundleRecord>& record);
  void OpenBundle(const std::shared_ptr<BundleRecord>& record, const Bytes& bytes, std::string error);
  void ReleaseBundle(const std::string& id);

  // --- the download cache (ContentCache.cpp)
  static std::string CacheName(const Catalog::BundleInfo& info);
  std::string CachePath(const std::string& cacheName) const;
  // The options of one request: the total deadline always set, a shorter one given kept.
  HttpOptions OptionsWithin(long deadlineMs) const;
  bool IsCached(const Catalog::BundleInfo& info) const;
  static bool CheckBytes(const Catalog::BundleInfo& info, const std::vector<std::uint8_t>& bytes, std::string& error);
  // The bytes of a remote bundle from the cache, or fetched into it. Returns the fetch under
  // way (for progress), null when the cache answers. Waiters run at a drain.
  std::shared_ptr<Fetch> FetchRemote(const Catalog::BundleInfo& info, const std::string& url, FetchWaiter waiter);
  void OnFetched(const std::string& name, const Catalog::BundleInfo& info, const std::string& url,
                 const std::shared_ptr<Fetch>& fetch);
  void Store(const std::string& name, const Bytes& bytes);

  // --- assets and loads (ContentAssets.cpp)
  void AcquireAsset(const ResourceLocation& location, AssetWaiter waiter);
  void LoadAsset(const std::shared_ptr<AssetRecord>& record);
  void DecodeAsset(const std::shared_ptr<AssetRecord>& record, std::string error);
  static void Decode(AssetPayload& payload, const ResourceLocation& loc, std::span<const std::uint8_t> bytes,
                     const std::string& name, std::string& error);
  void FinishAsset(const std::shared_ptr<AssetRecord>& record, std::string error);
  void ReleaseAsset(const std::string& id);
  void StartLoad(const std::shared_ptr<ContentOperation>& op, std::vector<ResourceLocation> locations,
                 std::string failure, std::function<void(const AssetPayload&)> store, LoadedAsset onLoaded = {});

  // One record per id, shared by every claim: a ready record answers at the next drain, a new
  // one starts loading, and the others wait for it.
  template <class Record, class Waiter, class Init, class Load>
  void Acquire(std::unordered_map<std::string, std::shared_ptr<Record>>& table, const std::string& id,
               Waiter waiter, Init init, Load load) {
    auto& slot = table[id];
    bool start = false;
    if (!slot) {
      slot = std::make_shared<Record>();
      slot->id = id;
      init(*slot);
      start = true;
    }
    auto record = slot;
    ++record->claims;
    if (record->state == State::Ready) {
      Post([record, waiter](ContentCore&) { waiter(record); });
      return;
    }
    record->waiters.push_back(std::move(waiter));
    if (start) load(record);
  }
};

}  // namespace platform::detail
