#include "platform/content/ContentSystem.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>

#include "platform/audio/AudioDecoder.h"
#include "platform/base/Failure.h"
#include "platform/base/Log.h"
#include "platform/base/TextForms.h"
#include "platform/content/Bundle.h"
#include "platform/content/ContentJson.h"
#include "platform/content/ContentLocation.h"
#include "platform/content/DataAsset.h"
#include "platform/content/SceneFile.h"
#include "platform/routines/MainThreadQueue.h"

namespace platform {

Scene* SceneInstance::Get() const {
  if (!world || sceneHandle == 0) return nullptr;
  Scene* s = world->SceneByHandle(sceneHandle);
  return s && s->IsLoaded() ? s : nullptr;
}

namespace detail {
namespace {

using Bytes = std::shared_ptr<const std::vector<std::uint8_t>>;

constexpr std::uint64_t kMaxCatalogBytes = Catalog::Limits{}.maxBytes;
constexpr std::uint64_t kMaxBundleBytes = 1ull << 30;

template <class F>
void Guarded(F&& f) {
  try {
    f();
  } catch (...) {
    LogFailure(std::current_exception());
  }
}

bool ReadFile(const std::string& path, std::uint64_t limit, std::vector<std::uint8_t>& out, std::string& error) {
  std::error_code ec;
  auto size = std::filesystem::file_size(path, ec);
  if (ec) {
    error = fmt::format("'{}' could not be read: {}", path, ec.message());
    return false;
  }
  if (size > limit) {
    error = fmt::format("'{}' is larger than {} bytes", path, limit);
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  out.resize(static_cast<std::size_t>(size));
  if (!in || !in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(size))) {
    error = fmt::format("'{}' could not be read", path);
    return false;
  }
  return true;
}

enum class State { Loading, Ready, Failed };

struct AssetRecord;
struct BundleRecord;
using AssetWaiter = std::function<void(const std::shared_ptr<AssetRecord>&)>;
using BundleWaiter = std::function<void(const std::shared_ptr<BundleRecord>&)>;
using FetchWaiter = std::function<void(const Bytes&, const std::string& error)>;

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
  std::uint64_t DownloadedBytes() const override {
    std::uint64_t sum = 0;
    for (const auto& i : items) {
      if (i.done)
        sum += i.size;
      else if (i.fetch)
        sum += std::min<std::uint64_t>(i.fetch->request.DownloadedBytes(), i.size);
    }
    return sum;
  }
};

}  // namespace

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

  // ------------------------------------------------------------------ plumbing

  void Post(std::function<void(ContentCore&)> fn) {
    MainThreadQueue::Post([weak = weak_from_this(), fn = std::move(fn)] {
      if (auto core = weak.lock())
        if (!core->closing) fn(*core);
    });
  }

  void Register(const std::shared_ptr<ContentOperation>& op, std::string debugName) {
    op->id = nextOperationId++;
    op->debugName = std::move(debugName);
    op->core = weak_from_this();
    held.push_back(op);
  }

  static void Complete(const std::shared_ptr<ContentOperation>& op, bool ok, std::string error) {
    if (op->done) return;
    op->done = true;
    op->succeeded = ok;
    op->error = ok ? std::string() : std::move(error);
    op->stepsDone = op->stepsTotal;
    auto callbacks = std::move(op->onDone);
    op->onDone.clear();
    for (auto& cb : callbacks) Guarded(cb);
  }

  void CompleteLater(const std::shared_ptr<ContentOperation>& op, bool ok, std::string error) {
    Post([op, ok, error = std::move(error)](ContentCore&) mutable { Complete(op, ok, std::move(error)); });
  }

  bool Release(const std::shared_ptr<ContentOperation>& op) {
    if (!op->valid) return false;
    op->valid = false;
    std::erase(held, op);
    auto ids = std::move(op->heldAssets);
    op->heldAssets.clear();
    for (const auto& id : ids) ReleaseAsset(id);
    op->ClearValue();
    if (!op->done) {
      // The work below goes on and gives its claims back when it arrives.
      op->done = true;
      op->succeeded = false;
      op->error = "released before it finished";
      auto callbacks = std::move(op->onDone);
      op->onDone.clear();
      if (!callbacks.empty())
        Post([callbacks = std::move(callbacks)](ContentCore&) {
          for (auto& cb : callbacks) Guarded(cb);
        });
    }
    return true;
  }

  // ------------------------------------------------------------------ locations

  ContentAddress CatalogFolder(const Catalog& catalog) const {
    ContentAddress a;
    std::string ignored;
    if (!ParseHostLocation(catalog.SourceLocation(), a, ignored)) return {ContentAddress::Kind::File, "."};
    a.value = LocationFolder(a.value);
    return a;
  }

