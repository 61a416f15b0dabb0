/*
 * Checks the loading flow from the static selection rules up to whole runs in a stepped world,
 * with bundles read from disk or from a local HTTP server. A run reads the pending document,
 * queues manipulatives and themes, downloads their bundles, fills ContentRegistry and
 * ThemePrefabStore, and swaps to the main scene once its gate is open. Those stores and the
 * controller's instance are process-wide, so the document has to be set before MakeLoadingScene. A
 * failure or a shutdown ends the run early, which the tests see as a finished completion task
 * without a main scene.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/content/AddressableContent.h"
#include "host/loading/LoadingScene.h"
#include "tests/host/loading/LoadingTestSupport.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/LogCapture.h"

namespace {

using loadingtest::LoadingFixture;
using loadingtest::WriteLevelSource;
using loadingtest::WriteText;
using platform::LogType;
using Quorvel::ActivityBridge::ActivityPayloadStore;
using Quorvel::Content::ContentRegistry;
using Quorvel::Engine::Loading::LoadingSceneController;
using Quorvel::Engine::Themes::ThemePrefabStore;
using testsupport::LogCapture;

constexpr const char* kTubes = "Assets/Prefabs/themes/themeTubes_asset.prefab";
constexpr const char* kMarket = "Assets/Prefabs/themes/themeMarket_asset.prefab";
constexpr const char* kFactory = "Assets/Prefabs/themes/themeFactory_asset.prefab";

// Returns what follows the prefix, in log order. Comparing the whole list with the expected one
// therefore also catches a wrong order, a duplicate or an extra entry.
std::vector<std::string> LinesStartingWith(const LogCapture& log, const std::string& prefix) {
  std::vector<std::string> out;
  for (const auto& line : log.lines)
    if (line.text.rfind(prefix, 0) == 0) out.push_back(line.text.substr(prefix.size()));
  return out;
}

TEST(LoadingSceneControllerRules, ThemeKeySelectsOneRowOrNone) {
  struct Case {
    const char* themeKey;
    std::optional<std::string> key, address;
  };
  // The theme is searched for inside the key without regard to case: "factory-2" gives factory,
  // while "forest" contains none of the three names and gives nothing.
  const Case cases[] = {
      {"", std::nullopt, std::nullopt},
      {"forest", std::nullopt, std::nullopt},
      {"TUBES", "tubes", kTubes},
      {"market_TuBeS", "tubes", kTubes},  // tubes is tested first
      {"MyMarket", "market", kMarket},
      {"factory-2", "factory", kFactory},
  };
  for (const auto& c : cases) {
    Quorvel::CidRoot root;
    root.level_theme_key = c.themeKey;
    // The key and the address come from two functions; testing both on the same row keeps them
    // from drifting apart.
    EXPECT_EQ(LoadingSceneController::TryGetSelectedThemeKeyFromPayload(&root), c.key) << c.themeKey;
    EXPECT_EQ(LoadingSceneController::TryGetSelectedThemePrefabAddressFromPayload(&root), c.address) << c.themeKey;
  }
  EXPECT_EQ(LoadingSceneController::TryGetSelectedThemeKeyFromPayload(nullptr), std::nullopt);
  // This list runs factory, market, tubes. It is not the order in which a payload's key is tested,
  // where tubes comes before market.
  const auto& all = LoadingSceneController::GetAllThemePrefabCandidates();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].address, kFactory);
  EXPECT_EQ(all[1].address, kMarket);
  EXPECT_EQ(all[2].address, kTubes);
}

TEST(LoadingSceneControllerRules, ManipulativeKeysPreferPrefabKeyAndIgnoreCase) {
  Quorvel::CidRoot root;
  Quorvel::CidRound round;
  // Six items leave three keys: the null item and the one with an empty key give nothing, "Pear"
  // replaces "ignored", and "APPLE" falls together with "Apple".
  round.target_items.push_back(std::nullopt);
  round.target_items.push_back(Quorvel::CidManipulative{"Apple", std::nullopt, 3});
  round.target_items.push_back(Quorvel::CidManipulative{"ignored", "Pear", 1});
  round.target_items.push_back(Quorvel::CidManipulative{"Plum", "", 1});  // empty prefab_key: the key counts
  round.target_items.push_back(Quorvel::CidManipulative{"", std::nullopt, 1});
  round.target_items.push_back(Quorvel::CidManipulative{"APPLE", std::nullopt, 1});
  // A null round ahead of the real one must be skipped without ending the search.
  root.rounds.push_back(std::nullopt);
  root.rounds.push_back(round);
  auto keys = LoadingSceneController::TryGetManipulativeKeysFromPayload(&root);
  EXPECT_EQ(keys.size(), 3u);
  // The keys are looked up in another case than they were written in, so this holds only while the
  // returned set itself compares without case.
  EXPECT_TRUE(keys.count("apple") && keys.count("PEAR") && keys.count("plum"));
  EXPECT_TRUE(LoadingSceneController::TryGetManipulativeKeysFromPayload(nullptr).empty());
}

class LoadingFlowTest : public LoadingFixture {};

TEST_F(LoadingFlowTest, WithoutDocumentLoadsEverythingAndSwapsTheScenes) {
  PackAndLoad();
  LogCapture log;
  auto& controller = MakeLoadingScene(/*openGate=*/true);
  // Taken while the controller exists, because Instance() is null after the swap. The task
  // outlives the scene and is read at the end.
  auto completion = LoadingSceneController::CompletionTask();
  EXPECT_EQ(LoadingSceneController::Instance(), &controller);
  // Waits for both halves of the swap. Stopping as soon as the main scene is there could leave the
  // loading scene, and with it Instance(), still in place.
  ASSERT_TRUE(StepUntil([&] { return MainSceneLoaded() && !world->FindScene("Loading"); }));

  // Without a document no theme is selected, so all candidates are queued, in the order of
  // GetAllThemePrefabCandidates.
  EXPECT_EQ(LinesStartingWith(log, "LoadingSceneController: Queued theme prefab for download (debug): "),
            (std::vector<std::string>{kFactory, kMarket, kTubes}));
  EXPECT_EQ(log.Count(LogType::Log, "Queued manipulative"), 0);
  EXPECT_EQ(content->GetProperty("RemoteBaseUrl"), std::nullopt);
  EXPECT_TRUE(ContentRegistry::IsInitialized());
  // No manipulative keys: the whole label was downloaded, but the registry gets no locations.
  Quorvel::Config::ObjectTemplate apple;
  EXPECT_FALSE(Quorvel::Content::AddressableContent::TryGetPrefab("Apple", apple));
  // The mixed case is deliberate: the store has to find a theme however its key is written.
  for (const char* key : {"tubes", "MARKET", "factory"}) {
    Quorvel::Config::ObjectTemplate prefab;
    EXPECT_TRUE(ThemePrefabStore::TryGet(key, prefab)) << key;
  }
  EXPECT_EQ(world->ActiveScene()->Name(), "Main");
  EXPECT_NE(world->FindObject("MainMarker"), nullptr);
  EXPECT_EQ(LoadingSceneController::Instance(), nullptr);
  ASSERT_TRUE(completion.IsDone());
  EXPECT_TRUE(completion.Result());
  EXPECT_EQ(log.Count(LogType::Log, "Scene load took "), 1);
  for (const auto& line : log.lines) EXPECT_NE(line.type, LogType::Error) << line.text;

  // The label showed the download (local bundles count no bytes: the percent is used), then the
  // content stages, then the scene load.
  auto at = [&](const std::string& prefix) {
    // Finds the first status with the prefix. The iterators point into one recorded list, so
    // comparing them compares when the two texts first appeared.
    return std::find_if(statuses.begin(), statuses.end(), [&](const std::string& s) { return s.rfind(prefix, 0) == 0; });
  };
  ASSERT_NE(at("Downloading bundles... "), statuses.end());
  ASSERT_NE(at("Loading..."), statuses.end());
  EXPECT_LT(at("Downloading bundles... "), at("Loading..."));
}

