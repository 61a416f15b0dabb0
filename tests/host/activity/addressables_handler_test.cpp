/*
 * Checks how catalogs are loaded once per address, joined while in flight, forgotten on release
 * and refused or failed for bad bases. The handler's calls are static and return tasks that finish
 * as the fixture steps frames, while the content system in the test world shows what is really
 * loaded. Counting the loading line in the log tells a new load from a joined or remembered one.
 * Loads, releases and settings act on shared handler state, so the order of calls within a test
 * matters.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "host/activity/AddressablesHandler.h"
#include "host/activity/Utils.h"
#include "platform/content/DataAsset.h"
#include "tests/host/HostTestSupport.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/TempFolder.h"

namespace {

using platform::LogType;
using testsupport::LogCapture;
using Vantor::ActivityBridge::AddressablesHandler;
using Vantor::ActivityBridge::Utils;

// Used as a prefix to count loads that really began: joined calls, addresses already loaded and
// refused bases do not log it.
constexpr const char* kLoadingLine = "Loading Addressables catalog from: ";

class AddressablesHandlerTest : public hosttest::HostFixture {
 protected:
  bool WaitFor(const platform::Task<>& t) {
    return StepUntil([&] { return t.IsDone(); });
  }
  // Gives the content system even before the first load, which the startup catalog test relies on.
  // Tests that must see it absent ask FindService, which returns null then.
  platform::ContentSystem& Content() { return world->Service<platform::ContentSystem>(); }
  // For a load that waits on the network thread: frames with real-time pauses, up to 20 s.
  bool WaitForDownload(const platform::Task<>& t) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Bounded by the clock and not by a number of frames, because frames run far faster than a
    // download. On running out of time it returns false, and the caller's assertion fails.
    while (!t.IsDone() && std::chrono::steady_clock::now() < until) {
      Step();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return t.IsDone();
  }
};

TEST_F(AddressablesHandlerTest, OneLoadPerAddressJoinedWhileInFlight) {
  LogCapture log;
  auto first = AddressablesHandler::InitializeCatalog(base);
  auto second = AddressablesHandler::InitializeCatalog(base);
  // Still open after both calls, so the second call could not have been answered from a finished
  // load.
  EXPECT_FALSE(first.IsDone());
  ASSERT_TRUE(WaitFor(first) && WaitFor(second));
  EXPECT_TRUE(first.IsSucceeded());
  EXPECT_TRUE(second.IsSucceeded());
  EXPECT_EQ(log.Count(LogType::Log, kLoadingLine), 1);
  EXPECT_EQ(Content().CatalogCount(), 1u);
  EXPECT_FALSE(Content().Locate("Config/Probe").empty());

  // Loaded: done at once, no second load.
  auto third = AddressablesHandler::InitializeCatalog(base);
  EXPECT_TRUE(third.IsSucceeded());
  EXPECT_EQ(log.Count(LogType::Log, kLoadingLine), 1);
}

TEST_F(AddressablesHandlerTest, OneTrailingSlashIsDroppedForTheLoadButKeptInTheMarker) {
  LogCapture log;
  auto withSlash = AddressablesHandler::InitializeCatalog(base + "/");
  ASSERT_TRUE(WaitFor(withSlash));
  EXPECT_TRUE(withSlash.IsSucceeded());
  EXPECT_EQ(Content().GetProperty("AddressablesBaseUrl"), base);
  EXPECT_EQ(log.Count(LogType::Log, kLoadingLine + base + "/Android/catalog.json"), 1);

  // Loaded addresses are remembered exactly as given, so the one with the slash does not count for
  // the bare one, although both lead to the same catalog file.
  auto bare = AddressablesHandler::InitializeCatalog(base);
  EXPECT_FALSE(bare.IsDone());  // another address: loaded again
  ASSERT_TRUE(WaitFor(bare));
  EXPECT_EQ(log.Count(LogType::Log, kLoadingLine), 2);
  // The second load did not displace the first marker; both spellings are now loaded.
  EXPECT_TRUE(AddressablesHandler::InitializeCatalog(base + "/").IsSucceeded());
}

TEST_F(AddressablesHandlerTest, ALoadThatEndsAfterReleaseAllMarksNothing) {
  LogCapture log;
  AddressablesHandler::ReleaseAll();  // before any load: nothing happens, no generation
  EXPECT_EQ(world->FindService<platform::ContentSystem>(), nullptr);

  auto load = AddressablesHandler::InitializeCatalog(base);
  AddressablesHandler::ReleaseAll();
  ASSERT_TRUE(WaitFor(load));
  EXPECT_TRUE(load.IsSucceeded());  // left to finish
  // The load began under generation 0 and the release moved it to 1, so its address is not marked.
  // Had the release before any load counted too, the line would read 1->2.
  EXPECT_EQ(log.Count(LogType::Log, "[AddressablesHandler] Catalog load completed after ReleaseAll (generation changed "
                                    "0->1); discarding 'loaded' marker for " +
                                        base),
            1);
  auto again = AddressablesHandler::InitializeCatalog(base);
  EXPECT_FALSE(again.IsDone());
  ASSERT_TRUE(WaitFor(again));
  EXPECT_EQ(log.Count(LogType::Log, kLoadingLine), 2);
}

TEST_F(AddressablesHandlerTest, ReleaseAllReleasesEverythingHeldAndForgetsCatalogs) {
  auto load = AddressablesHandler::InitializeCatalog(base);
  ASSERT_TRUE(WaitFor(load));
  // Holds a real asset, so the release has a live handle to invalidate besides the catalog.
  auto asset = Content().LoadAsset<platform::DataAsset>("Config/Probe");
  ASSERT_TRUE(StepUntil([&] { return asset.IsDone(); }));
  ASSERT_TRUE(asset.Succeeded()) << asset.Error();
  EXPECT_EQ(Content().LoadedAssetCount(), 1u);

  AddressablesHandler::ReleaseAll();
  EXPECT_FALSE(asset.IsValid());
  EXPECT_EQ(Content().LoadedAssetCount(), 0u);
  EXPECT_EQ(Content().CatalogCount(), 0u);
  for (const auto& h : Content().HeldOperations()) EXPECT_FALSE(h.IsValid()) << h.DebugName();
  // The address is no longer loaded.
  EXPECT_FALSE(AddressablesHandler::InitializeCatalog(base).IsDone());
  // The check above began a new load; these frames let it move on before the fixture is torn down.
  Steps(10);
}

TEST_F(AddressablesHandlerTest, AnEmptyAddressCompletesAtOnceWithoutTheContentSystem) {
  auto t = AddressablesHandler::InitializeCatalog("");
  EXPECT_TRUE(t.IsSucceeded());
  EXPECT_EQ(world->FindService<platform::ContentSystem>(), nullptr);
}

TEST_F(AddressablesHandlerTest, AFailedLoadFailsEveryJoinedCallerAndIsTriedAgainNextTime) {
  LogCapture log;
  const std::string missing = base + "/nowhere";
  auto first = AddressablesHandler::InitializeCatalog(missing);
  auto joined = AddressablesHandler::InitializeCatalog(missing);
  ASSERT_TRUE(WaitFor(first) && WaitFor(joined));
  EXPECT_TRUE(first.IsFaulted());
  EXPECT_TRUE(joined.IsFaulted());
  EXPECT_EQ(platform::FailureMessage(first.Error()), platform::FailureMessage(joined.Error()));
  EXPECT_NE(platform::FailureMessage(first.Error()).find("nowhere"), std::string::npos);

  // A failure is not remembered for the address: this call is open again and logs a second loading
  // line.
  auto retry = AddressablesHandler::InitializeCatalog(missing);
  EXPECT_FALSE(retry.IsDone());
  ASSERT_TRUE(WaitFor(retry));
  EXPECT_TRUE(retry.IsFaulted());
  EXPECT_EQ(log.Count(LogType::Log, kLoadingLine), 2);
}

TEST_F(AddressablesHandlerTest, AFailedInitialisationFailsTheWaitingAndEveryLaterLoad) {
  // Set before the first load, so that initialisation itself meets a catalog that is not there.
  Content().SetStartupCatalog(base + "/missing/catalog.json");
  LogCapture log;
  auto first = AddressablesHandler::InitializeCatalog(base);
  auto other = AddressablesHandler::InitializeCatalog(base + "/other");
  ASSERT_TRUE(WaitFor(first) && WaitFor(other));
  EXPECT_TRUE(first.IsFaulted());
  EXPECT_TRUE(other.IsFaulted());
  // Unlike a failed catalog, a failed initialisation is kept: even a new address gets the first
  // failure's message, and no load begins.
  auto later = AddressablesHandler::InitializeCatalog(base + "/later");
  ASSERT_TRUE(WaitFor(later));
  EXPECT_TRUE(later.IsFaulted());
  EXPECT_EQ(platform::FailureMessage(later.Error()), platform::FailureMessage(first.Error()));
  EXPECT_EQ(log.Count(LogType::Log, kLoadingLine), 0);
}

// The check refuses what the bundle loads would refuse: a ".." base whose catalog could be
// read would report success and then fail every load of the start.
TEST_F(AddressablesHandlerTest, ABaseTheLoadsWouldRefuseFailsTheCheckWithoutLoading) {
  LogCapture log;
  // The first base resolves to a folder that does hold the catalog, so only the check on the path
  // can refuse it. In the second, %2e%2e is ".." in percent-encoding. The third shows that the
  // rule covers http addresses too.
  for (const std::string& bad : {base + "/Android/..", base + "/Android/%2e%2e", std::string("http://127.0.0.1:9/a/../b")}) {
    SCOPED_TRACE(bad);
    auto t = AddressablesHandler::InitializeCatalog(bad);
    ASSERT_TRUE(WaitFor(t));
    ASSERT_TRUE(t.IsFaulted());
    EXPECT_NE(platform::FailureMessage(t.Error()).find("is refused"), std::string::npos)
        << platform::FailureMessage(t.Error());
  }
  EXPECT_EQ(log.Count(LogType::Log, kLoadingLine), 0);
  EXPECT_EQ(Content().CatalogCount(), 0u);
}

// A local catalog reached through a link out of its base folder is not read.
TEST_F(AddressablesHandlerTest, ACatalogLinkedOutOfItsBaseIsRefused) {
  testsupport::TempFolder other;
  // The catalog exists and its path looks plain; only following the link shows that it lies in
  // another folder than the base.
  std::filesystem::create_directory_symlink(temp.Path() / "Android", other / "Android");
  auto t = AddressablesHandler::InitializeCatalog(other.Path().string());
  ASSERT_TRUE(WaitFor(t));
  ASSERT_TRUE(t.IsFaulted());
  EXPECT_NE(platform::FailureMessage(t.Error()).find("lies outside the content base"), std::string::npos)
      << platform::FailureMessage(t.Error());
  EXPECT_EQ(Content().CatalogCount(), 0u);
}

// A catalog download has a total deadline, so a server that trickles bytes fails the check.
TEST_F(AddressablesHandlerTest, ACatalogDownloadEndsByItsDeadline) {
  EXPECT_EQ(AddressablesHandler::CatalogDeadlineMs(), AddressablesHandler::kDefaultCatalogDeadlineMs);
  EXPECT_EQ(AddressablesHandler::kDefaultCatalogDeadlineMs, 60000);
  testsupport::HttpTestServer server(temp.Path());
  server.SetTrickle("/Android/catalog.json", 50);
  // Far below the 60000 ms default and the 20 s wait, so the deadline is what ends the load.
  AddressablesHandler::SetCatalogDeadlineMs(300);
  auto t = AddressablesHandler::InitializeCatalog(server.BaseUrl());
  ASSERT_TRUE(WaitForDownload(t));
  ASSERT_TRUE(t.IsFaulted());
  EXPECT_NE(platform::FailureMessage(t.Error()).find("could not be downloaded: timed out"), std::string::npos)
      << platform::FailureMessage(t.Error());
  // Zero brings back the default. The deadline is static, so the short one would otherwise carry
  // over into later tests.
  AddressablesHandler::SetCatalogDeadlineMs(0);
  EXPECT_EQ(AddressablesHandler::CatalogDeadlineMs(), AddressablesHandler::kDefaultCatalogDeadlineMs);
}

TEST_F(AddressablesHandlerTest, ThePlatformFolderFollowsTheRunningSystem) {
  struct Case {
    platform::RuntimePlatform system;
    std::string folder;
  };
  for (const Case& c : {Case{platform::RuntimePlatform::Android, "Android"},
                        Case{platform::RuntimePlatform::IPhonePlayer, "iOS"},
                        Case{platform::RuntimePlatform::OSXPlayer, "OSX"},
                        Case{platform::RuntimePlatform::WindowsPlayer, "Windows"},
                        Case{platform::RuntimePlatform::WebGLPlayer, "WebGL"}}) {
    platform::Platform::SetCurrent(c.system);
    EXPECT_EQ(Utils::GetPlatform(), c.folder);
  }
  LogCapture log;
  // A system without a folder gives an empty name and logs an error instead of failing.
  platform::Platform::SetCurrent(platform::RuntimePlatform::LinuxPlayer);
  EXPECT_EQ(Utils::GetPlatform(), "");
  EXPECT_EQ(log.Count(LogType::Error, "Cannot get playtform for type: LinuxPlayer"), 1);

  EXPECT_EQ(AddressablesHandler::CatalogLocation("https://cdn/x", "Android"), "https://cdn/x/Android/catalog.json");
  EXPECT_EQ(AddressablesHandler::CatalogLocation("https://cdn/x", ""), "https://cdn/x/catalog.json");
  EXPECT_EQ(AddressablesHandler::CatalogLocation("https://cdn/x/", "iOS"), "https://cdn/x/iOS/catalog.json");
}

}  // namespace