  // Folders a local bundle location may point into besides its catalog's folder.
  std::vector<std::string> TrustedFolders() const {
    std::vector<std::string> out;
    if (!cacheFolder.empty()) out.push_back(cacheFolder);
    for (const auto& [name, value] : properties) {
      ContentAddress a;
      std::string ignored;
      if (!value.empty() && ParseHostLocation(value, a, ignored) && !a.IsRemote()) out.push_back(a.value);
    }
    return out;
  }

  // Properties are filled here, at resolve time, so a base address set after the catalog was
  // read still applies.
  bool ResolveBundle(const Catalog& catalog, const Catalog::BundleInfo& info, ContentAddress& out,
                     std::string& error) const {
    std::string filled;
    if (!SubstituteProperties(info.location, properties, filled, error) ||
        !ResolveCatalogLocation(filled, CatalogFolder(catalog), TrustedFolders(), out, error)) {
      error = fmt::format("bundle '{}': {}", info.name, error);
      return false;
    }
    return true;
  }

  static std::string CacheName(const Catalog::BundleInfo& info) {
    return info.hash.empty() ? info.name + ".bundle" : fmt::format("{}.{}.bundle", info.name, info.hash);
  }

  std::string CachePath(const std::string& cacheName) const {
    return (std::filesystem::path(cacheFolder) / cacheName).string();
  }

  // The options of one request: the total deadline always set, a shorter one given kept.
  HttpOptions OptionsWithin(long deadlineMs) const {
    HttpOptions options = http;
    if (options.totalTimeoutMs <= 0 || options.totalTimeoutMs > deadlineMs) options.totalTimeoutMs = deadlineMs;
    return options;
  }

  bool IsCached(const Catalog::BundleInfo& info) const {
    const std::string name = CacheName(info);
    if (memoryCache.count(name)) return true;
    if (cacheFolder.empty()) return false;
    // A cache entry that is a link out of the cache folder is not read (it is fetched again).
    if (!IsInsideFolder(CachePath(name), cacheFolder)) return false;
    std::error_code ec;
    auto size = std::filesystem::file_size(CachePath(name), ec);
    return !ec && (info.size == 0 || size == info.size);
  }

  static bool CheckBytes(const Catalog::BundleInfo& info, const std::vector<std::uint8_t>& bytes, std::string& error) {
    if (info.size != 0 && bytes.size() != info.size) {
      error = fmt::format("bundle '{}' has {} bytes where the catalog says {} (truncated or changed)", info.name,
                          bytes.size(), info.size);
      return false;
    }
    if (!info.hash.empty() && ContentHash(bytes) != info.hash) {
      error = fmt::format("bundle '{}' does not match its check sum", info.name);
      return false;
    }
    return true;
  }

  // ------------------------------------------------------------------ downloads