TEST_F(LoadingFlowTest, DocumentSelectsItsManipulativesThemeAndRemoteBase) {
  PackAndLoad();
  // Each value exercises a rule: the base ends in two slashes that must be trimmed, the theme key
  // names two themes of which tubes wins, and "APPLE" has to find the asset Prefabs/Apple.
  const std::string document = R"({"base_cdn_path": "https://cdn.example.com/content//", "activity_info": {
      "level_theme_key": "Market and TUBES", "rounds": [{"target_items": [{"key": "APPLE", "count": 2}]}]}})";
  ActivityPayloadStore::Set(document);
  LogCapture log;
  MakeLoadingScene(true);
  ASSERT_TRUE(StepUntil([&] { return MainSceneLoaded(); }));

  EXPECT_EQ(LinesStartingWith(log, "LoadingSceneController: Queued manipulative for download: "),
            (std::vector<std::string>{"Prefabs/Apple"}));
  EXPECT_EQ(LinesStartingWith(log, "LoadingSceneController: Queued theme prefab for download: "),
            (std::vector<std::string>{kTubes}));
  EXPECT_EQ(log.Count(LogType::Log, "(debug)"), 0);
  EXPECT_EQ(content->GetProperty("RemoteBaseUrl"), "https://cdn.example.com/content");
  Quorvel::Config::ObjectTemplate prefab;
  EXPECT_TRUE(Quorvel::Content::AddressableContent::TryGetPrefab("apple", prefab));
  // Pear is not in the document, so the registry got no location for it.
  EXPECT_FALSE(Quorvel::Content::AddressableContent::TryGetPrefab("Pear", prefab));
  // Only the selected theme is loaded; without a document it would be three.
  EXPECT_EQ(ThemePrefabStore::Prefabs().size(), 1u);
  EXPECT_TRUE(ThemePrefabStore::TryGet("tubes", prefab));
  // The flow only reads the document; the main scene's bootstrapper takes it.
  std::string pending;
  EXPECT_TRUE(ActivityPayloadStore::TryGet(pending));
  EXPECT_EQ(pending, document);
}

