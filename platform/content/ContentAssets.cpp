/*
 * Loads assets by key: claims the bundles an asset needs, decodes its bytes into a payload and
 * shares the record among the loads that ask for it. StartLoad calls AcquireAsset for each
 * location; a record to be loaded goes through LoadAsset, DecodeAsset and FinishAsset, which sets
 * the state and then runs the waiters. Those waiters count down the operation and complete it
 * after the last one. A ready record keeps its bundle claims until ReleaseAsset takes away the
 * last claim on the asset.
 */
#include "platform/content/ContentSystemInternal.h"

#include <algorithm>

#include <fmt/format.h>

#include "platform/audio/AudioDecoder.h"
#include "platform/base/Failure.h"
#include "platform/base/TextForms.h"
#include "platform/content/ContentJson.h"
#include "platform/content/DataAsset.h"
#include "platform/content/SceneFile.h"

// Assets: one shared record per loaded key, decoded from its bundle, and the loads that claim them.

namespace platform::detail {

// The id joins catalog id and key, such as "3:menu", so equal keys in two catalogs have separate
// records.
void ContentCore::AcquireAsset(const ResourceLocation& location, AssetWaiter waiter) {
  Acquire(
      assets, fmt::format("{}:{}", location.catalog->Id(), location.primaryKey), std::move(waiter),
      [&](AssetRecord& r) { r.location = location; }, [this](const std::shared_ptr<AssetRecord>& r) { LoadAsset(r); });
}

void ContentCore::LoadAsset(const std::shared_ptr<AssetRecord>& record) {
  const auto& deps = record->location.dependencies;
  if (deps.empty()) {
    Post([record](ContentCore& core) { core.FinishAsset(record, "the asset names no bundle"); });
    return;
  }
  struct Gather {
    std::size_t pending;
    std::string error;
  };
  // The count starts at the full number of bundles, so it cannot reach zero early even if a waiter
  // runs within the loop. A failed bundle does not cut the wait short: with three bundles and one
  // failure, bundleIds ends with two ids, and FinishAsset gives back exactly those.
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

void ContentCore::DecodeAsset(const std::shared_ptr<AssetRecord>& record, std::string error) {
  const ResourceLocation& loc = record->location;
  if (error.empty()) {
    // The first dependency is the asset's own bundle, and the id must have the same form as in
    // AcquireBundle. The other bundles are only held, not searched.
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

void ContentCore::Decode(AssetPayload& payload, const ResourceLocation& loc, std::span<const std::uint8_t> bytes,
                         const std::string& name, std::string& error) {
  const std::string& kind = loc.typeName;
  if (kind == asset_kind::kData) {
    payload.data = DataAsset::Read(bytes, name, loc.className, error);
  } else if (kind == asset_kind::kClip) {
    payload.clip = DecodeAudio(bytes, name, error);
    // FinishAsset judges success by an empty error alone, so a missing clip without a message must
    // be given one or it would count as ready.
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

// The state is set and a failed record taken out of the map before the waiters run, so a waiter
// sees the final result and can ask for the same key anew. The comparison with record spares a
// newer record that has the same id by then.
void ContentCore::FinishAsset(const std::shared_ptr<AssetRecord>& record, std::string error) {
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
  for (auto& w : waiters) RunGuarded([&] { w(record); });
}

// An unknown id is ignored, which covers failed records, as they have left the map already. The
// local shared_ptr keeps the record alive past the erase while its bundles are given back.
void ContentCore::ReleaseAsset(const std::string& id) {
  auto it = assets.find(id);
  if (it == assets.end()) return;
  auto record = it->second;
  if (--record->claims > 0 || record->state != State::Ready) return;
  assets.erase(it);
  for (const auto& b : record->bundleIds) ReleaseBundle(b);
  record->bundleIds.clear();
  record->payload = {};  // a template tree goes here, and every weak handle to it reads null
}

void ContentCore::StartLoad(const std::shared_ptr<ContentOperation>& op, std::vector<ResourceLocation> locations,
                            std::string failure, std::function<void(const AssetPayload&)> store, LoadedAsset onLoaded) {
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
  // Each location has its own slot, so results are stored in the order asked for, whatever order
  // they arrive in. A slot left null marks an asset that failed.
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
          // The operation was given up while the asset loaded, so this claim is not noted in
          // heldAssets and has to be returned right here.
          core->ReleaseAsset(record->id);
        }
      } else {
        gather->errors.push_back(record->error);
      }
      ++op->stepsDone;
      if (--gather->pending != 0 || !op->valid) return;
      // With onLoaded set, the operation is not completed here; that is left to the callback. It
      // gets only the first record, null if that load failed.
      if (onLoaded) {
        onLoaded(gather->records[0], gather->errors.empty() ? std::string() : gather->errors.front());
        return;
      }
      // Assets that did load are stored even when others failed, and the operation then still ends
      // as failed, for example with "2 of 5 assets failed; first: ...".
      for (const auto& r : gather->records)
        if (r) RunGuarded([&] { store(r->payload); });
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

}  // namespace platform::detail

namespace platform {

using detail::ContentCore;
using detail::ContentOperation;

void ContentSystem::StartLoad(const std::shared_ptr<ContentOperation>& op, std::vector<ResourceLocation> locations,
                              std::string failure, std::string debugName, Store store) {
  core_->Register(op, std::move(debugName));
  core_->StartLoad(op, std::move(locations), std::move(failure), std::move(store));
}

std::size_t ContentSystem::LoadedAssetCount() const {
  return static_cast<std::size_t>(std::count_if(core_->assets.begin(), core_->assets.end(), [](const auto& a) {
    return a.second->state == detail::State::Ready;
  }));
}

// Ids begin with a catalog number the caller does not give, so all records are searched; a ready
// one from any catalog counts.
bool ContentSystem::IsLoaded(std::string_view key) const {
  for (const auto& [id, record] : core_->assets)
    if (record->location.primaryKey == key && record->state == detail::State::Ready) return true;
  return false;
}

}  // namespace platform