  // The bytes of a remote bundle from the cache, or fetched into it. Returns the fetch under
  // way (for progress), null when the cache answers. Waiters run at a drain.
  std::shared_ptr<Fetch> FetchRemote(const Catalog::BundleInfo& info, const std::string& url, FetchWaiter waiter) {
    const std::string name = CacheName(info);
    if (!IsSafeBundleName(info.name)) {
      Post([waiter, n = info.name](ContentCore&) { waiter(nullptr, fmt::format("bundle name '{}' is refused", n)); });
      return nullptr;
    }
    if (auto it = memoryCache.find(name); it != memoryCache.end()) {
      Post([waiter, bytes = it->second](ContentCore&) { waiter(bytes, {}); });
      return nullptr;
    }
    if (auto it = fetches.find(name); it != fetches.end()) {
      it->second->waiters.push_back(std::move(waiter));
      return it->second;
    }
    if (!cacheFolder.empty() && IsCached(info)) {
      std::vector<std::uint8_t> bytes;
      std::string error;
      if (ReadFile(RealPath(CachePath(name)), kMaxBundleBytes, bytes, error) && CheckBytes(info, bytes, error)) {
        Post([waiter, b = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes))](ContentCore&) {
          waiter(b, {});
        });
        return nullptr;
      }
      std::error_code ec;
      std::filesystem::remove(CachePath(name), ec);  // a damaged copy is fetched again
    }
    auto fetch = std::make_shared<Fetch>();
    HttpOptions options = OptionsWithin(deadlines.ForBundle(info.size));
    if (info.size != 0) options.maxBodyBytes = std::min<std::size_t>(options.maxBodyBytes, info.size + 1);
    fetch->request = HttpRequest::Get(url, options);
    fetch->size = info.size;
    fetch->waiters.push_back(std::move(waiter));
    fetches[name] = fetch;
    Task<HttpResponse> done = fetch->request.AsTask();
    done.OnCompleted([weak = weak_from_this(), name, info, url, fetch] {
      if (auto core = weak.lock()) core->OnFetched(name, info, url, fetch);
    });
    return fetch;
  }

  void OnFetched(const std::string& name, const Catalog::BundleInfo& info, const std::string& url,
                 const std::shared_ptr<Fetch>& fetch) {
    if (auto it = fetches.find(name); it != fetches.end() && it->second == fetch) fetches.erase(it);
    const HttpResponse& response = fetch->request.Response();
    std::string error;
    Bytes bytes;
    if (!response.success) {
      error = fmt::format("download of bundle '{}' from '{}' failed: {}", info.name, url,
                          response.error.empty() ? fmt::format("HTTP {}", response.status) : response.error);
    } else if (CheckBytes(info, response.body, error)) {
      bytes = std::make_shared<const std::vector<std::uint8_t>>(response.body);
      Store(name, bytes);
    }
    auto waiters = std::move(fetch->waiters);
    fetch->waiters.clear();
    for (auto& w : waiters) Guarded([&] { w(bytes, error); });
  }

  void Store(const std::string& name, const Bytes& bytes) {
    if (cacheFolder.empty()) {
      memoryCache[name] = bytes;
      return;
    }
    // Written beside and renamed, so a half-written file is never taken for a cached bundle.
    std::error_code ec;
    std::filesystem::create_directories(cacheFolder, ec);
    const std::string path = CachePath(name);
    const std::string part = path + ".part";
    std::filesystem::remove(part, ec);  // a link left in its place is not written through
    {
      std::ofstream out(part, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
      if (!out) {
        Log::Warning("Content: could not write the download cache file '{}'; keeping the bundle in memory", part);
        memoryCache[name] = bytes;
        return;
      }
    }
    std::filesystem::rename(part, path, ec);
    if (ec) memoryCache[name] = bytes;
  }

  // ------------------------------------------------------------------ bundles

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

  void AcquireBundle(const std::shared_ptr<const Catalog>& catalog, const std::string& name, BundleWaiter waiter) {
    Acquire(
        bundles, fmt::format("{}:{}", catalog->Id(), name), std::move(waiter),
        [&](BundleRecord& r) {
          r.name = name;
          r.catalog = catalog;
        },
        [this](const std::shared_ptr<BundleRecord>& r) { LoadBundle(r); });
  }

  void LoadBundle(const std::shared_ptr<BundleRecord>& record) {
    const Catalog::BundleInfo* info = record->catalog->FindBundle(record->name);
    std::string error;
    ContentAddress address;
    if (!info) {
      error = fmt::format("no bundle '{}' in the catalog", record->name);
    } else if (ResolveBundle(*record->catalog, *info, address, error)) {
      if (address.IsRemote()) {
        FetchRemote(*info, address.value, [weak = weak_from_this(), record](const Bytes& bytes, const std::string& e) {
          if (auto core = weak.lock()) core->OpenBundle(record, bytes, e);
        });
      } else {
        Post([record, path = address.value, info = *info](ContentCore& core) {
          std::vector<std::uint8_t> bytes;
          std::string e;
          if (!ReadFile(path, kMaxBundleBytes, bytes, e)) e = fmt::format("bundle '{}': {}", info.name, e);
          if (e.empty()) CheckBytes(info, bytes, e);
          core.OpenBundle(record, e.empty() ? std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes)) : nullptr,
                          e);
        });
      }
      return;
    }
    Post([record, error](ContentCore& core) { core.OpenBundle(record, nullptr, error); });
  }

  void OpenBundle(const std::shared_ptr<BundleRecord>& record, const Bytes& bytes, std::string error) {
    if (error.empty()) {
      std::string problem;
      record->bundle = Bundle::Read(bytes, problem);
      if (!record->bundle) error = fmt::format("bundle '{}': {}", record->name, problem);
    }
    record->state = error.empty() ? State::Ready : State::Failed;
    record->error = std::move(error);
    if (record->state == State::Failed) {
      // Failures are not kept: the next load tries again.
      if (auto it = bundles.find(record->id); it != bundles.end() && it->second == record) bundles.erase(it);
    }
    auto waiters = std::move(record->waiters);
    record->waiters.clear();
    for (auto& w : waiters) Guarded([&] { w(record); });
  }

  void ReleaseBundle(const std::string& id) {
    auto it = bundles.find(id);
    if (it == bundles.end()) return;
    if (--it->second->claims <= 0 && it->second->state == State::Ready) bundles.erase(it);
  }

  // ------------------------------------------------------------------ assets

  void AcquireAsset(const ResourceLocation& location, AssetWaiter waiter) {
    Acquire(
        assets, fmt::format("{}:{}", location.catalog->Id(), location.primaryKey), std::move(waiter),
        [&](AssetRecord& r) { r.location = location; }, [this](const std::shared_ptr<AssetRecord>& r) { LoadAsset(r); });
  }

  void LoadAsset(const std::shared_ptr<AssetRecord>& record) {
    const auto& deps = record->location.dependencies;
    if (deps.empty()) {
      Post([record](ContentCore& core) { core.FinishAsset(record, "the asset names no bundle"); });
      return;
    }
    struct Gather {
      std::size_t pending;
      std::string error;
    };
    auto gather = std::make_shared<Gather>(Gather{deps.size(), {}});
    for (const auto& dep : deps) {
      AcquireBundle(record->location.catalog, dep,
                    [weak = weak_from_this(), record, gather](const std::shared_ptr<BundleRecord>& bundle) {
                      auto core = weak.lock();
                      if (!core) return;
                      if (bundle->state == State::Ready)
                        record->bundleIds.push_back(bundle->id);
                      else if (gather->error.empty())
                        gather->error = bundle->error;
                      if (--gather->pending == 0) core->DecodeAsset(record, gather->error);
                    });
    }
  }

  void DecodeAsset(const std::shared_ptr<AssetRecord>& record, std::string error) {
    const ResourceLocation& loc = record->location;
    if (error.empty()) {
      auto it = bundles.find(fmt::format("{}:{}", loc.catalog->Id(), loc.dependencies.front()));
      std::span<const std::uint8_t> bytes;
      if (it == bundles.end() || !it->second->bundle || !it->second->bundle->Find(loc.internalId, bytes)) {
        error = fmt::format("bundle '{}' holds no '{}'", loc.dependencies.front(), loc.internalId);
      } else {
        const std::string name = FileNameWithoutExtension(loc.primaryKey);
        try {
          Decode(record->payload, loc, bytes, name, error);
        } catch (...) {
          error = FailureMessage(std::current_exception());
        }
      }
    }
    FinishAsset(record, error.empty() ? std::string() : fmt::format("'{}': {}", loc.primaryKey, error));
  }

  static void Decode(AssetPayload& payload, const ResourceLocation& loc, std::span<const std::uint8_t> bytes,
                     const std::string& name, std::string& error) {
    const std::string& kind = loc.typeName;
    if (kind == asset_kind::kData) {
      payload.data = DataAsset::Read(bytes, name, loc.className, error);
    } else if (kind == asset_kind::kClip) {
      payload.clip = DecodeAudio(bytes, name, error);
      if (!payload.clip && error.empty()) error = "the sound could not be decoded";
    } else if (kind == asset_kind::kTemplate) {
      std::unique_ptr<SceneObject> root = ReadTemplateFile(AsText(bytes), loc.internalId, error);
      payload.objectTemplate = std::shared_ptr<SceneObject>(std::move(root));
    } else if (kind == asset_kind::kScene) {
      payload.scene = ReadSceneFile(AsText(bytes), loc.internalId, error);
    } else {
      error = fmt::format("unknown asset type '{}'", kind);
    }
  }

  void FinishAsset(const std::shared_ptr<AssetRecord>& record, std::string error) {
    record->state = error.empty() ? State::Ready : State::Failed;
    record->error = std::move(error);
    if (record->state == State::Failed) {
      if (auto it = assets.find(record->id); it != assets.end() && it->second == record) assets.erase(it);
      for (const auto& b : record->bundleIds) ReleaseBundle(b);
      record->bundleIds.clear();
      record->payload = {};
    }
    auto waiters = std::move(record->waiters);
    record->waiters.clear();
    for (auto& w : waiters) Guarded([&] { w(record); });
  }

  void ReleaseAsset(const std::string& id) {
    auto it = assets.find(id);
    if (it == assets.end()) return;
    auto record = it->second;
    if (--record->claims > 0 || record->state != State::Ready) return;
    assets.erase(it);
    for (const auto& b : record->bundleIds) ReleaseBundle(b);
    record->bundleIds.clear();
    record->payload = {};  // a template tree goes here, and every weak handle to it reads null
  }

  // ------------------------------------------------------------------ loads

  void StartLoad(const std::shared_ptr<ContentOperation>& op, std::vector<ResourceLocation> locations,
                 std::string failure, std::function<void(const AssetPayload&)> store,
                 std::function<void(const std::shared_ptr<AssetRecord>&, const std::string&)> onLoaded = {}) {
    if (!failure.empty()) {
      CompleteLater(op, false, std::move(failure));
      return;
    }
    struct Gather {
      std::size_t pending;
      std::vector<std::shared_ptr<AssetRecord>> records;
      std::vector<std::string> errors;
    };
    const std::size_t n = locations.size();
    op->stepsTotal = n;
    if (n == 0) {
      CompleteLater(op, true, {});
      return;
    }
    auto gather = std::make_shared<Gather>(Gather{n, std::vector<std::shared_ptr<AssetRecord>>(n), {}});
    for (std::size_t i = 0; i < n; ++i) {
      AcquireAsset(locations[i], [weak = weak_from_this(), op, gather, i, store,
                                  onLoaded](const std::shared_ptr<AssetRecord>& record) {
        auto core = weak.lock();
        if (!core) return;
        if (record->state == State::Ready) {
          if (op->valid) {
            gather->records[i] = record;
            op->heldAssets.push_back(record->id);
          } else {
            core->ReleaseAsset(record->id);
          }
        } else {
          gather->errors.push_back(record->error);
        }
        ++op->stepsDone;
        if (--gather->pending != 0 || !op->valid) return;
        if (onLoaded) {
          onLoaded(gather->records[0], gather->errors.empty() ? std::string() : gather->errors.front());
          return;
        }
        for (const auto& r : gather->records)
          if (r) Guarded([&] { store(r->payload); });
        std::string error;
        if (!gather->errors.empty())
          error = gather->errors.size() == 1
                      ? gather->errors.front()
                      : fmt::format("{} of {} assets failed; first: {}", gather->errors.size(), gather->records.size(),
                                    gather->errors.front());
        Complete(op, gather->errors.empty(), std::move(error));
      });
    }
  }

  // ------------------------------------------------------------------ catalogs

  void LoadCatalog(const std::shared_ptr<TypedOperation<std::shared_ptr<const Catalog>>>& op, std::string location,
                   long deadlineMs) {
    ContentAddress address;
    std::string error;
    if (!ParseHostLocation(location, address, error)) {
      CompleteLater(op, false, fmt::format("catalog '{}': {}", location, error));
      return;
    }
    if (address.IsRemote()) {
      HttpOptions options = OptionsWithin(deadlineMs > 0 ? deadlineMs : deadlines.catalogMs);
      options.maxBodyBytes = std::min<std::size_t>(options.maxBodyBytes, kMaxCatalogBytes);
      HttpRequest request = HttpRequest::Get(address.value, options);
      Task<HttpResponse> done = request.AsTask();
      done.OnCompleted([weak = weak_from_this(), op, location, request] {
        auto core = weak.lock();
        if (!core) return;
        const HttpResponse& r = request.Response();
        if (!r.success) {
          Complete(op, false,
                   fmt::format("catalog '{}' could not be downloaded: {}", location,
                               r.error.empty() ? fmt::format("HTTP {}", r.status) : r.error));
          return;
        }
        core->AddCatalog(op, location, AsText(r.body));
      });
      return;
    }
    Post([op, location, path = address.value](ContentCore& core) {
      std::vector<std::uint8_t> bytes;
      std::string e;
      if (!ReadFile(path, kMaxCatalogBytes, bytes, e)) {
        Complete(op, false, fmt::format("catalog {}", e));
        return;
      }
      core.AddCatalog(op, location, AsText(bytes));
    });
  }

  void AddCatalog(const std::shared_ptr<TypedOperation<std::shared_ptr<const Catalog>>>& op,
                  const std::string& location, std::string_view text) {
    std::string error;
    auto catalog = Catalog::Parse(text, error);
    if (!catalog) {
      Complete(op, false, fmt::format("catalog '{}': {}", location, error));
      return;
    }
    catalog->SetSourceLocation(location);
    catalog->SetId(nextCatalogId++);
    // A released load still reads the catalog: locators belong to the system, not the handle.
    catalogs.push_back(catalog);
    if (op->valid) op->value = catalog;
    Complete(op, true, {});
  }
};