TEST_F(LoadingFlowTest, UnreadableDocumentIsLoggedAndLoadsLikeNoDocument) {
  PackAndLoad();
  ActivityPayloadStore::Set("{not json");
  LogCapture log;
  MakeLoadingScene(true);
  ASSERT_TRUE(StepUntil([&] { return MainSceneLoaded(); }));
  EXPECT_EQ(log.Count(LogType::Error, "ActivityPayloadStore: Failed to parse pending CID JSON: "), 1);
  // Count matches a part of the text, so the three candidates give three hits. The debug wording
  // marks the path taken without a document.
  EXPECT_EQ(log.Count(LogType::Log, "Queued theme prefab for download (debug)"), 3);
  EXPECT_TRUE(ContentRegistry::IsInitialized());
}

TEST_F(LoadingFlowTest, NonHttpBaseCdnPathNeverBecomesTheRemoteBase) {
  // A base that only begins with "http" would otherwise become a local folder that bundle
  // locations are allowed to read from.
  PackAndLoad();
  ActivityPayloadStore::Set(R"({"base_cdn_path": "httpdocs/../../etc/", "activity_info": {}})");
  LogCapture log;
  MakeLoadingScene(true);
  ASSERT_TRUE(StepUntil([&] { return MainSceneLoaded(); }));
  // The refused base costs a warning and leaves the property unset, but the load itself still
  // reaches the main scene.
  EXPECT_EQ(content->GetProperty("RemoteBaseUrl"), std::nullopt);
  EXPECT_EQ(log.Count(LogType::Warning, "LoadingSceneController: Ignoring base_cdn_path that is not an http(s) address: "
                                        "httpdocs/../../etc/"),
            1);
}

