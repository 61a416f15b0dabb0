/*
 * Drives ContentRegistry from packed content to published content and checks what can be seen at
 * each stage: a full load over HTTP, the default assets, missing or unsuitable records, stops in
 * flight, release and a second load. A test packs content, loads its catalog, may allow template
 * locations, then starts an initialisation and steps the world until the task is done. Results are
 * read through ContentRegistry, AddressableContent and GameTuningConfig::Instance(), static state
 * that the fixture resets around each test and that the tests looping over cases reset again on
 * each pass.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/config/GameTuningConfig.h"
#include "core/content/AddressableContent.h"
#include "core/content/ContentCatalog.h"
#include "core/content/ContentRegistry.h"
#include "platform/anim/Ease.h"
#include "platform/audio/AudioClip.h"
#include "platform/base/Log.h"
#include "tests/core/content/ContentTestSupport.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/LogCapture.h"

namespace {

using namespace contentregistrytest;
using platform::LogType;
using Quorvel::Config::GameTuningConfig;
using Quorvel::Config::ObjectTemplate;
using Quorvel::Content::AddressableContent;
using Quorvel::Content::ContentCatalog;
using Quorvel::Content::ContentRegistry;

// One recorded call of the status callback. The optional keeps a call without progress apart from
// a progress of 0.
struct StatusLine {
  std::string text;
  std::optional<float> progress;
};

class ContentRegistryTest : public RegistryFixture {
 protected:
  // Starts the initialisation through the catalog asset and steps until it has ended.
  void InitializeFromCatalogAsset(bool logProgress = true) {
    // The callback appends to status, which is not cleared here, so a test that initialises twice
    // collects the lines of both runs.
    auto task = ContentRegistry::InitializeFromReference(
        platform::ContentReference{"Config/ContentCatalog"},
        [this](const std::string& text, std::optional<float> progress) { status.push_back({text, progress}); },
        logProgress);
    ASSERT_TRUE(StepUntil([&] { return task.IsDone(); }));
    ASSERT_TRUE(task.IsSucceeded());
  }
  // Resolves the label through the catalogs the content system knows, so LoadCatalog has to come
  // first. The type argument keeps clips and data records out of the result.
  void AllowTemplatesOfLabel(const std::string& label) {
    ContentRegistry::SetAllowedManipulativeLocations(content->LocationsForLabel(label, "template"));
  }

  std::vector<StatusLine> status;
};

// Every timing line carries the elapsed milliseconds as a plain decimal number.
bool IsDecimal(std::string_view text) {
  // Accepts digits with at most one point that has digits on both sides. "12" and "0.35" pass,
  // while "1e-05", "-3", ".5" and "1.2.3" do not.
  const auto point = text.find('.');
  auto digits = [](std::string_view part) {
    // The search for a foreign character finds nothing in an empty part, so without the first test
    // "5." would count as a number.
    return !part.empty() && part.find_first_not_of("0123456789") == std::string_view::npos;
  };
  return point == std::string_view::npos ? digits(text) : digits(text.substr(0, point)) && digits(text.substr(point + 1));
}
// Looks for a plain log line made of the prefix, a decimal number and the suffix. From "Audio load
// took 12.5ms" the part that is checked is "12.5".
bool HasTimingLine(const testsupport::LogCapture& log, const std::string& prefix, const std::string& suffix = "ms") {
  for (const auto& line : log.lines) {
    const std::string_view text = line.text;
    // A text no longer than prefix and suffix together has no room for a number. Letting a shorter
    // one through would make the unsigned length in the substr call below wrap around.
    if (line.type != LogType::Log || text.size() <= prefix.size() + suffix.size() || !text.starts_with(prefix) ||
        !text.ends_with(suffix))
      continue;
    if (IsDecimal(text.substr(prefix.size(), text.size() - prefix.size() - suffix.size()))) return true;
  }
  return false;
}

TEST_F(ContentRegistryTest, FixtureCatalogOverLoopbackHttpPublishesWhatEachPhaseLoads) {
  PackActivity();
  testsupport::HttpTestServer server(temp / "out");
  LoadCatalog(server.Url("/catalog.json"));
  AllowTemplatesOfLabel("manipulative");
  // Capturing starts after the catalog is loaded, so the checks on the last line and on the number
  // of errors cover the initialisation alone.
  testsupport::LogCapture log;
  InitializeFromCatalogAsset();

  ASSERT_TRUE(ContentRegistry::IsInitialized());
  // Clips: set references load, the unknown key and the file path stay null (keys are only
  // looked up in the catalog), every other clip stays null, counting voices are not loaded.
  const auto audio = AddressableContent::Audio;
  ASSERT_NE(audio, nullptr);
  ASSERT_NE(audio->SfxUIPopUp, nullptr);
  // A length above zero shows that sound data arrived, and not just an object with the right name.
  EXPECT_GT(audio->SfxUIPopUp->Length(), 0.0);
  EXPECT_NE(audio->SfxObjectDrop, nullptr);
  EXPECT_EQ(audio->SfxObjectPickUp, nullptr);
  EXPECT_EQ(audio->SfxCollisionFloor, nullptr);
  EXPECT_EQ(audio->RoundCompleteSfx, nullptr);
  EXPECT_EQ(audio->GetClipByName("SfxUIPopUp"), audio->SfxUIPopUp);
  // Clip names are matched exactly, so the spelling used in the JSON, with a small first letter,
  // finds nothing. Template and theme lookups below ignore case.
  EXPECT_EQ(audio->GetClipByName("sfxUIPopUp"), nullptr);
  EXPECT_EQ(audio->GetCountingVoClip(0), nullptr);
  EXPECT_EQ(audio->CountingPhaseTutorialVo(), nullptr);

  // Templates by object name in any case; themes by asset name; both effects.
  ObjectTemplate apple;
  EXPECT_TRUE(AddressableContent::TryGetPrefab("aPPLE", apple));
  ASSERT_TRUE(apple);
  EXPECT_EQ(apple->Name(), "Apple");
  // The effects and the check mark are templates too, but they lack the allowed label and stay out
  // of this list.
  EXPECT_EQ(AddressableContent::Prefabs->All().size(), 2u);
  AddressableContent::ThemeContent::ThemePtr theme;
  EXPECT_TRUE(AddressableContent::TryGetTheme("TUBES", theme));
  EXPECT_TRUE(AddressableContent::TryGetTheme("market", theme));
  // The source lists four entries. The null and the empty string are dropped, which leaves two.
  EXPECT_EQ(AddressableContent::Themes->Count(), 2u);
  ASSERT_NE(AddressableContent::Vfx, nullptr);
  ASSERT_TRUE(AddressableContent::Vfx->PickupVfx);
  EXPECT_EQ(AddressableContent::Vfx->PickupVfx->Name(), "PickupSparkle");
  EXPECT_EQ(AddressableContent::Vfx->ClearVfx->Name(), "ClearPoof");
  ASSERT_TRUE(ContentRegistry::CheckmarkPrefab());
  EXPECT_EQ(ContentRegistry::CheckmarkPrefab()->Name(), "checkMark");

  // The tuning record takes explicit zeros and false; keys it lacks keep their defaults.
  GameTuningConfig* tuning = GameTuningConfig::Instance();
  ASSERT_NE(tuning, nullptr);
  EXPECT_FLOAT_EQ(tuning->dragHeight, 2.5f);
  EXPECT_FALSE(tuning->enableThrow);
  EXPECT_FLOAT_EQ(tuning->cameraZOffset, 0.0f);
  EXPECT_EQ(tuning->maxCountingAttempts, 0);
  EXPECT_EQ(tuning->heightTweenEase, platform::Ease::Linear);
  EXPECT_FLOAT_EQ(tuning->maxThrowSpeed, 20.0f);
  EXPECT_EQ(tuning->respawnEase, platform::Ease::InOutQuad);

  // Status through the callback, and the log lines of each phase.
  ASSERT_EQ(status.size(), 3u);
  EXPECT_EQ(status[0].text, "Loading content...");
  EXPECT_FLOAT_EQ(*status[0].progress, 0.9f);
  EXPECT_EQ(status[1].text, "Loading content...");
  EXPECT_FLOAT_EQ(*status[1].progress, 0.92f);
  EXPECT_EQ(status[2].text, "Loading prefabs...");
  EXPECT_FLOAT_EQ(*status[2].progress, 0.94f);
  EXPECT_TRUE(log.Contains("ContentRegistry: Loading ContentCatalog..."));
  for (const char* prefix : {"ContentCatalog load took ", "Audio load took ", "Prefabs load took ", "Themes load took ",
                             "VFX load took ", "ContentRegistry: GameTuningConfig load took ",
                             "ContentRegistry: Checkmark prefab load took "})
    EXPECT_TRUE(HasTimingLine(log, prefix)) << prefix;
  // The summary line ends in "ms (parallel)", so the default suffix would not match it.
  EXPECT_TRUE(HasTimingLine(log, "All content phases took ", "ms (parallel)"));
  // Completion is the last thing logged, after the timing lines of the phases.
  EXPECT_EQ(log.lines.back().text, "ContentRegistry: Initialization complete.");
  // No error is logged although one clip key is unknown and another is a file path: a clip that
  // cannot be found is simply left null.
  EXPECT_EQ(log.Count(LogType::Error), 0);
}

TEST_F(ContentRegistryTest, DefaultContentPublishesItsTuningRecordAndClips) {
  // Packs the project's own assets folder, so this test also fails when those assets no longer
  // pack. QUORVEL_SOURCE_DIR must be defined by the build.
  auto report = platform::PackContent(std::string(QUORVEL_SOURCE_DIR) + "/assets", temp / "default");
  ASSERT_TRUE(report.ok) << report.error;
  LoadCatalog((temp / "default/catalog.json").string());
  // The catalog is built in code with two clip keys and handed over directly, so no ContentCatalog
  // asset has to be loaded first.
  auto catalog = std::make_shared<ContentCatalog>();
  catalog->audio.sfxUIPopUp.runtimeKey = "Audio/SfxUIPopUp";
  catalog->audio.sfxObjectDrop.runtimeKey = "Audio/SfxObjectDrop";
  auto task = ContentRegistry::InitializeFromCatalog(catalog, nullptr, false);
  ASSERT_TRUE(StepUntil([&] { return task.IsDone(); }));

  ASSERT_TRUE(ContentRegistry::IsInitialized());
  EXPECT_NE(AddressableContent::Audio->SfxUIPopUp, nullptr);
  EXPECT_NE(AddressableContent::Audio->SfxObjectDrop, nullptr);
  // The published record holds what the content's own asset says.
  std::ifstream in(std::string(QUORVEL_SOURCE_DIR) + "/assets/Config/GameTuningConfig.json");
  const auto asset = nlohmann::json::parse(in);
  GameTuningConfig* tuning = GameTuningConfig::Instance();
  ASSERT_NE(tuning, nullptr);
  // Member pointers tie each JSON key to its field, and one loop can compare them all. The
  // expected values are read from the asset, so retuning the game needs no change here.
  const std::pair<const char*, float GameTuningConfig::*> floats[] = {
      {"dragHeight", &GameTuningConfig::dragHeight},           {"maxThrowSpeed", &GameTuningConfig::maxThrowSpeed},
      {"cameraZOffset", &GameTuningConfig::cameraZOffset},     {"introVoDelay", &GameTuningConfig::introVoDelay},
      {"endGameOverlayDelay", &GameTuningConfig::endGameOverlayDelay}};
  for (const auto& [key, member] : floats) {
    // A key the asset leaves out is skipped, since the record then holds a default the asset says
    // nothing about.
    if (asset.contains(key)) {
      EXPECT_FLOAT_EQ(tuning->*member, asset[key].get<float>()) << key;
    }
  }
  if (asset.contains("enableThrow")) {
    EXPECT_EQ(tuning->enableThrow, asset["enableThrow"].get<bool>());
  }
  if (asset.contains("heightTweenEase")) {
    // The asset stores the ease as text, so the loaded value is turned back into its name, which
    // must have the same spelling.
    EXPECT_EQ(platform::EaseName(tuning->heightTweenEase), asset["heightTweenEase"].get<std::string>());
  }
}

// The packed content is the same for each case and only the allowed locations differ. Leaving them
// unset and setting an empty list both mean no templates, not all of them.
TEST_F(ContentRegistryTest, TemplateLoadTakesOnlyTheGivenLocations) {
  PackActivity();
  LoadCatalog((temp / "out/catalog.json").string());
  struct Case {
    const char* name;
    std::function<void()> setLocations;
    std::size_t templates;
  };
  const Case cases[] = {
      {"never set", [] {}, 0},
      {"empty list", [] { ContentRegistry::SetAllowedManipulativeLocations({}); }, 0},
      {"labelled", [this] { AllowTemplatesOfLabel("manipulative"); }, 2},
      {"one location", [this] { ContentRegistry::SetAllowedManipulativeLocations(content->Locate("Prefabs/Pear")); },
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Without the reset, templates published by the case before could be counted here.
    ResetRegistry();
    c.setLocations();
    InitializeFromCatalogAsset(false);
    ASSERT_TRUE(ContentRegistry::IsInitialized());
    EXPECT_EQ(AddressableContent::Prefabs->All().size(), c.templates);
    ObjectTemplate found;
    // Pear belongs to both non-empty location sets, so it is found exactly when templates were
    // loaded. The empty name finds nothing in either situation.
    EXPECT_EQ(AddressableContent::TryGetPrefab("Pear", found), c.templates > 0);
    EXPECT_FALSE(AddressableContent::TryGetPrefab("", found));
  }
}

TEST_F(ContentRegistryTest, CatalogThatDoesNotLoadPublishesNothing) {
  PackActivity();
  LoadCatalog((temp / "out/catalog.json").string());
  struct Case {
    const char* name;
    std::string key;
    bool logsFailure;
  };
  // An unset or malformed reference ends silently; an unknown key, or an asset that holds
  // another record, fails the load.
  const Case cases[] = {{"unset", "", false},
                        {"control character", "Config/\x01", false},
                        {"unknown key", "Config/Nothing", true},
                        {"another record", "Config/GameTuningConfig", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ResetRegistry();
    testsupport::LogCapture log;
    // Progress logging is switched on, which makes the empty log demanded of the silent cases
    // below a stronger statement.
    auto task = ContentRegistry::InitializeFromReference(platform::ContentReference{c.key}, nullptr, true);
    ASSERT_TRUE(StepUntil([&] { return task.IsDone(); }));
    // Two more steps give work that might outlast the task a chance to publish or log before the
    // checks.
    Steps(2);
    EXPECT_FALSE(ContentRegistry::IsInitialized());
    EXPECT_EQ(AddressableContent::Audio, nullptr);
    EXPECT_EQ(AddressableContent::Prefabs, nullptr);
    // The count is exact: a failed load is reported once, and the silent cases do not report one.
    EXPECT_EQ(log.Count(LogType::Error, "ContentRegistry: Failed to load ContentCatalog."), c.logsFailure ? 1 : 0);
    if (!c.logsFailure) {
      // Not even the "Loading ContentCatalog..." line may appear, so the reference has to be
      // judged before anything is logged.
      EXPECT_TRUE(log.lines.empty());
    }
  }
}

TEST_F(ContentRegistryTest, MissingTuningRecordAndCheckMarkAreLoggedAndTheRestPublishes) {
  PackActivity(/*complete=*/false);
  LoadCatalog((temp / "out/catalog.json").string());
  testsupport::LogCapture log;
  InitializeFromCatalogAsset(false);
  // Neither record is required. The initialisation completes, and the two gaps show up as one
  // error each and as empty handles.
  EXPECT_TRUE(ContentRegistry::IsInitialized());
  EXPECT_NE(AddressableContent::Audio->SfxUIPopUp, nullptr);
  EXPECT_EQ(log.Count(LogType::Error, "ContentRegistry: Failed to load GameTuningConfig"), 1);
  EXPECT_EQ(log.Count(LogType::Error, "ContentRegistry: Failed to load checkmark prefab"), 1);
  EXPECT_FALSE(ContentRegistry::GameTuningConfig());
  EXPECT_FALSE(ContentRegistry::CheckmarkPrefab());
  EXPECT_EQ(GameTuningConfig::Instance(), nullptr);
  // This error comes from the Instance() call just above, so the two checks have to stay in this
  // order.
  EXPECT_EQ(log.Count(LogType::Error, "GameTuningConfig: Not pre-loaded by ContentRegistry"), 1);
}