bool ReleaseOperation(ContentCore& core, const std::shared_ptr<ContentOperation>& op) { return core.Release(op); }

}  // namespace detail

using detail::ContentCore;
using detail::ContentOperation;
using detail::TypedOperation;

// ---------------------------------------------------------------------- handles

float ContentHandleBase::PercentComplete() const {
  if (!op_) return 0;
  if (op_->done) return 1;
  const auto total = op_->TotalBytes();
  if (total > 0) return static_cast<float>(static_cast<double>(op_->DownloadedBytes()) / static_cast<double>(total));
  if (op_->stepsTotal == 0) return 0;
  return static_cast<float>(op_->stepsDone) / static_cast<float>(op_->stepsTotal);
}

bool ContentHandleBase::Release() {
  if (!op_ || !op_->valid) return false;
  if (auto core = op_->core.lock()) return detail::ReleaseOperation(*core, op_);
  op_->valid = false;
  op_->ClearValue();
  return true;
}

// ---------------------------------------------------------------------- system

ContentSystem::ContentSystem(World& world) : core_(std::make_shared<ContentCore>(world)) {}

ContentSystem::~ContentSystem() {
  // Whoever still waits hears that the operation ended, so no awaiter is left hanging.
  core_->closing = true;
  for (auto& [name, fetch] : core_->fetches) {
    fetch->request.Cancel();
    fetch->waiters.clear();
  }
  auto pending = core_->held;
  for (auto& op : pending)
    if (!op->done) ContentCore::Complete(op, false, "the content system was closed");
  core_->held.clear();
}