TEST_F(LoadingFlowTest, CatalogLocationOutsideTheBaseFailsTheDownload) {
  // A catalog that names a bundle outside its own folder: the download is refused, and the flow
  // stops with the loading screen up.
  WriteLevelSource(temp / "src");
  // Packed by hand instead of with PackAndLoad, because the catalog has to be changed between
  // packing and loading.
  ASSERT_TRUE(platform::PackContent(temp / "src", temp / "out").ok);
  nlohmann::json catalog = nlohmann::json::parse(std::ifstream(temp / "out/catalog.json"));
  // Only the main bundle is redirected. Seen from temp/out, "../outside/main.bundle" is
  // temp/outside/main.bundle.
  for (auto& bundle : catalog["bundles"])
    if (bundle["name"] == "main") bundle["location"] = "../outside/main.bundle";
  // The bundle is really put where the catalog points. If it were absent, the download would fail
  // for that reason and the test would prove nothing about the location.
  std::filesystem::create_directories(temp / "outside");
  std::filesystem::copy_file(temp / "out/bundles/main.bundle", temp / "outside/main.bundle");
  WriteText(temp / "out/catalog.json", catalog.dump());
  LoadCatalog((temp / "out/catalog.json").string());

  LogCapture log;
  auto& controller = MakeLoadingScene(true);
  auto completion = LoadingSceneController::CompletionTask();
  ASSERT_TRUE(StepUntil([&] { return completion.IsDone(); }));
  EXPECT_EQ(log.Count(LogType::Error, "LoadingSceneController: Bundle download failed: "), 1);
  ASSERT_NE(label.Get(), nullptr);
  EXPECT_EQ(label->Text().rfind("Bundle download failed: ", 0), 0u) << label->Text();
  EXPECT_FALSE(ContentRegistry::IsInitialized());
  // A few more frames, in which a flow that wrongly went on would start the main scene.
  Steps(4);
  EXPECT_FALSE(LoadingSceneController::MainSceneHandle().has_value());
  EXPECT_EQ(LoadingSceneController::Instance(), &controller);  // the loading scene stays
}

// Runs the same flow with bundles fetched over HTTP. Their catalog locations hold the
// {RemoteBaseUrl} placeholder, which is filled at run time from the document's base_cdn_path.
class RemoteLoadingFlowTest : public LoadingFixture {
 protected:
  void SetUp() override {
    LoadingFixture::SetUp();
    // Packing comes first, since the server hands out the folder it writes and the document needs
    // the address of the running server.
    PackAndLoad("{RemoteBaseUrl}/bundles/");
    server = std::make_unique<testsupport::HttpTestServer>(temp / "out");
    // The base is given with a trailing slash, while the property is later expected to equal
    // BaseUrl() without one.
    ActivityPayloadStore::Set(R"({"base_cdn_path": ")" + server->BaseUrl() + R"(/", "activity_info": {}})");
  }
  void TearDown() override {
    // The fixture goes first, so that a request still under way at that moment has a server to
    // talk to.
    LoadingFixture::TearDown();
    server.reset();
  }
  std::unique_ptr<testsupport::HttpTestServer> server;
};

TEST_F(RemoteLoadingFlowTest, DownloadShowsByteProgressThenLoads) {
  // The delay stretches the download over several frames; otherwise it could end before any
  // progress is shown.
  server->SetDelay("/bundles/main.bundle", 150);
  LogCapture log;
  MakeLoadingScene(true);
  ASSERT_TRUE(StepUntil([&] { return MainSceneLoaded(); }));
  EXPECT_EQ(content->GetProperty("RemoteBaseUrl"), server->BaseUrl());
  // The amounts print as zero at two decimals, so this shows only that byte progress is logged.
  // The percent is checked on the label below.
  EXPECT_GE(log.Count(LogType::Log, "Downloading bundles: 0.00 / 0.00 MB"), 1);
  EXPECT_EQ(log.Count(LogType::Log, "Download took "), 1);
  EXPECT_TRUE(std::any_of(statuses.begin(), statuses.end(), [](const std::string& s) {
    return s.rfind("Downloading bundles... ", 0) == 0 && s.back() == '%';
  }));
  // One request for the whole run: the content stages use the downloaded bundle and do not fetch
  // it again.
  EXPECT_EQ(server->RequestCount("/bundles/main.bundle"), 1);
}

