/*
 * Loads catalogs from a URL or a local file and answers look-ups by key, GUID or label over the
 * loaded list. LoadCatalog gets the text and passes it to AddCatalog, which parses it, gives it an
 * id and appends it to the core's catalogs. The look-ups walk that list in load order, so an
 * earlier catalog hides the same key in a later one. LocationsFor combines Locate and
 * LocationsForLabel and is the base for look-ups by several names.
 */
#include "platform/content/ContentSystemInternal.h"

#include <algorithm>
#include <unordered_set>

#include <fmt/format.h>

#include "platform/base/TextForms.h"
#include "platform/content/ContentJson.h"

// Catalogs: loading them, and the key, label and location look-ups over the loaded ones.

namespace platform::detail {

// The operation must be registered before this call. Each outcome arrives later, through
// CompleteLater, the download callback or Post, so the caller can return its handle first. A
// deadline of 0 or less takes the configured one for catalogs.
void ContentCore::LoadCatalog(const std::shared_ptr<CatalogOperation>& op, std::string location, long deadlineMs) {
  ContentAddress address;
  std::string error;
  if (!ParseHostLocation(location, address, error)) {
    CompleteLater(op, false, fmt::format("catalog '{}': {}", location, error));
    return;
  }
  if (address.IsRemote()) {
    HttpOptions options = OptionsWithin(deadlineMs > 0 ? deadlineMs : deadlines.catalogMs);
    // The general body limit still holds when it is the smaller of the two.
    options.maxBodyBytes = std::min<std::size_t>(options.maxBodyBytes, kMaxCatalogBytes);
    HttpRequest request = HttpRequest::Get(address.value, options);
    Task<HttpResponse> done = request.AsTask();
    // The request is captured because its response is read in the callback. The core is held
    // weakly, so a pending download does not keep it alive.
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
  // The file is read in the posted step, not in this call, and has the same size limit as a
  // downloaded catalog.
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

// Text that does not parse fails the operation and leaves the catalog list as it was.
void ContentCore::AddCatalog(const std::shared_ptr<CatalogOperation>& op, const std::string& location,
                             std::string_view text) {
  std::string error;
  auto catalog = Catalog::Parse(text, error);
  if (!catalog) {
    Complete(op, false, fmt::format("catalog '{}': {}", location, error));
    return;
  }
  catalog->SetSourceLocation(location);
  // Set before the catalog joins the list, because NeededBundles tells bundles of different
  // catalogs apart by this id.
  catalog->SetId(nextCatalogId++);
  // A released load still reads the catalog: locators belong to the system, not the handle.
  catalogs.push_back(catalog);
  // A released operation gets no value, so it does not hold on to the catalog.
  if (op->valid) op->value = catalog;
  Complete(op, true, {});
}

}  // namespace platform::detail

namespace platform {

using detail::ContentCore;
using detail::TypedOperation;

// Without a startup catalog this succeeds with a null result, so callers must not take success to
// mean there is a catalog. The deadline of 0 selects the configured one.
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

// Look-ups find nothing until another catalog is loaded. The id counter is not reset, so later
// catalogs do not reuse earlier ids.
void ContentSystem::ClearResourceLocators() { core_->catalogs.clear(); }
std::size_t ContentSystem::CatalogCount() const { return core_->catalogs.size(); }

// Gives one location at most. The first catalog that knows the text as a key, or else as a GUID,
// decides: if its asset has the wrong type the result is empty, even when a later catalog has a
// fitting one. Empty keys and keys over 1024 bytes find nothing.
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
      // The key is marked before the type test, so an asset of the wrong type in an earlier
      // catalog still hides the later one.
      if (!seen.insert(a->key).second) continue;  // the first catalog with a key wins
      auto loc = catalog->LocationOf(*a);
      if (loc.MatchesType(t)) out.push_back(std::move(loc));
    }
  return out;
}

// Counts for each key how many of the names led to it. With the names 'enemy' and 'boss', a key
// found under both has 2 hits and passes in either mode, while one found under 'enemy' alone has 1
// and passes only with Union.
std::vector<ResourceLocation> ContentSystem::LocationsFor(const std::vector<std::string>& keysOrLabels, MergeMode mode,
                                                          std::string_view type) const {
  std::vector<ResourceLocation> out;
  std::vector<std::string> order;
  std::unordered_map<std::string, std::pair<ResourceLocation, std::size_t>> found;  // key -> (location, hits)
  for (const auto& name : keysOrLabels) {
    // One name can match an asset both as its key and as its label; this set makes that a single
    // hit.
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
  // Walks the separate order list because the hash map has no stable order: results come out in
  // the order first found.
  for (const auto& key : order) {
    auto& [loc, hits] = found[key];
    if (mode == MergeMode::Union || hits == distinct) out.push_back(loc);
  }
  return out;
}

// The look-up runs now, against the catalogs loaded at this moment; only the completion is
// delayed. Finding nothing counts as a failure.
ContentHandle<LocationList> ContentSystem::LoadResourceLocationsAsync(std::string keyOrLabel, std::string type) {
  auto op = std::make_shared<TypedOperation<std::vector<ResourceLocation>>>();
  core_->Register(op, fmt::format("LoadResourceLocations({})", keyOrLabel));
  op->value = LocationsFor({keyOrLabel}, MergeMode::Union, type);
  const bool ok = !op->value.empty();
  core_->CompleteLater(op, ok, ok ? std::string() : fmt::format("no location for '{}'", keyOrLabel));
  return ContentHandle<LocationList>(op);
}

// Returns an error text, empty on success. The location is written to out before its kind is
// checked, so callers must read the text before they use it.
std::string ContentSystem::FindSingle(std::string_view key, const char* kind, const char* kindName,
                                      ResourceLocation& out) const {
  auto found = Locate(key);
  if (found.empty()) return fmt::format("no asset under the key '{}'", key);
  out = std::move(found.front());
  return CheckLocation(out, kind, kindName);
}

// kind decides the match, while kindName only words the message.
std::string ContentSystem::CheckLocation(const ResourceLocation& location, const char* kind, const char* kindName) {
  if (!location.IsValid()) return "the location is not valid";
  if (location.typeName != kind)
    return fmt::format("'{}' is a {} asset, not a {}", location.primaryKey, location.typeName, kindName);
  return {};
}

std::string ContentSystem::JoinNames(const std::vector<std::string>& names) { return Join(names, ", "); }

}  // namespace platform