void ContentSystem::OnPhase(FramePhase phase, World&) {
  if (phase != FramePhase::Queue) return;
  // Scene handles are released when their scene is unloaded, whoever unloaded it.
  std::vector<std::shared_ptr<ContentOperation>> gone;
  for (const auto& op : core_->held)
    if (op->sceneHandle != 0 && op->done && !SceneInstance{&core_->world, op->sceneHandle}.IsLoaded()) gone.push_back(op);
  for (const auto& op : gone) core_->Release(op);
}

void ContentSystem::SetStartupCatalog(std::string location) { core_->startupCatalog = std::move(location); }

ContentHandle<Catalog> ContentSystem::InitializeAsync() {
  auto op = std::make_shared<TypedOperation<std::shared_ptr<const Catalog>>>();
  core_->Register(op, "InitializeAsync");
  if (core_->startupCatalog.empty())
    core_->CompleteLater(op, true, {});
  else
    core_->LoadCatalog(op, core_->startupCatalog, 0);
  return ContentHandle<Catalog>(op);
}

ContentHandle<Catalog> ContentSystem::LoadCatalogAsync(std::string_view location, long deadlineMs) {
  auto op = std::make_shared<TypedOperation<std::shared_ptr<const Catalog>>>();
  core_->Register(op, fmt::format("LoadCatalog({})", location));
  core_->LoadCatalog(op, std::string(location), deadlineMs);
  return ContentHandle<Catalog>(op);
}

