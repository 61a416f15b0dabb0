/*
 * Works out where a bundle lies, gets its bytes and keeps one record for each catalog and bundle
 * name. LoadBundle takes a remote, a local or a failing path, and all three end in OpenBundle,
 * which reads the bundle, sets the state and runs the waiters. ReleaseBundle gives back one claim
 * and drops a ready record with the last.
 */
#include "platform/content/ContentSystemInternal.h"

#include <fmt/format.h>

#include "platform/base/Failure.h"

// Bundles: where a catalog's bundle lies, and one shared record per loaded bundle.

namespace platform::detail {

// The base for relative bundle locations. A source location that does not parse, such as that of a
// catalog built from plain text, falls back to the current folder.
ContentAddress ContentCore::CatalogFolder(const Catalog& catalog) const {
  ContentAddress a;
  std::string ignored;
  if (!ParseHostLocation(catalog.SourceLocation(), a, ignored)) return {ContentAddress::Kind::File, "."};
  a.value = LocationFolder(a.value);
  return a;
}

// Built anew on each call, so a changed property counts from the next bundle on. Empty, unparsable
// and remote values add no folder.
std::vector<std::string> ContentCore::TrustedFolders() const {
  std::vector<std::string> out;
  if (!cacheFolder.empty()) out.push_back(cacheFolder);
  for (const auto& [name, value] : properties) {
    ContentAddress a;
    std::string ignored;
    if (!value.empty() && ParseHostLocation(value, a, ignored) && !a.IsRemote()) out.push_back(a.value);
  }
  return out;
}

bool ContentCore::ResolveBundle(const Catalog& catalog, const Catalog::BundleInfo& info, ContentAddress& out,
                                std::string& error) const {
  std::string filled;
  // Properties are filled in first because a value may supply the start of the location, which
  // decides how the rest is resolved.
  if (!SubstituteProperties(info.location, properties, filled, error) ||
      !ResolveCatalogLocation(filled, CatalogFolder(catalog), TrustedFolders(), out, error)) {
    error = fmt::format("bundle '{}': {}", info.name, error);
    return false;
  }
  return true;
}

void ContentCore::AcquireBundle(const std::shared_ptr<const Catalog>& catalog, const std::string& name,
                                BundleWaiter waiter) {
  Acquire(
      bundles, fmt::format("{}:{}", catalog->Id(), name), std::move(waiter),
      [&](BundleRecord& r) {
        r.name = name;
        r.catalog = catalog;
      },
      [this](const std::shared_ptr<BundleRecord>& r) { LoadBundle(r); });
}

void ContentCore::LoadBundle(const std::shared_ptr<BundleRecord>& record) {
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
      // The task holds its own copies of path and info, since address is a local of this call. A
      // read or check error leaves e set, and OpenBundle then gets null instead of the bytes.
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

void ContentCore::OpenBundle(const std::shared_ptr<BundleRecord>& record, const Bytes& bytes, std::string error) {
  // Bytes are touched only when there is no error so far, as the failing paths of LoadBundle pass
  // null.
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
  for (auto& w : waiters) RunGuarded([&] { w(record); });
}

void ContentCore::ReleaseBundle(const std::string& id) {
  auto it = bundles.find(id);
  if (it == bundles.end()) return;
  // Two assets sharing a bundle hold two claims: the first release leaves 1 and the record stays,
  // the second removes it. A record that is still loading stays in the map even at zero.
  if (--it->second->claims <= 0 && it->second->state == State::Ready) bundles.erase(it);
}

}  // namespace platform::detail

namespace platform {

// Counts the records in the map, those still loading included; failed ones were taken out by
// OpenBundle.
std::size_t ContentSystem::LoadedBundleCount() const { return core_->bundles.size(); }

}  // namespace platform