// Stops that come while the loads are in flight. Each stale initialisation must end without
// publishing anything, also when a fresh token for the next activity is already in place.
TEST_F(ContentRegistryTest, InitialisationInterruptedInFlightPublishesNothing) {
  PackActivity();
  LoadCatalog((temp / "out/catalog.json").string());
  struct Case {
    const char* name;
    std::function<void()> interrupt;
    bool publishes;
  };
  const Case cases[] = {
      {"not interrupted", [] {}, true},
      {"shutdown signalled", [] { ContentRegistry::SignalShutdown(); }, false},
      {"all released", [] { ContentRegistry::ReleaseAll(); }, false},
      {"next activity's token in place", [] { ContentRegistry::SetLoadingToken({}); }, false},
      {"shutdown, then the next activity's token",
       [] {
         // After this pair of calls the registry's current token is a fresh one. A run that looked
         // only at the current token would carry on, so the old run must still be recognised as
         // stopped.
         ContentRegistry::SignalShutdown();
         ContentRegistry::SetLoadingToken({});
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The reset also puts a new token in place, so a shutdown signalled by one case does not reach
    // the next.
    ResetRegistry();
    AllowTemplatesOfLabel("manipulative");
    testsupport::LogCapture log;
    auto task = ContentRegistry::InitializeFromReference(platform::ContentReference{"Config/ContentCatalog"}, nullptr,
                                                         true);
    // The catalog arrives and the six phases start; none of their loads has resolved yet.
    ASSERT_TRUE(StepUntil([] { return ContentRegistry::Handles().size() > 1; }));
    c.interrupt();
    // A stopped run still has to finish its task; one that stays pending fails here.
    ASSERT_TRUE(StepUntil([&] { return task.IsDone(); }));
    // Loads that were already under way may arrive after the task has ended. These steps let them
    // in, so that a late publish would be caught.
    Steps(3);
    // Each published piece is compared with the same flag, so content that is published in part
    // fails the case as well.
    EXPECT_EQ(ContentRegistry::IsInitialized(), c.publishes);
    EXPECT_EQ(AddressableContent::Audio != nullptr, c.publishes);
    EXPECT_EQ(AddressableContent::Prefabs != nullptr, c.publishes);
    EXPECT_EQ(static_cast<bool>(ContentRegistry::GameTuningConfig()), c.publishes);
    EXPECT_EQ(static_cast<bool>(ContentRegistry::CheckmarkPrefab()), c.publishes);
    EXPECT_EQ(log.Contains("All content phases took "), c.publishes);
    EXPECT_EQ(log.Contains("ContentRegistry: Initialization complete."), c.publishes);
  }
}

// The activity stop comes while the content is still on the wire; the next activity's flow has
// put its token in place before the old downloads arrive.
TEST_F(ContentRegistryTest, LoadThatOutlivesItsActivityDoesNotPublishIntoTheNextOne) {
  PackActivity();
  testsupport::HttpTestServer server(temp / "out");
  LoadCatalog(server.Url("/catalog.json"));
  // The clips and the templates are held back while the config bundle is not. The catalog asset
  // can arrive and the phases can start with these two downloads still open.
  server.SetDelay("/bundles/audio.bundle", 300);
  server.SetDelay("/bundles/objects.bundle", 300);
  AllowTemplatesOfLabel("manipulative");
  auto stale = ContentRegistry::InitializeFromReference(platform::ContentReference{"Config/ContentCatalog"}, nullptr,
                                                        false);
  ASSERT_TRUE(StepUntil([] { return ContentRegistry::Handles().size() > 1; }));
  ContentRegistry::SignalShutdown();
  ContentRegistry::SetLoadingToken({});
  // The old run is stepped to its end under the new token, which is when its delayed content could
  // slip through.
  ASSERT_TRUE(StepUntil([&] { return stale.IsDone(); }));
  EXPECT_FALSE(ContentRegistry::IsInitialized());
  EXPECT_EQ(AddressableContent::Audio, nullptr);

  // The next activity's own initialisation still publishes.
  server.ClearBehaviour();
  // There is no reset in between. This run uses the token set above and must not be hindered by
  // what the stopped one left behind.
  auto next = ContentRegistry::InitializeFromReference(platform::ContentReference{"Config/ContentCatalog"}, nullptr,
                                                       false);
  ASSERT_TRUE(StepUntil([&] { return next.IsDone(); }));
  EXPECT_TRUE(ContentRegistry::IsInitialized());
  EXPECT_NE(AddressableContent::Audio, nullptr);
}

TEST_F(ContentRegistryTest, ReleaseAllEmptiesThePublishedContentAndLeavesNoHandleHeld) {
  PackActivity();
  LoadCatalog((temp / "out/catalog.json").string());
  AllowTemplatesOfLabel("manipulative");
  InitializeFromCatalogAsset(false);
  ASSERT_TRUE(ContentRegistry::IsInitialized());
  // Something has to be held now, or finding nothing held after the release would prove nothing.
  ASSERT_FALSE(content->HeldOperations().empty());
  ObjectTemplate apple;
  ASSERT_TRUE(AddressableContent::TryGetPrefab("Apple", apple));
  // The template, the tuning record and a clip are kept across the release to compare their
  // lifetimes: the first two are handles that turn null, while the clip is kept alive by whoever
  // holds it.
  auto tuning = ContentRegistry::GameTuningConfig();
  auto clip = AddressableContent::Audio->SfxUIPopUp;

  // Created after the set-up, so an empty log means that the release itself is silent.
  testsupport::LogCapture log;
  ContentRegistry::ReleaseAll();
  EXPECT_FALSE(ContentRegistry::IsInitialized());
  EXPECT_EQ(AddressableContent::Audio, nullptr);
  EXPECT_EQ(AddressableContent::Prefabs, nullptr);
  EXPECT_EQ(AddressableContent::Themes, nullptr);
  EXPECT_EQ(AddressableContent::Vfx, nullptr);
  EXPECT_FALSE(ContentRegistry::GameTuningConfig());
  EXPECT_FALSE(ContentRegistry::CheckmarkPrefab());
  EXPECT_TRUE(ContentRegistry::Handles().empty());
  // Checked at the content system too, because an emptied registry list alone would not show that
  // the operations were given back.
  EXPECT_TRUE(content->HeldOperations().empty());
  EXPECT_EQ(content->LoadedAssetCount(), 0u);
  // The release also cancels the token, so whoever loads next has to set a new one.
  EXPECT_TRUE(ContentRegistry::LoadingToken().IsCancellationRequested());
  // Handles kept from before read as gone; lookups find nothing.
  EXPECT_FALSE(apple);
  EXPECT_FALSE(tuning);
  EXPECT_FALSE(AddressableContent::TryGetPrefab("Apple", apple));
  EXPECT_TRUE(log.lines.empty());
  // A clip still held elsewhere stays a valid object of its holder.
  ASSERT_NE(clip, nullptr);

  // A second release finds nothing left and must stay quiet. The steps after it show that no
  // leftover work logs later.
  ContentRegistry::ReleaseAll();
  EXPECT_TRUE(log.lines.empty());
  Steps(2);
  EXPECT_TRUE(log.lines.empty());
}

TEST_F(ContentRegistryTest, SecondInitialisationReplacesThePublishedRecords) {
  PackActivity();
  LoadCatalog((temp / "out/catalog.json").string());
  // The first run starts before this test allows any templates and the second after, so the two
  // templates counted below come from the second run.
  InitializeFromCatalogAsset(false);
  const auto firstAudio = AddressableContent::Audio;
  const auto firstTuning = ContentRegistry::GameTuningConfig();
  AllowTemplatesOfLabel("manipulative");
  InitializeFromCatalogAsset(false);
  // The second run publishes a new audio record instead of refilling the first one.
  EXPECT_NE(AddressableContent::Audio, firstAudio);
  EXPECT_EQ(AddressableContent::Prefabs->All().size(), 2u);
  EXPECT_FALSE(firstTuning);  // the earlier record is gone, its handles read null
  // The accessor has to move on to the new record, although the one published before it no longer
  // exists.
  EXPECT_NE(GameTuningConfig::Instance(), nullptr);
}

}  // namespace
