/*
 * Holds one pair of effect templates for the whole process. EnsureLoaded fills it from the
 * published content, the getters read it without loading anything, and Cleanup empties it so that
 * a later EnsureLoaded fills it again.
 */
#include "core/content/VfxService.h"

#include "core/content/AddressableContent.h"
#include "core/content/ContentRegistry.h"

namespace {

struct VfxCache {
  Quorvel::Config::ObjectTemplate pickupPrefab;
  Quorvel::Config::ObjectTemplate clearPrefab;
  bool pickupLoaded = false;
  bool clearLoaded = false;
};

VfxCache& Cache() {
  static VfxCache cache;
  return cache;
}

}  // namespace

bool VfxService::IsLoaded() { return Cache().pickupLoaded && Cache().clearLoaded; }

platform::Routine VfxService::EnsureLoaded() {
  using Quorvel::Content::AddressableContent;
  using Quorvel::Content::ContentRegistry;
  if (IsLoaded()) co_return;
  if (!ContentRegistry::IsInitialized()) co_await platform::WaitUntil([] { return ContentRegistry::IsInitialized(); });
  const auto vfx = AddressableContent::Vfx;
  if (!vfx) co_return;
  VfxCache& cache = Cache();
  // A flag says that the slot was taken, not that a template exists, so a null template is kept
  // and not fetched again until Cleanup.
  if (!cache.pickupLoaded) {
    cache.pickupPrefab = vfx->PickupVfx;
    cache.pickupLoaded = true;
  }
  if (!cache.clearLoaded) {
    cache.clearPrefab = vfx->ClearVfx;
    cache.clearLoaded = true;
  }
}

Quorvel::Config::ObjectTemplate VfxService::GetPickupPrefab() { return Cache().pickupPrefab; }
Quorvel::Config::ObjectTemplate VfxService::GetClearPrefab() { return Cache().clearPrefab; }

bool VfxService::Cleanup() {
  VfxCache& cache = Cache();
  cache.pickupPrefab.Reset();
  cache.clearPrefab.Reset();
  cache.pickupLoaded = false;
  cache.clearLoaded = false;
  return true;
}
