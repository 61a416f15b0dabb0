#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/config/ConfigTypes.h"
#include "core/config/GameTuningConfig.h"
#include "core/content/ContentCatalog.h"
#include "platform/content/ContentHandle.h"
#include "platform/content/ContentReference.h"
#include "platform/content/ResourceLocation.h"
#include "platform/routines/Task.h"
#include "platform/scene/Ref.h"

namespace Quorvel::Content {

// Loads and owns the content of one activity and publishes it through AddressableContent.
// The loads go through the current world's content system; every handle started here is kept
// until ReleaseAll, which must come before that world goes (the activity stop does it). Main
// thread only.
//
// Each initialisation keeps the loading token that was current when it started: once that
// token is cancelled, or another one has been put in place, it stops loading and publishes
// nothing, so a load that outlives its activity never publishes into the next one.
class ContentRegistry {
 public:
  // A status text and an optional progress between 0 and 1.
  using StatusCallback = std::function<void(const std::string& status, std::optional<float> progress)>;

  // True after a complete, uncancelled initialisation; false before and after ReleaseAll.
  static bool IsInitialized();
  // The loaded tuning record, as a checked handle that reads null once the content is released.
  static platform::Ref<Config::GameTuningConfig> GameTuningConfig();
  // The loaded check-mark template, or null.
  static Config::ObjectTemplate CheckmarkPrefab();

  // The cancellation of every content load. The loading flow puts a fresh source in place when
  // it starts; SignalShutdown and ReleaseAll cancel it.
  static platform::CancellationTokenSource LoadingToken();
  static void SetLoadingToken(platform::CancellationTokenSource source);

  // Every handle started here and not yet released, in the order of starting.
  static const std::vector<platform::ContentHandleBase>& Handles();

  // The locations the template load loads (a copy). Call before an initialisation; an empty
  // list loads no templates, as does a list never set.
  static void SetAllowedManipulativeLocations(std::vector<platform::ResourceLocation> locations);
  // Kept for callers; the template load selects by the locations, not by these names.
  static void SetAllowedManipulativeNames(std::optional<std::unordered_set<std::string>> names);
  static const std::optional<std::unordered_set<std::string>>& AllowedManipulativeNames();

  // Loads the catalog asset through the reference, then everything it names. Ends at once for a
  // missing or invalid reference; logs "ContentRegistry: Failed to load ContentCatalog." when the
  // catalog does not load.
  static platform::Task<> InitializeFromReference(platform::ContentReference reference, StatusCallback setStatus,
                                                  bool logProgress);
  // Starts the six loads (clips, templates, themes, effects, tuning, check mark) side by side and
  // publishes the results once all have ended.
  static platform::Task<> InitializeFromCatalog(std::shared_ptr<const ContentCatalog> catalog,
                                                StatusCallback setStatus, bool logProgress);

  // Cancels the loading token unless it already is.
  static void SignalShutdown();
  // Cancels the token, releases every valid handle (a failed release is logged, the rest still
  // go) and unpublishes everything. The allowed names stay.
  static void ReleaseAll();

  // Direct writes of the published state, for tests standing in for the loads.
  static void SetInitialized(bool initialized);
  static void SetGameTuningConfig(platform::Ref<Config::GameTuningConfig> config);
  static void SetCheckmarkPrefab(Config::ObjectTemplate prefab);
};

}  // namespace Quorvel::Content
