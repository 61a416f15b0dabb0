/*
 * Tests the content system as a whole: loading catalogs, loading assets by key, label or location,
 * releasing them, filling the cache, and refusing bundle locations that leave the content folder.
 * A test typically loads a catalog, starts an operation that returns a handle, steps frames until
 * the handle is done, and then reads its result or error. Loaded assets and bundles are held
 * through handles, so several tests check the loaded counts after a failure or a release. Remote
 * cases run against a local HTTP server that serves a test folder and can be told to answer
 * wrongly, slowly or in part.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/content/ContentReference.h"
#include "platform/content/ContentSystem.h"
#include "platform/content/DataAsset.h"
#include "tests/platform/content/ContentFixture.h"
#include "tests/support/HttpTestServer.h"

using namespace platform;
using contenttest::ContentFixture;
using contenttest::ReadText;
using contenttest::WriteText;

namespace {

class ContentSystemTest : public ContentFixture {};

// The same packed catalog, reached three ways, gives the same assets.
TEST_F(ContentSystemTest, SameCatalogLoadsFromFolderFileUrlAndLoopbackHttp) {
  // Serves the same folder that the two file locations point into, so the rounds differ in the way
  // of access and not in the content.
  testsupport::HttpTestServer server(temp / "out");
  const std::vector<std::string> locations = {CatalogPath(), "file://" + CatalogPath(),
                                              server.Url("/catalog.json")};
  for (const auto& location : locations) {
    SCOPED_TRACE(location);
    // Starts each round with no catalog and nothing loaded, so assets from the previous location
    // cannot answer for this one.
    ResetWorld();
    content = &world->Service<ContentSystem>();
    LoadCatalog(location);

    auto tuning = content->LoadAsset<DataAsset>("Config/Tuning");
    std::vector<std::string> heard;
    // The callback runs in later frames and writes to a local variable, so the load has to finish
    // before this round of the loop ends.
    auto clips = content->LoadAssetsByLabel<AudioClip>(
        "audio", [&](const std::shared_ptr<AudioClip>& clip) { heard.push_back(clip->Name()); });
    EXPECT_FALSE(tuning.IsDone()) << "a load never completes inside the call that starts it";
    EXPECT_FALSE(clips.IsDone());
    ASSERT_TRUE(StepUntilDone(tuning));
    ASSERT_TRUE(StepUntilDone(clips));

    ASSERT_TRUE(tuning.Succeeded()) << tuning.Error();
    EXPECT_EQ(tuning.Result()->Name(), "Tuning");
    EXPECT_EQ(tuning.Result()->ClassName(), "Tuning");
    EXPECT_EQ(tuning.Result()->Value().at("speed"), 3);
    ASSERT_TRUE(clips.Succeeded()) << clips.Error();
    // The order is compared too: Beep stands before Boop in the manifest.
    EXPECT_EQ(heard, (std::vector<std::string>{"Beep", "Boop"}));
    ASSERT_EQ(clips.Result().size(), 2u);
    EXPECT_GT(clips.Result()[0]->Frames(), 0u);
  }
}

// A label whose second asset sits in a bundle that is gone: one callback, one completion.
TEST_F(ContentSystemTest, LabelLoadCallsBackPerLoadedAssetAndCompletesOnceAfterAFailedOne) {
  // Removed after packing, so the catalog still lists the bundle and the fault appears when the
  // asset is loaded.
  std::filesystem::remove(temp / "out/bundles/extra.bundle");
  LoadCatalog(CatalogPath());
  std::vector<std::string> loaded;
  int completions = 0;
  auto h = content->LoadAssetsByLabel<DataAsset>(
      "mixed", [&](const std::shared_ptr<const DataAsset>& a) { loaded.push_back(a->Name()); });
  h.OnCompleted([&] { ++completions; });
  ASSERT_TRUE(StepUntilDone(h));
  // Goes on past the end, so that a late callback or a second completion would show in the counts.
  Steps(3);

  EXPECT_EQ(loaded, (std::vector<std::string>{"Tuning"}));
  EXPECT_EQ(completions, 1);
  EXPECT_TRUE(h.Failed());
  EXPECT_NE(h.Error().find("extra.bundle"), std::string::npos) << h.Error();
  ASSERT_EQ(h.Result().size(), 1u) << "the result keeps what did load";
  // A partly failed operation still holds what it did load: Tuning stays until the release below
  // brings the count to zero.
  EXPECT_TRUE(content->IsLoaded("Config/Tuning"));
  EXPECT_TRUE(h.Release());
  EXPECT_EQ(content->LoadedAssetCount(), 0u);
}

TEST_F(ContentSystemTest, LoadsByLocationListAndKeysMergedAsUnion) {
  LoadCatalog(CatalogPath());
  auto config = content->LocationsForLabel("config");
  ASSERT_EQ(config.size(), 2u);
  EXPECT_EQ(config[0].primaryKey, "Config/Tuning");
  EXPECT_EQ(config[0].typeName, "data");
  EXPECT_EQ(content->LocationsForLabel("config", "Texts").size(), 1u) << "filtered by a data asset's class";
  EXPECT_TRUE(content->LocationsForLabel("config", "clip").empty());

  int calls = 0;
  auto byLocation = content->LoadAssets<DataAsset>(config, [&](const auto&) { ++calls; });
  // "mixed" repeats Config/Tuning: the union holds it once.
  auto byKeys = content->LoadAssets<DataAsset>({"mixed", "Config/Texts", "Config/Tuning"}, {});
  ASSERT_TRUE(StepUntilDone(byLocation));
  ASSERT_TRUE(StepUntilDone(byKeys));
  EXPECT_TRUE(byLocation.Succeeded()) << byLocation.Error();
  EXPECT_EQ(calls, 2);
  std::vector<std::string> names;
  for (const auto& a : byKeys.Result()) names.push_back(a->Name());
  // The order follows the keys as given: "mixed" brings Tuning and Extra, "Config/Texts" adds
  // Texts, and the last key adds nothing new.
  EXPECT_EQ(names, (std::vector<std::string>{"Tuning", "Extra", "Texts"}));
  // "mixed" is Tuning and Extra, "config" is Tuning and Texts, so Tuning alone is in both.
  EXPECT_EQ(content->LocationsFor({"mixed", "config"}, MergeMode::Intersection).size(), 1u);
}

// Each fault ends as a failed handle with an error saying what went wrong, and holds nothing.
TEST_F(ContentSystemTest, MissingKeyHttpErrorTimeoutAndTruncatedBodyEachFailTheHandle) {
  struct Case {
    const char* name;
    // Prepares the server for the row's fault; it does nothing where the fault lies in the key.
    std::function<void(testsupport::HttpTestServer&)> arrange;
    const char* key;
    const char* errorPart;
  };
  const Case cases[] = {
      {"missing key", [](auto&) {}, "Config/Nope", "no asset under the key 'Config/Nope'"},
      {"404", [](auto& s) { s.SetStatus("/bundles/config.bundle", 404); }, "Config/Tuning", "HTTP 404"},
      {"timeout", [](auto& s) { s.SetDelay("/bundles/config.bundle", 1500); }, "Config/Tuning", "timed out"},
      {"truncated", [](auto& s) { s.SetTruncate("/bundles/config.bundle", 40); }, "Config/Tuning", "cut short"},
      {"wrong type", [](auto&) {}, "Audio/Beep", "'Audio/Beep' is a clip asset, not a data asset"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ResetWorld();
    content = &world->Service<ContentSystem>();
    HttpOptions quick;
    // The delayed row answers after 1500 ms, five times this limit, so it is bound to time out
    // while the test stays short.
    quick.totalTimeoutMs = 300;
    content->SetHttpOptions(quick);
    // Each row has its own server, so a status or delay set for one row does not carry over to the
    // next.
    testsupport::HttpTestServer server(temp / "out");
    LoadCatalog(server.Url("/catalog.json"));
    // Runs after the catalog has loaded, so a server fault hits the bundle request and not the
    // catalog.
    c.arrange(server);

    auto h = content->LoadAsset<DataAsset>(c.key);
    ASSERT_TRUE(StepUntilDone(h));
    EXPECT_TRUE(h.Failed());
    EXPECT_EQ(h.Result(), nullptr);
    EXPECT_NE(h.Error().find(c.errorPart), std::string::npos) << h.Error();
    // Checked before the release: the failed load must give up its asset and bundle by itself, not
    // when its owner lets the handle go.
    EXPECT_EQ(content->LoadedAssetCount(), 0u);
    EXPECT_EQ(content->LoadedBundleCount(), 0u);
    EXPECT_TRUE(h.IsValid()) << "a failed handle is still released by its owner";
    EXPECT_TRUE(h.Release());
  }
}

TEST_F(ContentSystemTest, CatalogThatCannotBeReadFailsItsLoad) {
  testsupport::HttpTestServer server(temp / "out");
  // Here "bundles" is a number, so the file can be read and the failure comes from parsing it.
  WriteText(temp / "bad/catalog.json", R"({"format": "quorvel-content-catalog", "version": 1, "bundles": 3})");
  const std::pair<std::string, const char*> cases[] = {
      {server.Url("/nowhere/catalog.json"), "HTTP 404"},
      {(temp / "none/catalog.json").string(), "could not be read"},
      {(temp / "bad/catalog.json").string(), "/bundles: expected a list"},
      {"ftp://example.invalid/catalog.json", "scheme 'ftp'"},
  };
  for (const auto& [location, part] : cases) {
    SCOPED_TRACE(location);
    auto h = content->LoadCatalogAsync(location);
    // Holds even for the ftp row, which could be refused without reading anything: a caller meets
    // failure as it meets success, in a later frame.
    EXPECT_FALSE(h.IsDone());
    ASSERT_TRUE(StepUntilDone(h));
    EXPECT_TRUE(h.Failed());
    EXPECT_NE(h.Error().find(part), std::string::npos) << h.Error();
  }
  // None of the failed loads may leave a catalog behind.
  EXPECT_EQ(content->CatalogCount(), 0u);

  content->SetStartupCatalog((temp / "none/catalog.json").string());
  auto init = content->InitializeAsync();
  ASSERT_TRUE(StepUntilDone(init));
  EXPECT_TRUE(init.Failed()) << "an initialisation whose startup catalog is missing fails";
  // A failed initialisation must not stick: with a usable catalog set, the second InitializeAsync
  // tries again, and the one catalog counted below is the one it loaded.
  content->SetStartupCatalog(CatalogPath());
  auto again = content->InitializeAsync();
  ASSERT_TRUE(StepUntilDone(again));
  EXPECT_TRUE(again.Succeeded()) << again.Error();
  EXPECT_EQ(content->CatalogCount(), 1u);
}

// A catalog past the reader's size limit is refused before it is read: a local file by its
// size, a download by its declared length.
TEST_F(ContentSystemTest, CatalogPastTheSizeLimitIsRefusedBeforeItIsRead) {
  const auto limit = Catalog::Limits{}.maxBytes;
  WriteText(temp / "huge/catalog.json", "{");
  // One byte past the limit is the smallest size that must be refused. The file holds no valid
  // catalog either, so an error about the size shows that the size was checked before the content.
  std::filesystem::resize_file(temp / "huge/catalog.json", limit + 1);  // sparse: nothing to read
  testsupport::HttpTestServer server(temp / "huge");
  const std::pair<std::string, const char*> cases[] = {
      {(temp / "huge/catalog.json").string(), "is larger than"},
      {server.Url("/catalog.json"), "larger than the 32 MiB limit"},
  };
  for (const auto& [location, part] : cases) {
    SCOPED_TRACE(location);
    auto h = content->LoadCatalogAsync(location);
    ASSERT_TRUE(StepUntilDone(h));
    EXPECT_TRUE(h.Failed());
    EXPECT_NE(h.Error().find(part), std::string::npos) << h.Error();
  }
}

// Every load has its own handle; the asset is one object while loaded and goes with its last
// handle. A second release fails and frees nothing.
TEST_F(ContentSystemTest, HandlesShareOneAssetAndReleaseFreesItWithTheLastHandle) {
  LoadCatalog(CatalogPath());
  auto first = content->LoadAsset<SceneObject>("Prefabs/Spinner");
  // Started before the first load has ended, so the system has to join the two and must not build
  // a second object.
  auto second = content->LoadAsset<SceneObject>("Prefabs/Spinner");
  ASSERT_TRUE(StepUntilDone(first));
  ASSERT_TRUE(StepUntilDone(second));
  EXPECT_NE(first.Id(), second.Id());
  ASSERT_TRUE(first.Result());
  EXPECT_EQ(first.Result().Get(), second.Result().Get()) << "one object stands for the key";
  EXPECT_TRUE(first.Result()->IsTemplate());
  EXPECT_EQ(first.Result()->Name(), "Spinner");
  // This Ref does not keep the template loaded: it turns false below when the last handle is
  // released.
  Ref<SceneObject> weak = first.Result();
  auto loadedAlready = content->LoadAsset<SceneObject>("Prefabs/Spinner");
  EXPECT_FALSE(loadedAlready.IsDone()) << "even a loaded asset completes at a drain, not in the call";
  ASSERT_TRUE(StepUntilDone(loadedAlready));
  EXPECT_EQ(loadedAlready.Result().Get(), weak.Get());
  EXPECT_TRUE(loadedAlready.Release());

  EXPECT_TRUE(first.Release());
  EXPECT_FALSE(first.IsValid());
  EXPECT_FALSE(first.Release()) << "releasing twice fails";
  EXPECT_TRUE(weak) << "still held by the second handle";
  EXPECT_EQ(content->LoadedAssetCount(), 1u);

  // Copying a handle takes no further hold on the asset, unlike another LoadAsset for the same
  // key.
  ContentHandle<SceneObject> copy = second;
  EXPECT_TRUE(copy.Release());
  EXPECT_FALSE(second.IsValid()) << "a copy shares the release";
  EXPECT_FALSE(second.Release());
  EXPECT_FALSE(weak) << "freed with its last handle";
  EXPECT_EQ(content->LoadedAssetCount(), 0u);
  EXPECT_EQ(content->LoadedBundleCount(), 0u);
}

TEST_F(ContentSystemTest, ReleaseAllReleasesEachValidOperationOnceAndLeavesNothingHeld) {
  // Loaded directly and not through the fixture's LoadCatalog, because this test needs to keep the
  // handle.
  auto catalog = content->LoadCatalogAsync(CatalogPath());
  ASSERT_TRUE(StepUntilDone(catalog));
  auto a = content->LoadAsset<DataAsset>("Config/Tuning");
  auto b = content->LoadAssetsByLabel<AudioClip>("audio", {});
  auto c = content->LoadAsset<DataAsset>("Config/Missing");
  ASSERT_TRUE(StepUntilDone(b));
  ASSERT_TRUE(StepUntilDone(c));
  EXPECT_TRUE(a.Release()) << "released by its user before the exit";
  // No frame is stepped between this load and ReleaseAll, so the operation is certain to be
  // unfinished then.
  auto pending = content->LoadAsset<DataAsset>("Config/Texts");  // still loading at the exit
  int pendingEnds = 0;
  pending.OnCompleted([&] { ++pendingEnds; });

  // The handle a is missing because it was released above; c counts although it failed, since a
  // failed operation is held until it is released.
  EXPECT_EQ(content->HeldOperations().size(), 4u);  // catalog, b, c, pending
  EXPECT_EQ(content->ReleaseAll(), 4u);
  EXPECT_EQ(content->ReleaseAll(), 0u) << "nothing is released twice";
  EXPECT_TRUE(content->HeldOperations().empty());
  EXPECT_FALSE(catalog.IsValid());
  EXPECT_FALSE(b.IsValid());
  // A released handle can still be asked for its result and then gives an empty list.
  EXPECT_TRUE(b.Result().empty());
  // Lets frames pass so that the end of the pending load, and a wrong second one, would both be
  // counted.
  Steps(3);
  EXPECT_EQ(pendingEnds, 1) << "a load released before its end still ends once";
  EXPECT_TRUE(pending.Failed());
  EXPECT_EQ(content->LoadedAssetCount(), 0u);
  EXPECT_EQ(content->LoadedBundleCount(), 0u);
  EXPECT_EQ(content->CatalogCount(), 1u) << "locators stay until cleared";
  content->ClearResourceLocators();
  EXPECT_EQ(content->CatalogCount(), 0u);
}

// Keys are looked up, never opened: a key that looks like a path reads nothing, even when the
// file it names exists.
TEST_F(ContentSystemTest, KeyWithDotDotDoesNotReadOutsideTheBase) {
  // Real files are put where such keys would lead, one beside the packed folder and one in it, so
  // that opening a key as a path would find something and not fail by chance.
  WriteText(temp / "secret.json", R"({"secret": 1})");
  WriteText(temp / "out/secret.json", R"({"secret": 2})");
  LoadCatalog(CatalogPath());
  for (const char* key : {"../secret.json", "secret.json", "../../secret.json", "Config/../../secret.json"}) {
    SCOPED_TRACE(key);
    auto h = content->LoadAsset<DataAsset>(key);
    ASSERT_TRUE(StepUntilDone(h));
    EXPECT_TRUE(h.Failed());
    EXPECT_NE(h.Error().find("no asset under the key"), std::string::npos) << h.Error();
  }
  EXPECT_EQ(content->LoadedAssetCount(), 0u);
}

// A catalog (downloaded, so untrusted) that points its bundles outside the content folder.
TEST_F(ContentSystemTest, BundleLocationsOutsideTheBaseAreRefused) {
  const auto catalogText = ReadText(temp / "out/catalog.json");
  // A full copy of the real bundle: where a row's location leads here, following it would give a
  // working load, so the failure must come from the location check.
  WriteText(temp / "outside/config.bundle", ReadText(temp / "out/bundles/config.bundle"));
  const std::pair<std::string, const char*> cases[] = {
      {"../outside/config.bundle", "steps out of its folder"},
      {"bundles/%2e%2e/outside/config.bundle", "steps out of its folder"},
      {(temp / "outside/config.bundle").string(), "outside the content folder"},
      {"file://" + (temp / "outside/config.bundle").string(), "outside the content folder"},
      {"ftp://127.0.0.1/config.bundle", "scheme 'ftp'"},
  };
  for (const auto& [location, part] : cases) {
    SCOPED_TRACE(location);
    // Parsed anew from the unchanged text for each row, with just the bundle that holds
    // Config/Tuning redirected.
    auto doc = nlohmann::json::parse(catalogText);
    for (auto& b : doc["bundles"])
      if (b["name"] == "config") b["location"] = location;
    // The catalog gets a folder of its own, which becomes the base; from there
    // "../outside/config.bundle" names the copy made above.
    WriteText(temp / "evil/catalog.json", doc.dump());
    ResetWorld();
    content = &world->Service<ContentSystem>();
    LoadCatalog((temp / "evil/catalog.json").string());
    auto h = content->LoadAsset<DataAsset>("Config/Tuning");
    ASSERT_TRUE(StepUntilDone(h));
    EXPECT_TRUE(h.Failed());
    EXPECT_NE(h.Error().find(part), std::string::npos) << h.Error();
  }
}

// Symbolic links are followed before the folder check: a link out of the content folder (to a
// file, through a folder, to a system file) is refused; a link that stays inside is read.
TEST_F(ContentSystemTest, BundleLocationsLinkedOutOfTheBaseAreRefused) {
  namespace fs = std::filesystem;
  const auto catalogText = ReadText(temp / "out/catalog.json");
  WriteText(temp / "outside/config.bundle", ReadText(temp / "out/bundles/config.bundle"));
  // The links themselves lie inside the content folder, so comparing the text of the path would
  // let them through; where they lead shows only when they are followed.
  fs::create_symlink(temp / "outside/config.bundle", temp / "out/linked-file.bundle");
  fs::create_directory_symlink(temp / "outside", temp / "out/linked-folder");
  fs::create_symlink("/etc/passwd", temp / "out/system.bundle");
  // The counterpart that must load: both the link and its target lie under out, so links as such
  // are not what is refused.
  fs::create_symlink(temp / "out/bundles/config.bundle", temp / "out/inside.bundle");
  // A null second member marks the row that is expected to succeed.
  const std::pair<std::string, const char*> cases[] = {
      {"linked-file.bundle", "outside the content folder"},
      {"linked-folder/config.bundle", "outside the content folder"},
      {"system.bundle", "outside the content folder"},
      {"inside.bundle", nullptr},
  };
  for (const auto& [location, part] : cases) {
    SCOPED_TRACE(location);
    auto doc = nlohmann::json::parse(catalogText);
    for (auto& b : doc["bundles"])
      if (b["name"] == "config") b["location"] = location;
    // Written into out itself, because the catalog's folder is the base and the links have to lie
    // inside it.
    WriteText(temp / "out/linked-catalog.json", doc.dump());
    ResetWorld();
    content = &world->Service<ContentSystem>();
    LoadCatalog((temp / "out/linked-catalog.json").string());
    auto h = content->LoadAsset<DataAsset>("Config/Tuning");
    ASSERT_TRUE(StepUntilDone(h));
    if (!part) {
      EXPECT_TRUE(h.Succeeded()) << h.Error();
      continue;
    }
    EXPECT_TRUE(h.Failed());
    EXPECT_NE(h.Error().find(part), std::string::npos) << h.Error();
  }
}

// A cache entry that is a link out of the cache folder is not read: the bundle is fetched again
// and the link replaced, the file it pointed at left as it was.
TEST_F(ContentSystemTest, CacheEntryLinkedOutOfTheCacheIsFetchedAgain) {
  namespace fs = std::filesystem;
  testsupport::HttpTestServer server(temp / "out");
  content->SetCacheFolder((temp / "cache").string());
  LoadCatalog(server.Url("/catalog.json"));
  // The name of the cache file contains the bundle's hash, which is taken from the loaded catalog.
  const auto* info = content->Locate("Config/Tuning").at(0).catalog->FindBundle("config");
  ASSERT_NE(info, nullptr);
  WriteText(temp / "outside/config.bundle", ReadText(temp / "out/bundles/config.bundle"));
  fs::create_directories(temp / "cache");
  // Must match the name the cache uses: bundle name, hash, then ".bundle". If that naming changes,
  // the link planted here is left alone and the is_symlink check below fails.
  const fs::path entry = temp / "cache" / (info->name + "." + info->hash + ".bundle");
  fs::create_symlink(temp / "outside/config.bundle", entry);

  auto h = content->LoadAsset<DataAsset>("Config/Tuning");
  ASSERT_TRUE(StepUntilDone(h));
  EXPECT_TRUE(h.Succeeded()) << h.Error();
  // The request count tells the two ways apart: reading through the link would give the same asset
  // without any request.
  EXPECT_EQ(server.RequestCount("/bundles/config.bundle"), 1);
  EXPECT_FALSE(fs::is_symlink(entry));
  EXPECT_TRUE(fs::exists(temp / "outside/config.bundle"));
}

// Every download has a total deadline: a server that trickles a byte now and then fails the
// catalog load and the bundle load as timed out instead of holding them for ever.
TEST_F(ContentSystemTest, DownloadsEndByTheirDeadlineHoweverSlowlyBytesCome) {
  const DownloadDeadlines defaults;
  EXPECT_EQ(content->Deadlines().catalogMs, defaults.catalogMs) << "a fresh system applies the defaults";
  EXPECT_EQ(defaults.catalogMs, 60000);
  // Size 0 stands for unknown and has a deadline of its own. Other sizes count in whole MiB,
  // rounded up: 1 byte counts as one, and 3 MiB plus 1 byte, which is 3145729 bytes, counts as
  // four.
  EXPECT_EQ(defaults.ForBundle(0), defaults.unknownSizeMs);
  EXPECT_EQ(defaults.ForBundle(1), defaults.baseMs + defaults.msPerMiB);
  EXPECT_EQ(defaults.ForBundle((3u << 20) + 1), defaults.baseMs + 4 * defaults.msPerMiB);

  testsupport::HttpTestServer server(temp / "out");
  DownloadDeadlines quick;
  quick.catalogMs = 400;
  quick.baseMs = 400;
  // For a bundle below 1 MiB, such as config, ForBundle then gives 400 + 1 = 401 ms.
  quick.msPerMiB = 1;
  quick.unknownSizeMs = 400;
  content->SetDownloadDeadlines(quick);
  // Bytes keep arriving, so a limit on silence alone might not end this transfer; the deadline for
  // the whole download has to.
  server.SetTrickle("/catalog.json", 50);
  auto catalog = content->LoadCatalogAsync(server.Url("/catalog.json"));
  ASSERT_TRUE(StepUntilDone(catalog));
  EXPECT_TRUE(catalog.Failed());
  EXPECT_NE(catalog.Error().find("could not be downloaded: timed out"), std::string::npos) << catalog.Error();

  // The catalog must come through normally this time, so that the slow bundle is what gets tested
  // next.
  server.ClearBehaviour();
  LoadCatalog(server.Url("/catalog.json"));
  server.SetTrickle("/bundles/config.bundle", 50);
  auto asset = content->LoadAsset<DataAsset>("Config/Tuning");
  ASSERT_TRUE(StepUntilDone(asset));
  EXPECT_TRUE(asset.Failed());
  EXPECT_NE(asset.Error().find("download of bundle 'config'"), std::string::npos) << asset.Error();
  EXPECT_NE(asset.Error().find("timed out"), std::string::npos) << asset.Error();
}

// "{Name}" is filled when a location is resolved, so a base set after the catalog loaded counts.
TEST_F(ContentSystemTest, RunTimePropertiesAreFilledWhenALocationIsResolved) {
  testsupport::HttpTestServer server(temp / "out");
  // The prefix goes into the bundle locations of the catalog, which itself is read from disk. The
  // server serves out and not this new folder; its bundles fit because both were packed from the
  // same source.
  auto report = PackContent(temp / "src", temp / "remote", {"{RemoteBaseUrl}/bundles/"});
  ASSERT_TRUE(report.ok) << report.error;
  LoadCatalog((temp / "remote/catalog.json").string());

  // The unset property did not stop the catalog from loading; it fails the load that has to
  // resolve a bundle location.
  auto early = content->LoadAsset<DataAsset>("Config/Tuning");
  ASSERT_TRUE(StepUntilDone(early));
  EXPECT_NE(early.Error().find("unset property 'RemoteBaseUrl'"), std::string::npos) << early.Error();

  content->SetProperty("RemoteBaseUrl", server.BaseUrl());
  EXPECT_EQ(content->GetProperty("RemoteBaseUrl"), server.BaseUrl());
  // The same key is asked for again, so the earlier failure must not be remembered.
  auto late = content->LoadAsset<DataAsset>("Config/Tuning");
  ASSERT_TRUE(StepUntilDone(late));
  EXPECT_TRUE(late.Succeeded()) << late.Error();
  // One request in all: the early load failed before it reached the server.
  EXPECT_EQ(server.RequestCount("/bundles/config.bundle"), 1);
}

TEST_F(ContentSystemTest, DependencyDownloadReportsBytesAndFillsTheCache) {
  testsupport::HttpTestServer server(temp / "out");
  content->SetCacheFolder((temp / "cache").string());
  LoadCatalog(server.Url("/catalog.json"));
  const auto audioSize = std::filesystem::file_size(temp / "out/bundles/audio.bundle");
  const auto configSize = std::filesystem::file_size(temp / "out/bundles/config.bundle");

  // Labels and keys can be mixed, and a name that matches nothing adds no bytes and does not fail
  // the download.
  auto download = content->DownloadDependencies({"audio", "Config/Tuning", "no-such-label"});
  EXPECT_EQ(download.TotalBytes(), audioSize + configSize) << "known in the frame it starts";
  EXPECT_FALSE(download.IsDone());
  EXPECT_LE(download.DownloadedBytes(), download.TotalBytes());
  EXPECT_GE(download.PercentComplete(), 0.0f);
  ASSERT_TRUE(StepUntilDone(download));
  EXPECT_TRUE(download.Succeeded()) << download.Error();
  EXPECT_EQ(download.DownloadedBytes(), download.TotalBytes());
  EXPECT_EQ(download.PercentComplete(), 1.0f);
  EXPECT_TRUE(std::filesystem::exists(temp / "cache"));

  // Cached now: nothing more to fetch, and loads read the cache.
  auto again = content->DownloadDependencies({"audio"});
  // The total covers what is still to be fetched, not the size of the bundles, so it is zero once
  // they are cached.
  EXPECT_EQ(again.TotalBytes(), 0u);
  ASSERT_TRUE(StepUntilDone(again));
  EXPECT_TRUE(again.Succeeded());
  // With 0 of 0 bytes the progress has to be reported as complete and must not come from a
  // division by zero.
  EXPECT_EQ(again.PercentComplete(), 1.0f);
  auto clip = content->LoadAsset<AudioClip>("Audio/Beep");
  ASSERT_TRUE(StepUntilDone(clip));
  EXPECT_TRUE(clip.Succeeded()) << clip.Error();
  // This one request belongs to the first download; neither the second download nor the clip load
  // went back to the server.
  EXPECT_EQ(server.RequestCount("/bundles/audio.bundle"), 1);

  // Nothing has asked for the scenes bundle so far, so it is not in the cache and the request has
  // to be made.
  server.SetStatus("/bundles/scenes.bundle", 404);
  auto failing = content->DownloadDependencies({"Scenes/Level"});
  ASSERT_TRUE(StepUntilDone(failing));
  EXPECT_TRUE(failing.Failed());
  EXPECT_NE(failing.Error().find("HTTP 404"), std::string::npos) << failing.Error();
}

TEST_F(ContentSystemTest, ContentReferenceLoadsByKeyOrGuid) {
  LoadCatalog(CatalogPath());
  // The manifest gives no guid, so the one in the packed catalog is looked up here.
  const auto guid = content->Locate("Config/Texts").at(0).catalog->FindKey("Config/Texts")->guid;
  for (const auto& key : {std::string("Config/Texts"), guid}) {
    ContentReference ref{key};
    EXPECT_TRUE(ref.RuntimeKeyIsValid());
    auto h = ref.LoadAssetAsync<DataAsset>(*content);
    ASSERT_TRUE(StepUntilDone(h));
    ASSERT_TRUE(h.Succeeded()) << h.Error();
    EXPECT_EQ(h.Result()->Value().at("gameCompleteText"), "Well done");
  }
  EXPECT_FALSE(ContentReference{}.RuntimeKeyIsValid());
}

// A task coroutine awaits a handle; a checked await turns a failure into a fault.
TEST_F(ContentSystemTest, HandlesAreAwaitableFromTasks) {
  LoadCatalog(CatalogPath());
  std::string text;
  std::string failure;
  // The coroutine goes on using the lambda's captures after its first suspension, so the lambda is
  // kept in a variable that outlives the task; calling a temporary lambda in place would leave
  // them dangling.
  auto run = [&]() -> Task<> {
    auto asset = co_await content->LoadAsset<DataAsset>("Config/Texts").AsTask();
    text = asset->Value().at("gameCompleteText").get<std::string>();
    try {
      co_await content->LoadAsset<DataAsset>("Config/Nope").AsCheckedTask();
    } catch (const std::exception& e) {
      // Caught inside the coroutine, so the task itself still ends as succeeded, which is asserted
      // below.
      failure = e.what();
    }
  };
  Task<> task = run();
  // Ten frames are allowed for the two loads, which run one after the other. The assertion after
  // the loop also catches a task that ran out of frames.
  for (int i = 0; i < 10 && !task.IsDone(); ++i) Step();
  ASSERT_TRUE(task.IsSucceeded());
  EXPECT_EQ(text, "Well done");
  EXPECT_NE(failure.find("Config/Nope"), std::string::npos);
}

}  // namespace
