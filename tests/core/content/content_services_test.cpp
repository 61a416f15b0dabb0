/*
 * Checks how effect templates are cached, how the coroutine runner is remade and how single and
 * labelled assets are loaded, in a world stepped frame by frame. The effect tests initialize the
 * registry from a packed catalog before they expect templates, while the asset tests pack the
 * project's own assets folder and load by key or label. Requests go through CoroutineRunner::Run,
 * and one that has to wait needs frames to move on, so its result is checked after Step, Steps or
 * StepUntil. Registry, services and runner are reached through static calls, so the order of calls
 * within a test matters.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "core/config/GameTextData.h"
#include "core/content/AddressableContent.h"
#include "core/content/AssetService.h"
#include "core/content/ContentRegistry.h"
#include "core/content/CoroutineRunner.h"
#include "core/content/VfxService.h"
#include "platform/audio/AudioClip.h"
#include "platform/scene/SceneObject.h"
#include "tests/core/content/ContentTestSupport.h"
#include "tests/support/LogCapture.h"

namespace {

using namespace contentregistrytest;
using Quorvel::GameTextData;
using Quorvel::Content::AddressableContent;
using Quorvel::Content::ContentRegistry;

class ContentServicesTest : public RegistryFixture {
 protected:
  // Steps the world until the task ends, since initialization may span frames. A failed ASSERT
  // returns from this helper alone, and the calling test runs on.
  void InitializeActivity() {
    auto task = ContentRegistry::InitializeFromReference(platform::ContentReference{"Config/ContentCatalog"}, nullptr,
                                                         false);
    ASSERT_TRUE(StepUntil([&] { return task.IsDone(); }));
    ASSERT_TRUE(ContentRegistry::IsInitialized());
  }
  // Leaves the registry uninitialized: the asset tests load straight from the catalog without
  // InitializeActivity.
  void LoadDefaultContent() {
    auto report = platform::PackContent(std::string(QUORVEL_SOURCE_DIR) + "/assets", temp / "default");
    ASSERT_TRUE(report.ok) << report.error;
    LoadCatalog((temp / "default/catalog.json").string());
  }
};

TEST_F(ContentServicesTest, VfxServiceWaitsForTheRegistryThenCachesBothTemplates) {
  PackActivity();
  LoadCatalog((temp / "out/catalog.json").string());
  // The catalog is loaded but the registry is not initialized, so the coroutine must still be
  // waiting five frames later.
  auto early = CoroutineRunner::Run(VfxService::EnsureLoaded());
  Steps(5);
  EXPECT_TRUE(early.IsRunning());
  EXPECT_FALSE(VfxService::IsLoaded());

  InitializeActivity();
  // One frame lets the waiting coroutine notice the initialized registry and fill the cache.
  Step();
  EXPECT_FALSE(early.IsRunning());
  ASSERT_TRUE(VfxService::IsLoaded());
  ASSERT_TRUE(VfxService::GetPickupPrefab());
  EXPECT_EQ(VfxService::GetPickupPrefab()->Name(), "PickupSparkle");
  EXPECT_EQ(VfxService::GetClearPrefab()->Name(), "ClearPoof");

  // Once cached, a new request ends inside the call.
  auto again = CoroutineRunner::Run(VfxService::EnsureLoaded());
  EXPECT_FALSE(again.IsRunning());
}

TEST_F(ContentServicesTest, VfxCleanupForgetsTheTemplatesWithoutDestroyingWhatTheContentOwns) {
  PackActivity();
  LoadCatalog((temp / "out/catalog.json").string());
  InitializeActivity();
  CoroutineRunner::Run(VfxService::EnsureLoaded());
  Step();
  ASSERT_TRUE(VfxService::IsLoaded());
  // Taken before Cleanup, so the template can still be reached once the service has forgotten it.
  const auto pickup = AddressableContent::Vfx->PickupVfx;

  EXPECT_TRUE(VfxService::Cleanup());
  EXPECT_FALSE(VfxService::IsLoaded());
  EXPECT_FALSE(VfxService::GetPickupPrefab());
  EXPECT_FALSE(VfxService::GetClearPrefab());
  Step();
  // The content's template is still there and still makes copies until the content goes.
  ASSERT_TRUE(pickup);
  platform::SceneObject& copy = world->Instantiate(*pickup);
  EXPECT_EQ(copy.Name(), "PickupSparkle");
  // The held handle turns false here: holding it does not keep the template alive.
  ContentRegistry::ReleaseAll();
  EXPECT_FALSE(pickup);
  Step();

  // After the next activity's content is in, it caches again.
  ContentRegistry::SetLoadingToken({});
  InitializeActivity();
  // The registry is already initialized, so the request finishes inside Run and needs no Step
  // before the check.
  CoroutineRunner::Run(VfxService::EnsureLoaded());
  EXPECT_TRUE(VfxService::IsLoaded());
}

TEST_F(ContentServicesTest, VfxServiceCachesNothingWhenNoEffectsWerePublished) {
  // Only the flag is raised, with no content loaded, so EnsureLoaded gets past its wait, finds no
  // effects and ends at once.
  ContentRegistry::SetInitialized(true);
  auto run = CoroutineRunner::Run(VfxService::EnsureLoaded());
  EXPECT_FALSE(run.IsRunning());
  EXPECT_FALSE(VfxService::IsLoaded());
  // The flag is static state of the registry, not of this fixture, so the test puts it back.
  ContentRegistry::SetInitialized(false);
}

TEST_F(ContentServicesTest, CoroutineRunnerIsMadeAgainAfterItsObjectWasDestroyed) {
  int frames = 0;
  // Counts before it suspends, so Run itself makes the first count and each frame adds one: 1 + 3
  // = 4 after Steps(3). The count is a reference, so the variable must outlive every resumption.
  auto counter = [](int& count) -> platform::Routine {
    for (;;) {
      ++count;
      co_await platform::WaitForNextFrame();
    }
  };
  CoroutineRunner* first = CoroutineRunner::Instance();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(CoroutineRunner::Instance(), first);
  platform::SceneObject* object = world->FindObject("[CoroutineRunner]");
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(&first->Object(), object);
  auto running = CoroutineRunner::Run(counter(frames));
  Steps(3);
  EXPECT_EQ(frames, 4);

  // The endless routine never returns by itself; it stops because the object that ran it is gone.
  world->Destroy(object);
  Step();
  EXPECT_FALSE(running.IsRunning());
  EXPECT_EQ(world->FindObject("[CoroutineRunner]"), nullptr);

  // Run alone has to bring the runner back, as Instance is not called again until the new object
  // has been found.
  auto next = CoroutineRunner::Run(counter(frames));
  EXPECT_TRUE(next.IsRunning());
  platform::SceneObject* remade = world->FindObject("[CoroutineRunner]");
  ASSERT_NE(remade, nullptr);
  EXPECT_EQ(&CoroutineRunner::Instance()->Object(), remade);
}

TEST_F(ContentServicesTest, AssetServiceLoadsOneAssetByKeyOrCallsBackWithNull) {
  LoadDefaultContent();
  // The expected text is read from the source file, so rewording it does not break the test.
  std::ifstream in(std::string(QUORVEL_SOURCE_DIR) + "/assets/Config/GameTextData.json");
  const std::string expectedText = nlohmann::json::parse(in).value("gameCompleteText", "Great Job!");
  const std::string assetFile = std::string(QUORVEL_SOURCE_DIR) + "/assets/Config/GameTextData.json";

  struct Case {
    const char* name;
    std::string key;
    // Hides the asset type: a loader reports only true or false, so text records and clips share
    // one loop.
    std::function<platform::Routine(std::function<void(bool)>)> load;
    bool found;
  };
  auto text = [](std::string key, std::string expected) {
    // Key and text are captured by copy because the callback runs frames later, when the factory
    // call has long returned.
    return [key, expected](std::function<void(bool)> done) {
      return AssetService::LoadAsset<GameTextData>(key, [done, expected](std::shared_ptr<const GameTextData> t) {
        done(t && t->gameCompleteText == expected);
      });
    };
  };
  auto clip = [](std::string key) {
    return [key](std::function<void(bool)> done) {
      return AssetService::LoadAsset<platform::AudioClip>(key, [done](platform::AudioClipPtr c) { done(c != nullptr); });
    };
  };
  // The last three must report false. The path names a real file but is no catalog key, and the
  // tuning config is asked for as the wrong class.
  const Case cases[] = {
      {"text record", "Config/GameTextData", text("Config/GameTextData", expectedText), true},
      {"clip", "Audio/SfxUIPopUp", clip("Audio/SfxUIPopUp"), true},
      {"unknown key", "Audio/Nothing", clip("Audio/Nothing"), false},
      {"file path as key", assetFile, text(assetFile, expectedText), false},
      {"record of another class", "Config/GameTuningConfig", text("Config/GameTuningConfig", expectedText), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::LogCapture log;
    int calls = 0;
    bool found = false;
    CoroutineRunner::Run(c.load([&](bool ok) {
      ++calls;
      found = ok;
    }));
    EXPECT_EQ(log.Count(platform::LogType::Log, "AssetService: Loading asset: " + c.key), 1);
    EXPECT_EQ(calls, 0);  // loads never end inside the call
    ASSERT_TRUE(StepUntil([&] { return calls > 0; }, 50));
    // Three more frames give a repeated callback time to show up.
    Steps(3);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(found, c.found);
  }
}

TEST_F(ContentServicesTest, AssetServiceLabelLoadCallsBackPerAssetThenOnceAtTheEnd) {
  LoadDefaultContent();
  struct Case {
    const char* label;
    std::size_t assets;
  };
  // The expected number comes from the catalog, so adding clips needs no edit here. A label
  // nothing carries must still finish, with 0 assets.
  const Case cases[] = {{"audio", content->LocationsForLabel("audio", "clip").size()}, {"nothing-has-this", 0}};
  // With no audio clips both cases would test the empty path.
  ASSERT_GT(cases[0].assets, 0u);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::size_t each = 0;
    int done = 0;
    std::size_t eachAtDone = 0;
    testsupport::LogCapture log;
    CoroutineRunner::Run(AssetService::LoadAssetsByLabel<platform::AudioClip>(
        c.label, [&](platform::AudioClipPtr clip) { each += clip ? 1 : 0; },
        [&] {
          ++done;
          // Taken at the end callback: a clip delivered later would raise each but not this, and
          // the comparison would fall short.
          eachAtDone = each;
        }));
    EXPECT_TRUE(log.Contains(std::string("AssetService: Loading assets by label: ") + c.label));
    ASSERT_TRUE(StepUntil([&] { return done > 0; }, 50));
    Steps(3);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(eachAtDone, c.assets);
  }
}

}  // namespace
