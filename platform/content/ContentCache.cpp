/*
 * Works out which bundles a set of targets needs, downloads the remote ones that are not held yet
 * and hands the bytes to waiting callbacks. DownloadDependencies turns targets into locations,
 * locations into bundles and bundles into URLs, then StartFetches asks FetchRemote for each.
 * FetchRemote answers from memory, from a running download or from disk before it opens a request;
 * OnFetched checks the body, stores it and then calls the waiters. The maps fetches and
 * memoryCache are keyed by the same cache name that names the file on disk, and they are used
 * without a lock.
 */
#include "platform/content/ContentSystemInternal.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <unordered_set>

#include <fmt/format.h>

#include "platform/base/Failure.h"
#include "platform/base/Log.h"
#include "platform/content/ContentJson.h"

// The download cache: remote bundles fetched once, checked against their catalog entry and kept
// on disk (or in memory without a cache folder).

namespace platform::detail {

// Adds the full size of finished items and the running count of those in flight, capped at the
// catalog size so progress cannot pass the total. A finished item of 1000 bytes and a running one
// of 500 whose request reports 700 give 1500. A failed item has neither flag nor fetch and counts
// nothing.
std::uint64_t DownloadOperation::DownloadedBytes() const {
  std::uint64_t sum = 0;
  for (const auto& i : items) {
    if (i.done)
      sum += i.size;
    else if (i.fetch)
      sum += std::min<std::uint64_t>(i.fetch->request.DownloadedBytes(), i.size);
  }
  return sum;
}

// The hash is part of the name, so a bundle whose content changed gets a new cache entry instead
// of matching the old one: 'ui' with hash 'ab12' becomes 'ui.ab12.bundle'. Without a hash the name
// stays the same across changes, and only the size can tell them apart.
std::string ContentCore::CacheName(const Catalog::BundleInfo& info) {
  return info.hash.empty() ? info.name + ".bundle" : fmt::format("{}.{}.bundle", info.name, info.hash);
}

std::string ContentCore::CachePath(const std::string& cacheName) const {
  return (std::filesystem::path(cacheFolder) / cacheName).string();
}

// Lowers the configured total timeout to the deadline but never raises it. Zero or less counts as
// no limit here: with a deadline of 12000, a setting of 0 or 30000 becomes 12000 and 5000 stays.
HttpOptions ContentCore::OptionsWithin(long deadlineMs) const {
  HttpOptions options = http;
  if (options.totalTimeoutMs <= 0 || options.totalTimeoutMs > deadlineMs) options.totalTimeoutMs = deadlineMs;
  return options;
}

// A quick test that reads no content: on disk only the size is compared, and a catalog size of 0
// accepts a file of any length. The check sum is left to FetchRemote, which runs CheckBytes on
// what it reads. A missing file shows up as an error code and counts as not cached.
bool ContentCore::IsCached(const Catalog::BundleInfo& info) const {
  const std::string name = CacheName(info);
  if (memoryCache.count(name)) return true;
  if (cacheFolder.empty()) return false;
  // A cache entry that is a link out of the cache folder is not read (it is fetched again).
  if (!IsInsideFolder(CachePath(name), cacheFolder)) return false;
  std::error_code ec;
  auto size = std::filesystem::file_size(CachePath(name), ec);
  return !ec && (info.size == 0 || size == info.size);
}

// A size of 0 or an empty hash means the catalog does not state it, and that test is skipped. The
// size goes first because it is cheap and gives a clearer message for a cut-off download.
bool ContentCore::CheckBytes(const Catalog::BundleInfo& info, const std::vector<std::uint8_t>& bytes,
                             std::string& error) {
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

// A null return means the answer is already posted to the waiter; otherwise the returned Fetch is
// in flight and can be read for progress. The answers known at once go through Post, so the caller
// has the return value stored before its waiter runs.
std::shared_ptr<Fetch> ContentCore::FetchRemote(const Catalog::BundleInfo& info, const std::string& url,
                                                FetchWaiter waiter) {
  const std::string name = CacheName(info);
  // The name becomes part of a file path below, so it is checked before any look-up or write uses
  // it.
  if (!IsSafeBundleName(info.name)) {
    Post([waiter, n = info.name](ContentCore&) { waiter(nullptr, fmt::format("bundle name '{}' is refused", n)); });
    return nullptr;
  }
  if (auto it = memoryCache.find(name); it != memoryCache.end()) {
    Post([waiter, bytes = it->second](ContentCore&) { waiter(bytes, {}); });
    return nullptr;
  }
  // A second request for the same cache name joins the running download, and its own URL is not
  // used.
  if (auto it = fetches.find(name); it != fetches.end()) {
    it->second->waiters.push_back(std::move(waiter));
    return it->second;
  }
  if (!cacheFolder.empty() && IsCached(info)) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    // The size test in IsCached is not enough to use the file, so the bytes are checked in full
    // before they are handed out.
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
  // Limits the body to one byte more than the catalog size, unless the general limit is lower: a
  // bundle of 1000 bytes gets at most 1001.
  if (info.size != 0) options.maxBodyBytes = std::min<std::size_t>(options.maxBodyBytes, info.size + 1);
  fetch->request = HttpRequest::Get(url, options);
  fetch->size = info.size;
  fetch->waiters.push_back(std::move(waiter));
  fetches[name] = fetch;
  Task<HttpResponse> done = fetch->request.AsTask();
  // The name, info and URL are copied because the caller's may be gone when the download ends. The
  // core is held weakly, so a pending download does not keep it alive; once it is gone, the
  // callback does nothing.
  done.OnCompleted([weak = weak_from_this(), name, info, url, fetch] {
    if (auto core = weak.lock()) core->OnFetched(name, info, url, fetch);
  });
  return fetch;
}

void ContentCore::OnFetched(const std::string& name, const Catalog::BundleInfo& info, const std::string& url,
                            const std::shared_ptr<Fetch>& fetch) {
  // Taken out before the waiters run, so a waiter that asks for the same bundle again does not
  // join a download that has already ended. The comparison leaves a newer fetch under the same
  // name alone.
  if (auto it = fetches.find(name); it != fetches.end() && it->second == fetch) fetches.erase(it);
  const HttpResponse& response = fetch->request.Response();
  std::string error;
  Bytes bytes;
  if (!response.success) {
    error = fmt::format("download of bundle '{}' from '{}' failed: {}", info.name, url,
                        response.error.empty() ? fmt::format("HTTP {}", response.status) : response.error);
  } else if (CheckBytes(info, response.body, error)) {
    // One shared copy serves the waiters and, where it is used, the memory cache. After a failure
    // bytes stays null and error holds the reason.
    bytes = std::make_shared<const std::vector<std::uint8_t>>(response.body);
    Store(name, bytes);
  }
  // The list is moved out first, so a waiter that touches the fetch cannot change the list being
  // walked. Clearing it also drops what the callbacks hold, such as their operation.
  auto waiters = std::move(fetch->waiters);
  fetch->waiters.clear();
  for (auto& w : waiters) RunGuarded([&] { w(bytes, error); });
}

// Falls back to memoryCache when there is no folder, the write fails or the rename fails, so a
// disk problem does not fail the download.
void ContentCore::Store(const std::string& name, const Bytes& bytes) {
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
    // The inner block closes the file before it is renamed.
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

}  // namespace platform::detail

namespace platform {

using detail::ContentCore;

// Gives a base time plus a share for each started MiB. With baseMs 10000 and msPerMiB 500, a
// bundle of 2.5 MiB counts as 3 and gets 11500 ms. A size of 0 means unknown and takes its own
// fixed value.
long DownloadDeadlines::ForBundle(std::uint64_t bytes) const {
  if (bytes == 0) return unknownSizeMs;
  constexpr std::uint64_t kMiB = 1u << 20;
  const std::uint64_t mebibytes = (bytes + kMiB - 1) / kMiB;
  const std::uint64_t ms = static_cast<std::uint64_t>(baseMs) + mebibytes * static_cast<std::uint64_t>(msPerMiB);
  // long has 32 bits on some platforms, so the sum is capped before the cast.
  return static_cast<long>(std::min<std::uint64_t>(ms, std::numeric_limits<long>::max()));
}

namespace {

using NeededBundle = std::pair<std::shared_ptr<const Catalog>, const Catalog::BundleInfo*>;
using RemoteBundle = std::pair<const Catalog::BundleInfo*, std::string>;  // and its URL

// The locations given, then those the keys and labels match.
std::vector<ResourceLocation> TargetLocations(const ContentSystem& system, const std::vector<ContentKey>& targets,
                                              MergeMode mode) {
  // The merge mode applies to the names only; locations given directly are kept whatever it is. A
  // target with neither a valid location nor a key is skipped.
  std::vector<ResourceLocation> locations;
  std::vector<std::string> names;
  for (const auto& t : targets) {
    if (t.location.IsValid())
      locations.push_back(t.location);
    else if (!t.key.empty())
      names.push_back(t.key);
  }
  for (auto& l : system.LocationsFor(names, mode)) locations.push_back(std::move(l));
  return locations;
}

// Every bundle once, in the order first needed.
std::vector<NeededBundle> NeededBundles(const std::vector<ResourceLocation>& locations) {
  // The catalog id is part of the seen key, so bundles of the same name in two catalogs count as
  // two.
  std::vector<NeededBundle> needed;
  std::unordered_set<std::string> seen;
  for (const auto& l : locations)
    for (const auto& dep : l.dependencies)
      if (seen.insert(fmt::format("{}:{}", l.catalog->Id(), dep)).second)
        if (const auto* info = l.catalog->FindBundle(dep)) needed.emplace_back(l.catalog, info);
  return needed;
}

// The needed bundles that are remote and not cached yet. Returns the first bundle location that
// could not be resolved; empty when all were.
std::string RemoteBundles(const ContentCore& core, const std::vector<NeededBundle>& needed,
                          std::vector<RemoteBundle>& remote) {
  // Goes on after a failure to resolve the rest, but keeps only the first message.
  std::string failure;
  for (const auto& [catalog, info] : needed) {
    ContentAddress address;
    std::string error;
    if (!core.ResolveBundle(*catalog, *info, address, error)) {
      if (failure.empty()) failure = error;
      continue;
    }
    if (address.IsRemote() && !core.IsCached(*info)) remote.emplace_back(info, address.value);
  }
  return failure;
}

// One fetch per remote bundle; the operation completes when the last one has ended, failed
// with the first error.
void StartFetches(ContentCore& core, const std::shared_ptr<detail::DownloadOperation>& op,
                  const std::vector<RemoteBundle>& remote) {
  // Sizes and totals are filled in before the first fetch starts, so the byte counts are complete
  // when the handle is returned.
  op->stepsTotal = remote.size();
  op->items.resize(remote.size());
  for (std::size_t i = 0; i < remote.size(); ++i) {
    op->items[i].size = remote[i].first->size;
    op->total += remote[i].first->size;
  }
  // The waiters share the error list and the countdown, which must outlive this call. The first
  // error is the first to arrive, not the one of the first bundle in the list.
  auto errors = std::make_shared<std::vector<std::string>>();
  auto pending = std::make_shared<std::size_t>(remote.size());
  for (std::size_t i = 0; i < remote.size(); ++i) {
    auto* raw = op.get();
    op->items[i].fetch = core.FetchRemote(*remote[i].first, remote[i].second,
                                          [op, raw, i, errors, pending](const detail::Bytes&, const std::string& e) {
                                            auto& item = raw->items[i];
                                            // The operation holds the fetch, and the fetch's
                                            // waiter holds the operation; letting go here helps
                                            // break that circle.
                                            item.fetch.reset();
                                            item.done = e.empty();
                                            if (!e.empty()) errors->push_back(e);
                                            ++raw->stepsDone;
                                            // Only the last waiter completes the operation, and
                                            // not if it was released meanwhile. The downloads
                                            // still run to their end and fill the cache.
                                            if (--*pending != 0 || !op->valid) return;
                                            if (op->valid) op->value = errors->empty();
                                            ContentCore::Complete(op, errors->empty(),
                                                                  errors->empty() ? std::string() : errors->front());
                                          });
  }
}

}  // namespace

// One bundle location that cannot be resolved fails the whole operation before anything is
// fetched. With nothing left to download it succeeds, through CompleteLater so that it does not
// end inside this call.
DownloadHandle ContentSystem::DownloadDependencies(const std::vector<ContentKey>& targets, MergeMode mode) {
  auto op = std::make_shared<detail::DownloadOperation>();
  core_->Register(op, fmt::format("DownloadDependencies({} targets)", targets.size()));
  std::vector<RemoteBundle> remote;
  const std::string failure = RemoteBundles(*core_, NeededBundles(TargetLocations(*this, targets, mode)), remote);
  if (!failure.empty() || remote.empty())
    core_->CompleteLater(op, failure.empty(), failure);
  else
    StartFetches(*core_, op, remote);
  return DownloadHandle(op);
}

}  // namespace platform