TEST_F(RemoteLoadingFlowTest, FailedDownloadStopsBeforeTheRegistry) {
  // Only the audio bundle is missing. One failed bundle is enough to fail the whole download.
  server->SetStatus("/bundles/audio.bundle", 404);
  LogCapture log;
  auto& controller = MakeLoadingScene(true);
  auto completion = LoadingSceneController::CompletionTask();
  ASSERT_TRUE(StepUntil([&] { return completion.IsDone(); }));
  // The result is true although the download failed: it says that the flow has ended, not that the
  // main scene was loaded.
  EXPECT_TRUE(completion.Result());
  EXPECT_EQ(log.Count(LogType::Error, "LoadingSceneController: Bundle download failed: "), 1);
  EXPECT_EQ(label->Text().rfind("Bundle download failed: ", 0), 0u) << label->Text();
  EXPECT_FALSE(ContentRegistry::IsInitialized());
  Steps(4);
  EXPECT_FALSE(LoadingSceneController::MainSceneHandle().has_value());
  EXPECT_EQ(LoadingSceneController::Instance(), &controller);
}

TEST_F(RemoteLoadingFlowTest, ShutdownDuringTheDownloadReleasesItAndEnds) {
  // Long enough for the shutdown to arrive while the bundle is still on its way.
  server->SetDelay("/bundles/main.bundle", 400);
  LogCapture log;
  MakeLoadingScene(true);
  auto completion = LoadingSceneController::CompletionTask();
  // The label is tested before its text is read, as it may not be set yet. Its first progress text
  // shows that the download is running.
  ASSERT_TRUE(StepUntil([&] { return label && label->Text().rfind("Downloading bundles... ", 0) == 0; }));
  ContentRegistry::SignalShutdown();
  auto drain = LoadingSceneController::DrainCompletion(5000);
  ASSERT_TRUE(StepUntil([&] { return drain.IsDone(); }, 10));
  EXPECT_TRUE(completion.IsDone());
  // The drain also finishes when its time runs out; the absent warning shows that the flow really
  // ended.
  EXPECT_EQ(log.Count(LogType::Warning, "DrainCompletion timed out"), 0);
  EXPECT_TRUE(content->HeldOperations().empty());  // the download handle was released
  EXPECT_FALSE(ContentRegistry::IsInitialized());
  EXPECT_EQ(log.Count(LogType::Log, "Download took "), 0);
  // Sleeps past the 400 ms delay, so the held-back answer has come due. The frames after it show
  // that a late answer does not revive the flow.
  std::this_thread::sleep_for(std::chrono::milliseconds(450));
  Steps(4);
  EXPECT_FALSE(LoadingSceneController::MainSceneHandle().has_value());
}

TEST_F(LoadingFlowTest, EarlyGateLoadsTheMainSceneInTheFrameTheContentStepEnds) {
  PackAndLoad();
  LogCapture log;
  MakeLoadingScene(/*openGate=*/true);
  constexpr const char* kContentDone = "ContentRegistry initialization + theme prefabs preload took ";
  ASSERT_TRUE(StepUntil([&] { return log.Count(LogType::Log, kContentDone) == 1; }));
  // The stepping stops at the first frame that has logged the end of the content step. The label
  // is expected to have moved on in that same frame, so an open gate costs no extra one.
  EXPECT_EQ(label->Text(), "Loading...");
}