void ContentSystem::ClearResourceLocators() { core_->catalogs.clear(); }
std::size_t ContentSystem::CatalogCount() const { return core_->catalogs.size(); }

void ContentSystem::SetProperty(std::string name, std::string value) { core_->properties[std::move(name)] = std::move(value); }

std::optional<std::string> ContentSystem::GetProperty(std::string_view name) const {
  auto it = core_->properties.find(name);
  if (it == core_->properties.end()) return std::nullopt;
  return it->second;
}

void ContentSystem::SetCacheFolder(std::string folder) { core_->cacheFolder = std::move(folder); }
const std::string& ContentSystem::CacheFolder() const { return core_->cacheFolder; }
void ContentSystem::SetHttpOptions(const HttpOptions& options) { core_->http = options; }

void ContentSystem::SetDownloadDeadlines(const DownloadDeadlines& deadlines) {
  const DownloadDeadlines fallback;
  auto positive = [](long v, long otherwise) { return v > 0 ? v : otherwise; };
  core_->deadlines.catalogMs = positive(deadlines.catalogMs, fallback.catalogMs);
  core_->deadlines.baseMs = positive(deadlines.baseMs, fallback.baseMs);
  core_->deadlines.msPerMiB = positive(deadlines.msPerMiB, fallback.msPerMiB);
  core_->deadlines.unknownSizeMs = positive(deadlines.unknownSizeMs, fallback.unknownSizeMs);
}

const DownloadDeadlines& ContentSystem::Deadlines() const { return core_->deadlines; }

long DownloadDeadlines::ForBundle(std::uint64_t bytes) const {
  if (bytes == 0) return unknownSizeMs;
  constexpr std::uint64_t kMiB = 1u << 20;
  const std::uint64_t mebibytes = (bytes + kMiB - 1) / kMiB;
  const std::uint64_t ms = static_cast<std::uint64_t>(baseMs) + mebibytes * static_cast<std::uint64_t>(msPerMiB);
  return static_cast<long>(std::min<std::uint64_t>(ms, std::numeric_limits<long>::max()));
}

// ---------------------------------------------------------------------- locations

std::vector<ResourceLocation> ContentSystem::Locate(std::string_view key, std::string_view type) const {
  std::vector<ResourceLocation> out;
  if (key.empty() || key.size() > 1024) return out;
  const std::string t(type);
  for (const auto& catalog : core_->catalogs) {
    const Catalog::Asset* a = catalog->FindKey(key);
    if (!a) a = catalog->FindGuid(key);
    if (!a) continue;
    auto loc = catalog->LocationOf(*a);
    if (loc.MatchesType(t)) out.push_back(std::move(loc));
    break;
  }
  return out;
}

std::vector<ResourceLocation> ContentSystem::LocationsForLabel(std::string_view label, std::string_view type) const {
  std::vector<ResourceLocation> out;
  const std::string t(type);
  std::unordered_set<std::string> seen;
  for (const auto& catalog : core_->catalogs)
    for (const Catalog::Asset* a : catalog->WithLabel(label)) {
      if (!seen.insert(a->key).second) continue;  // the first catalog with a key wins
      auto loc = catalog->LocationOf(*a);
      if (loc.MatchesType(t)) out.push_back(std::move(loc));
    }
  return out;
}

