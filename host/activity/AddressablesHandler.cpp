#include "host/activity/AddressablesHandler.h"

#include <algorithm>
#include <map>
#include <vector>

#include <fmt/format.h>

#include "host/activity/Utils.h"
#include "platform/base/Failure.h"
#include "platform/base/Log.h"
#include "platform/base/Profiler.h"
#include "platform/content/ContentLocation.h"
#include "platform/content/ContentSystem.h"
#include "platform/scene/World.h"

namespace Vantor::ActivityBridge {
namespace {

constexpr const char* s_InitializeDispatch = "AddressablesHandler.Initialize.DispatchAddressablesInit";
constexpr const char* s_InitializeClearLocators = "AddressablesHandler.Initialize.ClearResourceLocators";
constexpr const char* s_InitializeCatalogGuard = "AddressablesHandler.InitializeCatalog.GuardAndSetup";
constexpr const char* s_InitializeCatalogDispatchLoad = "AddressablesHandler.InitializeCatalog.DispatchLoadCatalog";

struct HandlerState {
  bool didInit = false;  // set before the first wait, so concurrent first callers start one init
  platform::TaskCompletionSource<bool> preInitialize;  // every catalog load waits for it
  std::vector<std::string> loadedCatalogs;              // this generation's loaded addresses
  std::map<std::string, platform::Task<>> inFlightCatalogLoads;
  std::map<std::string, int> joinedInGeneration;  // the last generation that joined a load under way
  // This handler's own operations under way (the initialisation, catalog loads). ReleaseAll
  // lets them finish: releasing the first initialisation would fail every later load of the
  // process, and a catalog load's end must still be seen to drop its stale marker.
  std::vector<platform::ContentHandleBase> handlesUnderWay;
  int generation = 0;  // ReleaseAll calls so far
  long catalogDeadlineMs = AddressablesHandler::kDefaultCatalogDeadlineMs;
};

HandlerState& S() {
  static HandlerState s;
  return s;
}

// Looked up again after every wait: the world (and its content system) may have gone.
platform::ContentSystem* Content() {
  platform::World* world = platform::World::Current();
  return world ? &world->Service<platform::ContentSystem>() : nullptr;
}

std::exception_ptr NoContentSystem() {
  return std::make_exception_ptr(platform::InvalidOperation("AddressablesHandler: there is no world to load content into"));
}

// Null when the base is one the loads under it accept: the check answers as the loads would, so
// a base it passes never fails every bundle load later.
std::exception_ptr RefusedBase(const std::string& base) {
  std::string why;
  if (platform::CheckContentBase(base, why)) return nullptr;
  return std::make_exception_ptr(
      platform::InvalidOperation(fmt::format("AddressablesHandler: content base '{}' is refused: {}", base, why)));
}

// Null when a local catalog lies, by its real path, inside its base folder.
std::exception_ptr CatalogOutsideBase(const std::string& base, const std::string& catalogLocation) {
  platform::ContentAddress baseAddress, catalogAddress;
  std::string why;
  if (!platform::ParseHostLocation(base, baseAddress, why) || baseAddress.IsRemote()) return nullptr;
  if (platform::ParseHostLocation(catalogLocation, catalogAddress, why) &&
      platform::IsInsideFolder(catalogAddress.value, baseAddress.value))
    return nullptr;
  return std::make_exception_ptr(platform::InvalidOperation(
      fmt::format("AddressablesHandler: catalog '{}' lies outside the content base '{}'", catalogLocation, base)));
}

}  // namespace

std::string AddressablesHandler::CatalogLocation(std::string_view baseUrl, std::string_view platformFolder) {
  std::string location(baseUrl);
  auto join = [&location](std::string_view part) {
    if (part.empty()) return;
    if (!location.empty() && location.back() != '/') location += '/';
    location += part;
  };
  join(platformFolder);
  join("catalog.json");
  return location;
}

platform::Task<> AddressablesHandler::InitializeCatalog(std::string url) {
  auto& s = S();
  platform::Task<> joined;
  {
    platform::ProfileScope scope(s_InitializeCatalogGuard);
    if (url.empty() || std::find(s.loadedCatalogs.begin(), s.loadedCatalogs.end(), url) != s.loadedCatalogs.end())
      co_return;
    if (auto it = s.inFlightCatalogLoads.find(url); it != s.inFlightCatalogLoads.end()) joined = it->second;
  }
  if (joined.Valid()) {
    s.joinedInGeneration[url] = s.generation;
    // This caller marks nothing; the one that started the load does.
    co_await joined;
    co_return;
  }

  const int startGeneration = s.generation;
  platform::Task<> load = LoadCatalogInternal(url);
  s.inFlightCatalogLoads[url] = load;
  std::exception_ptr failure;
  try {
    co_await load;
  } catch (...) {
    failure = std::current_exception();
  }
  if (auto it = s.inFlightCatalogLoads.find(url); it != s.inFlightCatalogLoads.end() && it->second.IsDone())
    s.inFlightCatalogLoads.erase(it);
  if (failure) std::rethrow_exception(failure);

  const auto joinedIt = s.joinedInGeneration.find(url);
  const bool joinedNow = joinedIt != s.joinedInGeneration.end() && joinedIt->second == s.generation;
  if (joinedIt != s.joinedInGeneration.end()) s.joinedInGeneration.erase(joinedIt);
  if (s.generation == startGeneration) {
    s.loadedCatalogs.push_back(url);
  } else {
    platform::Log::Info(
        "[AddressablesHandler] Catalog load completed after ReleaseAll (generation changed {}->{}); discarding "
        "'loaded' marker for {}",
        startGeneration, s.generation, url);
    // The activity that asked for it is gone; unless a newer one waits for it or has catalogs
    // of its own, forget it too, so that no later activity resolves keys in it.
    if (!joinedNow && s.loadedCatalogs.empty() && s.inFlightCatalogLoads.empty())
      if (platform::ContentSystem* content = Content()) content->ClearResourceLocators();
  }
}

platform::Task<> AddressablesHandler::LoadCatalogInternal(std::string url) {
  auto& s = S();
  const int startGeneration = s.generation;
  if (!url.empty() && url.back() == '/') url.pop_back();
  if (auto refused = RefusedBase(url)) std::rethrow_exception(refused);
  platform::ContentSystem* content = Content();
  if (!content) std::rethrow_exception(NoContentSystem());
  content->SetProperty("AddressablesBaseUrl", url);

  co_await Initialize();
  co_await s.preInitialize.GetTask();

  platform::ContentHandle<platform::Catalog> handle;
  {
    platform::ProfileScope scope(s_InitializeCatalogDispatchLoad);
    content = Content();
    if (!content) std::rethrow_exception(NoContentSystem());
    const std::string location = CatalogLocation(url, Utils::GetPlatform());
    if (auto outside = CatalogOutsideBase(url, location)) std::rethrow_exception(outside);
    platform::Log::Info("Loading Addressables catalog from: " + location);
    handle = content->LoadCatalogAsync(location, s.catalogDeadlineMs);
    s.handlesUnderWay.push_back(handle);
  }
  std::exception_ptr failure;
  try {
    co_await handle.AsCheckedTask();
  } catch (...) {
    failure = std::current_exception();
  }
  std::erase(S().handlesUnderWay, handle);
  // ReleaseAll ran while it loaded and let it finish: release it now, or the stopped activity's
  // catalog stays held until the next exit.
  if (S().generation != startGeneration) handle.Release();
  if (failure) std::rethrow_exception(failure);
}

platform::Task<> AddressablesHandler::Initialize() {
  auto& s = S();
  if (s.didInit) co_return;
  s.didInit = true;
  // Keep the source this initialisation completes, whatever Reset does meanwhile.
  auto preInitialize = s.preInitialize;
  std::exception_ptr failure;
  try {
    {
      platform::ProfileScope scope(s_InitializeDispatch);
      platform::ContentSystem* content = Content();
      if (!content) std::rethrow_exception(NoContentSystem());
      const int startGeneration = s.generation;
      auto handle = content->InitializeAsync();
      s.handlesUnderWay.push_back(handle);
      std::exception_ptr initFailure;
      try {
        co_await handle.AsCheckedTask();
      } catch (...) {
        initFailure = std::current_exception();
      }
      std::erase(S().handlesUnderWay, handle);
      // As for a catalog load: an exit that came meanwhile has released everything else.
      if (S().generation != startGeneration) handle.Release();
      if (initFailure) std::rethrow_exception(initFailure);
    }
    {
      platform::ProfileScope scope(s_InitializeClearLocators);
      platform::ContentSystem* content = Content();
      if (!content) std::rethrow_exception(NoContentSystem());
      // Only catalogs loaded through this handler are searched.
      content->ClearResourceLocators();
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    // Every waiting and later catalog load fails with it instead of waiting.
    preInitialize.TrySetException(failure);
    (void)preInitialize.GetTask().Error();  // its awaiters report it; no second line at teardown
    std::rethrow_exception(failure);
  }
  preInitialize.TrySetResult(true);
}

void AddressablesHandler::ReleaseAll() {
  auto& s = S();
  if (!s.didInit) return;
  if (platform::ContentSystem* content = Content()) {
    for (auto& handle : content->HeldOperations()) {
      if (!handle.IsValid()) continue;
      if (std::find(s.handlesUnderWay.begin(), s.handlesUnderWay.end(), handle) !=
          s.handlesUnderWay.end())
        continue;
      handle.Release();
    }
    content->ClearResourceLocators();
  }
  s.loadedCatalogs.clear();
  ++s.generation;
}

void AddressablesHandler::Reset() { S() = HandlerState{}; }

long AddressablesHandler::CatalogDeadlineMs() { return S().catalogDeadlineMs; }

void AddressablesHandler::SetCatalogDeadlineMs(long ms) { S().catalogDeadlineMs = ms > 0 ? ms : kDefaultCatalogDeadlineMs; }

}  // namespace Vantor::ActivityBridge