TEST_F(LoadingFlowTest, ClosedGateWaitsAndTheDrainGivesUpAfterItsTimeout) {
  PackAndLoad();
  LogCapture log;
  auto& controller = MakeLoadingScene(/*openGate=*/false);
  auto completion = LoadingSceneController::CompletionTask();
  // Waits until the content is ready, so that from here on the gate alone holds the flow back.
  ASSERT_TRUE(StepUntil([] { return ContentRegistry::IsInitialized(); }));
  Steps(10);
  EXPECT_FALSE(completion.IsDone());
  EXPECT_FALSE(LoadingSceneController::MainSceneHandle().has_value());

  auto drain = LoadingSceneController::DrainCompletion(5000);
  // The timeout runs on stepped time: four steps of one second make 4000 ms, below the limit of
  // 5000, and the two after them carry it past. No real waiting is involved.
  for (int i = 0; i < 4; ++i) Step(1.0);
  EXPECT_FALSE(drain.IsDone());
  Step(1.0);
  Step(1.0);
  ASSERT_TRUE(drain.IsDone());
  EXPECT_EQ(log.Count(LogType::Warning, "LoadingSceneController: DrainCompletion timed out after 5000ms; activity exit "
                                        "will proceed anyway."),
            1);

  // A late gate after a cancellation does not load the scene.
  ContentRegistry::SignalShutdown();
  controller.ProceedWithMainScene();
  Steps(2);
  // The cancelled flow still finishes its completion, so whoever waits on it is let go even though
  // no scene was loaded.
  EXPECT_TRUE(completion.IsDone());
  Steps(4);
  EXPECT_FALSE(LoadingSceneController::MainSceneHandle().has_value());
}

TEST_F(LoadingFlowTest, DrainWithoutALoadingSceneReturnsAtOnce) {
  // Finished without a single step: with no controller there is nothing to wait for.
  EXPECT_TRUE(LoadingSceneController::DrainCompletion(5000).IsDone());
}

TEST_F(LoadingFlowTest, ShutdownWhileTheMainSceneLoadsUnloadsItAgain) {
  PackAndLoad();
  auto& controller = MakeLoadingScene(true);
  // This text is up while the main scene loads. The next check makes sure that the load has not
  // ended, so that the shutdown falls into the middle of it.
  ASSERT_TRUE(StepUntil([&] { return label->Text() == "Loading..."; }));
  ASSERT_FALSE(MainSceneLoaded());
  ContentRegistry::SignalShutdown();
  Steps(4);
  EXPECT_FALSE(LoadingSceneController::MainSceneHandle().has_value());
  // The scene and its objects are both looked for, so a scene that was only dropped from the
  // handle would be noticed.
  EXPECT_EQ(world->FindScene("Main"), nullptr);
  EXPECT_EQ(world->FindObject("MainMarker"), nullptr);
  EXPECT_NE(world->FindScene("Loading"), nullptr);
  EXPECT_EQ(LoadingSceneController::Instance(), &controller);
}

TEST_F(LoadingFlowTest, ShippedLoadingSceneOpensItsOwnGate) {
  PackAndLoad();
  std::string error;
  // The scene comes from the built-in registration, not from MakeLoadingScene, and nothing here
  // calls ProceedWithMainScene. Reaching the main scene therefore proves that it opens the gate
  // itself.
  ASSERT_TRUE(Quorvel::Engine::Loading::RegisterBuiltInLoadingScene(*world, error)) << error;
  LogCapture log;
  (void)world->LoadSceneAsync("Loading", platform::LoadSceneMode::Additive, true);
  ASSERT_TRUE(StepUntil([&] { return MainSceneLoaded() && !world->FindScene("Loading"); }));
  EXPECT_TRUE(ContentRegistry::IsInitialized());
  EXPECT_EQ(world->ActiveScene()->Name(), "Main");
  for (const auto& line : log.lines) EXPECT_NE(line.type, LogType::Error) << line.text;
}

}  // namespace