std::vector<ResourceLocation> ContentSystem::LocationsFor(const std::vector<std::string>& keysOrLabels, MergeMode mode,
                                                          std::string_view type) const {
  std::vector<ResourceLocation> out;
  std::vector<std::string> order;
  std::unordered_map<std::string, std::pair<ResourceLocation, std::size_t>> found;  // key -> (location, hits)
  for (const auto& name : keysOrLabels) {
    std::unordered_set<std::string> mine;
    auto take = [&](ResourceLocation loc) {
      if (!mine.insert(loc.primaryKey).second) return;
      auto [it, fresh] = found.try_emplace(loc.primaryKey, std::move(loc), 0);
      if (fresh) order.push_back(it->first);
      ++it->second.second;
    };
    for (auto& l : Locate(name, type)) take(std::move(l));
    for (auto& l : LocationsForLabel(name, type)) take(std::move(l));
  }
  const std::size_t distinct = std::unordered_set<std::string>(keysOrLabels.begin(), keysOrLabels.end()).size();
  for (const auto& key : order) {
    auto& [loc, hits] = found[key];
    if (mode == MergeMode::Union || hits == distinct) out.push_back(loc);
  }
  return out;
}

ContentHandle<LocationList> ContentSystem::LoadResourceLocationsAsync(std::string keyOrLabel, std::string type) {
  auto op = std::make_shared<TypedOperation<std::vector<ResourceLocation>>>();
  core_->Register(op, fmt::format("LoadResourceLocations({})", keyOrLabel));
  op->value = LocationsFor({keyOrLabel}, MergeMode::Union, type);
  const bool ok = !op->value.empty();
  core_->CompleteLater(op, ok, ok ? std::string() : fmt::format("no location for '{}'", keyOrLabel));
  return ContentHandle<LocationList>(op);
}

std::string ContentSystem::FindSingle(std::string_view key, const char* kind, const char* kindName,
                                      ResourceLocation& out) const {
  auto found = Locate(key);
  if (found.empty()) return fmt::format("no asset under the key '{}'", key);
  out = std::move(found.front());
  return CheckLocation(out, kind, kindName);
}

std::string ContentSystem::CheckLocation(const ResourceLocation& location, const char* kind, const char* kindName) {
  if (!location.IsValid()) return "the location is not valid";
  if (location.typeName != kind)
    return fmt::format("'{}' is a {} asset, not a {}", location.primaryKey, location.typeName, kindName);
  return {};
}

std::string ContentSystem::JoinNames(const std::vector<std::string>& names) { return Join(names, ", "); }

void ContentSystem::StartLoad(const std::shared_ptr<ContentOperation>& op, std::vector<ResourceLocation> locations,
                              std::string failure, std::string debugName, Store store) {
  core_->Register(op, std::move(debugName));
  core_->StartLoad(op, std::move(locations), std::move(failure), std::move(store));
}

// ---------------------------------------------------------------------- scenes

ContentHandle<Scene> ContentSystem::LoadScene(std::string_view address, bool additive, bool activateOnLoad,
                                              int priority) {
  auto op = std::make_shared<TypedOperation<SceneInstance>>();
  core_->Register(op, fmt::format("LoadScene({}, priority {})", address, priority));
  ResourceLocation location;
  std::string failure = FindSingle(address, asset_kind::kScene, "scene", location);
  std::vector<ResourceLocation> list;
  if (failure.empty()) list.push_back(location);
  const std::string key(address);
  std::weak_ptr<ContentCore> weak = core_;
  core_->StartLoad(op, std::move(list), std::move(failure), {},
                   [weak, op, key, additive, activateOnLoad](const std::shared_ptr<detail::AssetRecord>& record,
                                                             const std::string& error) {
                     auto core = weak.lock();
                     if (!core) return;
                     if (!record) {
                       ContentCore::Complete(op, false, error);
                       return;
                     }
                     std::shared_ptr<const SceneDocument> doc = record->payload.scene;
                     SceneBuilder build = [doc](World& world, Scene&) {
                       InstantiateDocument(world, *doc);
                       return true;
                     };
                     SceneOperation load = core->world.LoadSceneAsync(
                         FileNameWithoutExtension(key), key, -1, std::move(build),
                         additive ? LoadSceneMode::Additive : LoadSceneMode::Single, activateOnLoad);
                     load.OnDone([weak, op, load] {
                       auto c = weak.lock();
                       if (!c) return;
                       if (!op->valid) {
                         // Released while loading: nobody owns the scene, so it goes again.
                         if (Scene* s = SceneInstance{&c->world, load.SceneHandle()}.Get()) c->world.UnloadSceneAsync(*s);
                         return;
                       }
                       op->value = SceneInstance{&c->world, load.SceneHandle()};
                       op->sceneHandle = load.SceneHandle();
                       ContentCore::Complete(op, load.Succeeded(),
                                             fmt::format("scene '{}' could not be built", load.SceneName()));
                     });
                   });
  return ContentHandle<Scene>(op);
}

