#pragma once

#include <string>
#include <string_view>

#include "platform/routines/Task.h"

namespace platform {
class ContentSystem;
}

namespace Vantor::ActivityBridge {

// The one place that initialises the content system and loads remote catalogs: once per base
// address, sharing a load already under way, forgetting every address when an activity exits.
// Process-wide state on the current world's content system; main thread only.
class AddressablesHandler {
 public:
  // Completes when the catalog of the base address has loaded (or had, or the address is
  // empty); fails with the load's failure, also for every caller that joined the same load.
  // Addresses compare exactly: "a/" and "a" are two addresses. A base that the loads under it
  // would refuse (platform::CheckContentBase), or a local catalog whose real path leaves the
  // base folder, fails without loading; a download that does not end by CatalogDeadlineMs()
  // fails as timed out.
  static platform::Task<> InitializeCatalog(std::string baseCatalogUrl);
  // Releases every operation the content system still holds and forgets the loaded catalogs,
  // starting a new generation. A catalog load under way is left to finish, but no longer marks
  // its address. Does nothing before the first catalog load.
  static void ReleaseAll();
  // Initialises the content system once (the first catalog load calls it).
  static platform::Task<> Initialize();

  // "{base without one trailing /}/{platform folder}/catalog.json", or "{base}/catalog.json"
  // without a platform folder.
  static std::string CatalogLocation(std::string_view baseUrl, std::string_view platformFolder);

  // The total deadline of a catalog download; a value <= 0 sets the default back.
  static constexpr long kDefaultCatalogDeadlineMs = 60000;
  static long CatalogDeadlineMs();
  static void SetCatalogDeadlineMs(long ms);

  // Back to the state of a fresh process (tests; a new world brings a new content system).
  static void Reset();

 private:
  static platform::Task<> LoadCatalogInternal(std::string baseCatalogUrl);
};

}  // namespace Vantor::ActivityBridge