ContentHandle<SceneUnload> ContentSystem::UnloadScene(const ContentHandle<Scene>& scene) {
  auto op = std::make_shared<TypedOperation<bool>>();
  core_->Register(op, fmt::format("UnloadScene({})", scene.DebugName()));
  if (!scene.IsValid()) {
    core_->CompleteLater(op, false, "the scene handle is not valid");
    return ContentHandle<SceneUnload>(op);
  }
  if (!scene.IsDone()) {
    core_->CompleteLater(op, false, "the scene has not finished loading");
    return ContentHandle<SceneUnload>(op);
  }
  SceneInstance instance = scene.Result();
  ContentHandle<Scene>(scene).Release();
  Scene* s = instance.Get();
  if (!s) {
    core_->CompleteLater(op, false, "the scene is not loaded");
    return ContentHandle<SceneUnload>(op);
  }
  SceneOperation unload = core_->world.UnloadSceneAsync(*s);
  unload.OnDone([op, unload] {
    if (op->valid) op->value = unload.Succeeded();
    ContentCore::Complete(op, unload.Succeeded(), "the scene could not be unloaded");
  });
  return ContentHandle<SceneUnload>(op);
}

// ---------------------------------------------------------------------- downloads

DownloadHandle ContentSystem::DownloadDependencies(const std::vector<ContentKey>& targets, MergeMode mode) {
  auto op = std::make_shared<detail::DownloadOperation>();
  core_->Register(op, fmt::format("DownloadDependencies({} targets)", targets.size()));

  std::vector<ResourceLocation> locations;
  std::vector<std::string> names;
  for (const auto& t : targets) {
    if (t.location.IsValid())
      locations.push_back(t.location);
    else if (!t.key.empty())
      names.push_back(t.key);
  }
  for (auto& l : LocationsFor(names, mode)) locations.push_back(std::move(l));

  // Every bundle once, in the order first needed.
  std::vector<std::pair<std::shared_ptr<const Catalog>, const Catalog::BundleInfo*>> needed;
  std::unordered_set<std::string> seen;
  for (const auto& l : locations)
    for (const auto& dep : l.dependencies)
      if (seen.insert(fmt::format("{}:{}", l.catalog->Id(), dep)).second)
        if (const auto* info = l.catalog->FindBundle(dep)) needed.emplace_back(l.catalog, info);

  std::string failure;
  std::vector<std::pair<const Catalog::BundleInfo*, std::string>> remote;
  for (const auto& [catalog, info] : needed) {
    ContentAddress address;
    std::string error;
    if (!core_->ResolveBundle(*catalog, *info, address, error)) {
      if (failure.empty()) failure = error;
      continue;
    }
    if (address.IsRemote() && !core_->IsCached(*info)) remote.emplace_back(info, address.value);
  }
  if (!failure.empty() || remote.empty()) {
    core_->CompleteLater(op, failure.empty(), failure);
    return DownloadHandle(op);
  }

  op->stepsTotal = remote.size();
  op->items.resize(remote.size());
  for (std::size_t i = 0; i < remote.size(); ++i) {
    op->items[i].size = remote[i].first->size;
    op->total += remote[i].first->size;
  }
  auto errors = std::make_shared<std::vector<std::string>>();
  auto pending = std::make_shared<std::size_t>(remote.size());
  for (std::size_t i = 0; i < remote.size(); ++i) {
    auto* raw = op.get();
    op->items[i].fetch = core_->FetchRemote(*remote[i].first, remote[i].second,
                                            [op, raw, i, errors, pending](const detail::Bytes&, const std::string& e) {
                                              auto& item = raw->items[i];
                                              item.fetch.reset();
                                              item.done = e.empty();
                                              if (!e.empty()) errors->push_back(e);
                                              ++raw->stepsDone;
                                              if (--*pending != 0 || !op->valid) return;
                                              if (op->valid) op->value = errors->empty();
                                              ContentCore::Complete(op, errors->empty(),
                                                                    errors->empty() ? std::string() : errors->front());
                                            });
  }
  return DownloadHandle(op);
}

// ---------------------------------------------------------------------- holding

std::vector<ContentHandleBase> ContentSystem::HeldOperations() const {
  std::vector<ContentHandleBase> out;
  for (const auto& op : core_->held) out.emplace_back(op);
  return out;
}

std::size_t ContentSystem::ReleaseAll() {
  auto ops = core_->held;  // releases change the list
  std::size_t released = 0;
  for (const auto& op : ops)
    if (op->valid && core_->Release(op)) ++released;
  core_->memoryCache.clear();
  return released;
}

std::size_t ContentSystem::LoadedAssetCount() const {
  return static_cast<std::size_t>(std::count_if(core_->assets.begin(), core_->assets.end(), [](const auto& a) {
    return a.second->state == detail::State::Ready;
  }));
}

std::size_t ContentSystem::LoadedBundleCount() const { return core_->bundles.size(); }

bool ContentSystem::IsLoaded(std::string_view key) const {
  for (const auto& [id, record] : core_->assets)
    if (record->location.primaryKey == key && record->state == detail::State::Ready) return true;
  return false;
}

}  // namespace platform
