/*
 * Feeds JSON level documents to CidConfigLoader::ParseCidJson and compares the returned level, the
 * clip requests, the ready callback and the log lines with expected values. The audio sources are
 * replaced by a fake that stores requests and callbacks, so a test decides when a clip arrives, or
 * whether it arrives at all. The payload store, content registry, published content, text table
 * and audio sources are process-wide, so the fixture resets them before and after a test. Order
 * matters: the loader prefers a level held by the payload store, and the text given to Parse is
 * read only when the store yields none.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/config/CidConfigLoader.h"
#include "core/config/CidWrapper.h"
#include "core/config/LocalizedText.h"
#include "core/content/AddressableContent.h"
#include "core/content/ContentRegistry.h"
#include "host/activity/ActivityPayloadStore.h"
#include "platform/base/Log.h"
#include "tests/support/LogCapture.h"

namespace {

using namespace Quorvel;
using namespace Quorvel::Config;
using Quorvel::ActivityBridge::ActivityPayloadStore;
using Quorvel::Content::AddressableContent;
using Quorvel::Content::ContentRegistry;
using platform::LogType;

// A clip handle the tests can tell apart; the records only store and compare it.
AudioClipPtr FakeClip() {
  // The clip pointer shares ownership of the int but carries the int's address cast to a clip. It
  // must never be dereferenced as a clip; only its address and lifetime mean anything. Two clips
  // alive at the same time have different addresses, so comparing pointers tells them apart.
  auto owner = std::make_shared<int>(0);
  return AudioClipPtr(owner, reinterpret_cast<platform::AudioClip*>(owner.get()));
}

// Records every clip request; answers only when a test says so.
struct FakeAudio {
  // Holds one clip request until the test answers it by calling done, with nullptr standing for a
  // failed load. The stored callback can own the level it will write to, so keeping or clearing
  // these entries affects the level's lifetime.
  struct Request {
    std::string path;
    CidConfigLoader::ClipCallback done;
  };
  std::vector<Request> contentLoads, downloads;
  // Entry i here belongs to entry i of preloadDone, because one call to the preload source pushes
  // to both.
  std::vector<std::vector<std::string>> preloads;
  std::vector<std::function<void()>> preloadDone;

  // The returned functions capture this, so the FakeAudio must stay at the same address for as
  // long as they are installed. Assigning a new value to the object, as some tests do to empty its
  // lists, keeps the address and is fine; destroying it before the sources are removed is not.
  CidConfigLoader::AudioSources Sources() {
    CidConfigLoader::AudioSources s;
    s.loadContentClip = [this](const std::string& key, CidConfigLoader::ClipCallback cb) {
      contentLoads.push_back({key, std::move(cb)});
    };
    s.downloadClip = [this](const std::string& url, CidConfigLoader::ClipCallback cb) {
      downloads.push_back({url, std::move(cb)});
    };
    s.preloadClips = [this](std::vector<std::string> urls, std::function<void()> done) {
      preloads.push_back(std::move(urls));
      preloadDone.push_back(std::move(done));
    };
    return s;
  }
  static std::vector<std::string> Paths(const std::vector<Request>& r) {
    std::vector<std::string> out;
    for (auto& x : r) out.push_back(x.path);
    return out;
  }
};

class CidReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An empty payload leaves the store without a level, so ParseCidJson reads the text it is
    // given. With a level left over from another test, that text would be ignored.
    ActivityPayloadStore::Set("");
    ContentRegistry::SetInitialized(false);
    ContentRegistry::SetCheckmarkPrefab({});
    AddressableContent::Prefabs.reset();
    AddressableContent::Themes.reset();
    LocalizedText::InitializeFromCid({});
    CidConfigLoader::SetAudioSources(audio.Sources());
  }
  void TearDown() override {
    // The installed functions point into the audio member, which is destroyed with the fixture
    // after TearDown, so they have to be removed here.
    CidConfigLoader::SetAudioSources({});
    ActivityPayloadStore::Set("");
    ContentRegistry::SetInitialized(false);
    ContentRegistry::SetCheckmarkPrefab({});
    AddressableContent::Prefabs.reset();
    AddressableContent::Themes.reset();
    LocalizedText::InitializeFromCid({});
  }

  // Parses one document and counts ready callbacks. The counter restarts on each call, so an
  // expected value of 1 refers to the latest parse and not to a running total. The callback may
  // also fire after this returns, when critical audio is being waited for, and it then raises the
  // same counter.
  std::shared_ptr<LevelData> Parse(const std::string& json, bool preload = false) {
    readyCalls = 0;
    return CidConfigLoader::ParseCidJson(json, preload, [this] { ++readyCalls; });
  }
  // A level of one round, the round's JSON body given.
  std::shared_ptr<RoundData> ParseRound(const std::string& roundBody) {
    // A body of {} becomes {"rounds":[{}]}. A null result means that the document was unreadable
    // or did not give exactly one round, so callers assert on it before using the round.
    auto level = Parse(R"({"rounds":[)" + roundBody + "]}");
    if (!level || level->rounds.size() != 1) return nullptr;
    return level->rounds[0];
  }

  FakeAudio audio;
  testsupport::LogCapture log;
  int readyCalls = 0;
};

TEST_F(CidReaderTest, LevelSettingsTable) {
  using O = LearningObjectiveType;
  using D = PlayerDifficultyLevel;
  struct Case {
    const char* levelData;  // the "level_data" value, or nullptr for none
    O objective;
    D difficulty;
    PlayerInputType input;
    bool counts;
  };
  // Names match in any letter case, and numbers or numeric text also select a value: 4 gives
  // TenFrame and "1" gives PS. Unknown names and out-of-range numbers such as 9 give the defaults
  // Counting and PK. The input type follows from the objective. Without an explicit
  // show_drop_zone_counts, the counts are off for difficulty K and on for the other levels; an
  // explicit value wins, as in the Counting row that turns them off at PK.
  const Case cases[] = {
      {nullptr, O::Counting, D::PK, PlayerInputType::SingleNumber, true},
      {"null", O::Counting, D::PK, PlayerInputType::SingleNumber, true},
      {"{}", O::Counting, D::PK, PlayerInputType::SingleNumber, true},
      {R"({"learning_objective":"groups","difficulty":"k"})", O::Groups, D::K, PlayerInputType::SingleNumber, false},
      {R"({"learning_objective":"Groups","difficulty":"PS"})", O::Groups, D::PS, PlayerInputType::SingleNumber, true},
      {R"({"learning_objective":"Unknown","difficulty":""})", O::Counting, D::PK, PlayerInputType::SingleNumber, true},
      {R"({"learning_objective":"BASICADDSUBTRACT","difficulty":"TT"})", O::BasicAddSubtract, D::TT,
       PlayerInputType::Confirm, true},
      {R"({"learning_objective":"Fluency","difficulty":"K"})", O::Fluency, D::K, PlayerInputType::Equation, false},
      {R"({"learning_objective":"fluency","show_drop_zone_counts":true})", O::Fluency, D::PK, PlayerInputType::Equation,
       true},
      {R"({"learning_objective":"Counting","show_drop_zone_counts":false})", O::Counting, D::PK,
       PlayerInputType::SingleNumber, false},
      {R"({"learning_objective":4,"difficulty":"1"})", O::TenFrame, D::PS, PlayerInputType::SingleNumber, true},
      {R"({"learning_objective":0,"difficulty":9})", O::Counting, D::PK, PlayerInputType::SingleNumber, true},
      {R"({"learning_objective":"composedecompose","difficulty":"Pk"})", O::ComposeDecompose, D::PK,
       PlayerInputType::SingleNumber, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.levelData ? c.levelData : "(no level block)");
    // A nullptr row leaves the level_data key out altogether, which is a different case from the
    // "null" row, where the key is present with a null value.
    std::string json = c.levelData ? std::string(R"({"level_data":)") + c.levelData + "}" : "{}";
    auto level = Parse(json);
    ASSERT_TRUE(level);
    EXPECT_EQ(level->learningObjectiveType, c.objective);
    EXPECT_EQ(level->playerDifficultyLevel, c.difficulty);
    EXPECT_EQ(level->playerInputInterfaceType, c.input);
    EXPECT_EQ(level->enableDropZoneCounts, c.counts);
    EXPECT_EQ(level->numberOfRounds, 0);
    EXPECT_TRUE(level->rounds.empty());
    EXPECT_EQ(level->levelName, "");
    EXPECT_EQ(level->vfxAllRoundsCompleted, "");
  }
  // A level without rounds passes validation (0 declared, 0 present).
  EXPECT_EQ(log.Count(LogType::Warning, "Level validation failed"), 0);
}

TEST_F(CidReaderTest, RoundValuesTable) {
  struct Case {
    const char* round;
    std::function<void(const RoundData&)> check;
  };
  // The first row fixes the defaults for an empty round, and the later rows change a few keys and
  // look only at the fields those keys affect. An ASSERT inside a check function leaves only that
  // function, so the loop goes on to the next row.
  const Case cases[] = {
      {"{}",
       [](const RoundData& r) {
         EXPECT_EQ(r.roundIndex, 0);
         EXPECT_TRUE(r.manipulatives.empty());
         EXPECT_EQ(r.objectSpawnType, ObjectSpawnType::AppearRandom);
         EXPECT_EQ(r.dropZoneLayoutType, DropZoneLayoutType::Single);
         EXPECT_EQ(r.customDropZoneCount, 1);
         EXPECT_EQ(r.targetCount, 0);
         EXPECT_FALSE(r.countAcrossAllDropZones);
         EXPECT_EQ(r.equationString, "4 + ? = 10");
         EXPECT_FALSE(r.anyPrefabIsValid);  // false when absent, unlike the record default
         EXPECT_FALSE(r.forcedEvenDistribution);
         EXPECT_FALSE(r.showEmptyDots);
         EXPECT_EQ(r.basicOperationMode, BasicOperationMode::AutoFromDelta);
         EXPECT_EQ(r.targetDelta, 0);
         EXPECT_EQ(r.tenFrameTarget, 0);
         EXPECT_EQ(r.initialCountForObjectsInDropZone, 0);
         EXPECT_FALSE(r.startWithObjectsInDropZone);
         EXPECT_EQ(r.objectiveDescription, "");
       }},
      {R"({"drop_zone_layout":"custom","custom_drop_zone_count":0})",
       [](const RoundData& r) {
         EXPECT_EQ(r.dropZoneLayoutType, DropZoneLayoutType::Custom);
         // A custom count below 1 is raised to 1, so a custom layout still has a zone.
         EXPECT_EQ(r.customDropZoneCount, 1);
       }},
      {R"({"drop_zone_layout":"Custom","custom_drop_zone_count":4})",
       [](const RoundData& r) { EXPECT_EQ(r.customDropZoneCount, 4); }},
      {R"({"drop_zone_layout":"Double","custom_drop_zone_count":5})",
       [](const RoundData& r) {
         EXPECT_EQ(r.dropZoneLayoutType, DropZoneLayoutType::Double);
         // The custom count is taken only when the layout is Custom. Here the layout is Double, so
         // the 5 is ignored and the field keeps its default of 1.
         EXPECT_EQ(r.customDropZoneCount, 1);
       }},
      {R"({"drop_zone_layout":"TRIPLE","basic_operation_mode":"Add"})",
       [](const RoundData& r) {
         // The zone count comes from the layout, so TRIPLE gives 3 without any count in the
         // document.
         EXPECT_EQ(r.GetDropZoneCount(), 3);
         EXPECT_EQ(r.basicOperationMode, BasicOperationMode::Add);
       }},
      {R"({"drop_zone_layout":3,"basic_operation_mode":"7"})",
       [](const RoundData& r) {
         EXPECT_EQ(r.dropZoneLayoutType, DropZoneLayoutType::TenFrame);
         // Numeric text is read as a number first; 7 names no operation mode, so the default
         // remains.
         EXPECT_EQ(r.basicOperationMode, BasicOperationMode::AutoFromDelta);
       }},
      {R"({"drop_zone_layout":"Hexagon"})",
       [](const RoundData& r) { EXPECT_EQ(r.dropZoneLayoutType, DropZoneLayoutType::Single); }},
      {R"({"ten_frame_target":15,"initial_count_for_objects_in_drop_zone":-2,"target_count":-4})",
       [](const RoundData& r) {
         // The ten-frame target is limited to at most 10, so 15 becomes 10, while 1 and 0 in the
         // next rows stay as they are. The two counts below have a lower bound of 0, which turns
         // -2 and -4 into 0.
         EXPECT_EQ(r.tenFrameTarget, 10);
         EXPECT_EQ(r.initialCountForObjectsInDropZone, 0);
         EXPECT_EQ(r.targetCount, 0);
       }},
      {R"({"ten_frame_target":1,"initial_count_for_objects_in_drop_zone":3,"target_count":7})",
       [](const RoundData& r) {
         EXPECT_EQ(r.tenFrameTarget, 1);
         EXPECT_EQ(r.initialCountForObjectsInDropZone, 3);
         EXPECT_EQ(r.targetCount, 7);
       }},
      {R"({"ten_frame_target":0,"target_delta":-3,"basic_operation_mode":"subtract"})",
       [](const RoundData& r) {
         EXPECT_EQ(r.tenFrameTarget, 0);
         // Unlike the counts, the delta is signed, and a negative value is kept.
         EXPECT_EQ(r.targetDelta, -3);
         EXPECT_EQ(r.basicOperationMode, BasicOperationMode::Subtract);
       }},
      {R"({"count_across_zones":false,"forced_even_distribution":true,"any_prefab_is_valid":true,"show_empty_dots":true})",
       [](const RoundData& r) {
         EXPECT_FALSE(r.countAcrossAllDropZones);
         EXPECT_TRUE(r.forcedEvenDistribution);
         EXPECT_TRUE(r.anyPrefabIsValid);
         EXPECT_TRUE(r.showEmptyDots);
       }},
      {R"({"count_across_zones":true})", [](const RoundData& r) { EXPECT_TRUE(r.countAcrossAllDropZones); }},
      {R"({"equation_string":""})", [](const RoundData& r) { EXPECT_EQ(r.equationString, "4 + ? = 10"); }},
      {R"({"equation_string":"3 + ? = 5"})", [](const RoundData& r) { EXPECT_EQ(r.equationString, "3 + ? = 5"); }},
      {R"({"target_items":[{"key":"","prefab_key":"Apple","count":0},{"key":"pear","count":-3},null,
                           {"key":"plum","prefab_key":"PlumModel","count":4}]})",
       [](const RoundData& r) {
         ASSERT_EQ(r.manipulatives.size(), 3u);  // the null entry gives nothing
         // An empty key takes its name from prefab_key. Counts below 1 are raised to 1, so both 0
         // and -3 give 1.
         EXPECT_EQ(r.manipulatives[0].manipulativeName, "Apple");
         EXPECT_EQ(r.manipulatives[0].count, 1);
         EXPECT_EQ(r.manipulatives[1].manipulativeName, "pear");
         EXPECT_EQ(r.manipulatives[1].count, 1);
         // The dropped null closes the gap, so index 2 here is the fourth entry of the JSON array.
         EXPECT_EQ(r.manipulatives[2].manipulativeName, "plum");
         EXPECT_EQ(r.manipulatives[2].count, 4);
         EXPECT_TRUE(r.manipulatives[2].useRandomSpawn);
         EXPECT_FALSE(r.manipulatives[2].prefab);  // no content published
       }},
      {R"({"drop_zone_layout":"double","drop_zone_configs":[
            {"valid_manipulative_names":["a"],"prefilled_manipulatives":[{"key":"a","count":2},null],"zone_name":"L",
             "is_enabled":false},
            null,
            {"prefilled_manipulatives":[{"key":"","count":3}]}]})",
       [](const RoundData& r) {
         // Null zone entries are dropped like null items, so the third entry of the array becomes
         // index 1. Null rounds behave differently and keep their slot.
         ASSERT_EQ(r.dropZoneConfigs.size(), 2u);
         const auto& first = *r.dropZoneConfigs[0];
         EXPECT_TRUE(first.isEnabled);  // a false is skipped by the reader settings
         EXPECT_EQ(first.zoneName, "L");
         EXPECT_EQ(first.validManipulativeNames, std::vector<std::string>{"a"});
         ASSERT_EQ(first.prefilledManipulatives.size(), 1u);
         EXPECT_EQ(first.prefilledManipulatives[0].count, 2);
         const auto& second = *r.dropZoneConfigs[1];
         EXPECT_TRUE(second.validManipulativeNames.empty());
         EXPECT_EQ(second.prefilledManipulatives[0].manipulativeName, "");  // kept as it stands
         // The document has no key for this flag or for the total below; both come from the
         // prefilled items of the zones. The first zone gives 2, its null entry gives nothing and
         // the second zone gives 3, which makes 5.
         EXPECT_TRUE(r.startWithObjectsInDropZone);
         EXPECT_EQ(r.startObjectsCount, 5);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.round);
    auto round = ParseRound(c.round);
    // A failed ASSERT here ends the whole test, so the rows after it are not run; without it, a
    // null round would be dereferenced on the next line.
    ASSERT_TRUE(round);
    c.check(*round);
  }
}

// A null in the rounds array becomes a round filled with default values instead of being dropped.
// The array of three therefore gives three rounds, and the real one in the middle keeps index 1,
// which matters because texts are looked up by round index.
TEST_F(CidReaderTest, NullRoundsStillCountAndKeepTheirIndex) {
  auto level = Parse(R"({"rounds":[null,{"round_target_text":"Count!","text_correct":"Yes"},null]})");
  ASSERT_TRUE(level);
  ASSERT_EQ(level->rounds.size(), 3u);
  EXPECT_EQ(level->numberOfRounds, 3);
  const auto& hole = *level->rounds[0];
  EXPECT_EQ(hole.tenFrameTarget, 0);
  EXPECT_EQ(hole.equationString, "4 + ? = 10");
  EXPECT_EQ(hole.objectiveDescription, "");
  EXPECT_EQ(level->rounds[1]->roundIndex, 1);
  EXPECT_EQ(level->rounds[1]->objectiveDescription, "Count!");
  EXPECT_EQ(level->rounds[1]->correctAnswerText(), "Yes");
  EXPECT_EQ(level->rounds[2]->roundIndex, 2);
  // A null round has no text of its own and the table is empty, so the built-in text is returned.
  EXPECT_EQ(level->rounds[2]->correctAnswerText(), "CORRECT!");
}

// An equation without a question mark is not replaced by the default, as an empty one would be. It
// costs one error line, and the level is still returned.
TEST_F(CidReaderTest, EquationWithoutBlankIsKeptAndReported) {
  auto round = ParseRound(R"({"equation_string":"3 + 4 = 7"})");
  ASSERT_TRUE(round);
  EXPECT_EQ(round->equationString, "3 + 4 = 7");
  EXPECT_EQ(log.Count(LogType::Error, "CidConfigLoader: Invalid equation_string '3 + 4 = 7' - equation strings must "
                                      "contain at least one '?' for user input"),
            1);
}

// Texts are resolved in steps: the round's own text first, then the level's table under a key that
// ends in the round index, then a built-in default. The rows cover null entries, an empty key, a
// missing value, a repeated key and a key that differs only in letter case.
TEST_F(CidReaderTest, TextTableFromLevelAndRounds) {
  auto level = Parse(R"({"level_data":{"localized_texts":[
        {"key":"text_correct_0","value":"From the table"},
        {"key":"text_game_complete","value":"All done"},
        null,
        {"key":"","value":"no key"},
        {"key":"text_try_again_0"},
        {"key":"text_try_again_0","value":"Later entry wins"},
        {"key":"Text_Not_Right_0","value":"keys are case-sensitive"}]},
      "rounds":[{"text_correct":"Round wins","round_target_text":"Put 3 apples","text_answer_is":"It is {0}"},
                {"text_correct":""}]})");
  ASSERT_TRUE(level);
  const auto& r0 = *level->rounds[0];
  // The table also has text_correct_0, but the round's own text takes precedence over it.
  EXPECT_EQ(r0.correctAnswerText(), "Round wins");
  EXPECT_EQ(r0.incorrectAnswerTextTryAgain(), "Later entry wins");
  // The table's key starts with a capital T, so it does not match, and the built-in sentence is
  // used.
  EXPECT_EQ(r0.incorrectAnswerTextNotRight(), "That's not quite right. Try again!");
  EXPECT_EQ(r0.incorrectAnswerTextAnswer(), "It is {0}");
  EXPECT_EQ(r0.objectiveDescription, "Put 3 apples");
  EXPECT_EQ(LocalizedText::Get("text_game_complete", "Great Job!"), "All done");
  // The entry with an empty key cannot be reached; asking for an empty key returns the caller's
  // default.
  EXPECT_EQ(LocalizedText::Get("", "dflt"), "dflt");
  EXPECT_EQ(LocalizedText::Get("text_round_1", "dflt"), "dflt");
  // An empty text in the round counts as absent. The table's text_correct_0 belongs to the first
  // round and is not used for this one, so the built-in default appears.
  EXPECT_EQ(level->rounds[1]->correctAnswerText(), "CORRECT!");

  // The next level replaces the whole table.
  ASSERT_TRUE(Parse("{}"));
  EXPECT_EQ(LocalizedText::Count(), 0u);
}

// A document that cannot be read gives a null level, one error line and no ready callback, so a
// caller has to check the returned pointer and cannot wait for the callback alone.
TEST_F(CidReaderTest, UnreadableDocumentsGiveNoLevel) {
  struct Case {
    std::string json;
    // Text expected in the error line, or nullptr for a row that must produce a level.
    const char* error;
  };
  // Opens 5000 objects and 5000 arrays inside each other and closes none of them. The loader must
  // answer with its ordinary parse error at this depth and not exhaust the call stack.
  std::string deep;
  for (int i = 0; i < 5000; ++i) deep += "{\"rounds\":[";
  // The integer rows cover text, a fraction, null, 99999999999, which is beyond the int maximum of
  // 2147483647, and 1e400, which is beyond the range of a double. None of them is rounded or
  // clamped; clamping applies only to values that were readable as an int.
  const Case cases[] = {
      {"", "CidConfigLoader: Received empty CID JSON"},
      {"null", "CidConfigLoader: CID root parsed to null"},
      {R"({"activity_info":null})", nullptr},  // a bare definition with no keys: a level
      {"not json at all", "CidConfigLoader: Failed to parse CID JSON: "},
      {R"({"rounds":[{"target_count":"5"}]})", "CidConfigLoader: Failed to parse CID JSON: "},
      {R"({"rounds":[{"target_count":2.5}]})", "CidConfigLoader: Failed to parse CID JSON: "},
      {R"({"rounds":[{"target_items":[{"count":99999999999}]}]})", "CidConfigLoader: Failed to parse CID JSON: "},
      {R"({"rounds":[{"target_count":1e400}]})", "CidConfigLoader: Failed to parse CID JSON: "},
      {R"({"rounds":[{"target_count":null}]})", "CidConfigLoader: Failed to parse CID JSON: "},
      {R"({"rounds":{"a":1}})", "CidConfigLoader: Failed to parse CID JSON: "},
      {R"({"level_theme_key":{"a":1}})", "CidConfigLoader: Failed to parse CID JSON: "},
      {R"({"activity_info":{"rounds":[{"equation_string":["x"]}]}})", "CidConfigLoader: Failed to parse CID JSON: "},
      {R"({"activity_info":7})", "CidConfigLoader: Failed to parse CID JSON: "},
      {"[1]", "CidConfigLoader: Failed to parse CID JSON: "},
      {"\"\\ud800 broken\"", "CidConfigLoader: Failed to parse CID JSON: "},
      {deep, "CidConfigLoader: Failed to parse CID JSON: "},
  };
  for (const auto& c : cases) {
    // The nested document is about 55,000 characters long, so the trace shows only the beginning
    // of the text.
    SCOPED_TRACE(c.json.substr(0, 60));
    // Without this, lines from earlier rows would be counted too, and the expected count of 1
    // would fail.
    log.Clear();
    auto level = Parse(c.json, true);
    if (!c.error) {
      EXPECT_TRUE(level);
      continue;
    }
    EXPECT_FALSE(level);
    EXPECT_EQ(readyCalls, 0);
    // The last log line is printed on failure; the test for an empty list is needed because back()
    // on an empty vector is undefined.
    EXPECT_EQ(log.Count(LogType::Error, c.error), 1) << (log.lines.empty() ? "" : log.lines.back().text);
  }
  // The failure message names the bad value's place.
  log.Clear();
  // Indexes in the path start at 0, so the bad value in the second round is reported under
  // rounds[1].
  Parse(R"({"rounds":[{},{"target_count":"5"}]})");
  EXPECT_TRUE(log.Contains("Path 'rounds[1].target_count'"));
}

// A value its key's type cannot take makes the document unreadable, for the level reader and
// for the store's parse alike; null in an enumeration or an optional key leaves the default.
TEST_F(CidReaderTest, ValuesOfTheWrongKindMakeTheDocumentUnreadable) {
  struct Case {
    std::string json;
    const char* path;  // the bad value's place named in the failure, or nullptr for a readable document
  };
  // Both helpers wrap the inside of an object, without its braces. For example, level given
  // "difficulty":null produces {"level_data":{"difficulty":null}}.
  const auto level = [](const std::string& body) { return R"({"level_data":{)" + body + "}}"; };
  const auto round = [](const std::string& body) { return R"({"rounds":[{)" + body + "}]}"; };
  std::vector<Case> cases;
  // Seven bad values are tried on four enumeration keys, which gives 28 rows. Whole numbers and
  // text are missing from the list because they are readable for an enumeration, even when they
  // name no known value.
  for (const char* bad : {"{}", "[]", R"({"name":"K"})", R"(["K"])", "true", "false", "1.5"}) {
    cases.push_back({level(std::string(R"("learning_objective":)") + bad), "level_data.learning_objective"});
    cases.push_back({level(std::string(R"("difficulty":)") + bad), "level_data.difficulty"});
    cases.push_back({round(std::string(R"("drop_zone_layout":)") + bad), "rounds[0].drop_zone_layout"});
    cases.push_back({round(std::string(R"("basic_operation_mode":)") + bad), "rounds[0].basic_operation_mode"});
  }
  // Whether null is readable depends on the key and not just on its type: target_count and
  // any_prefab_is_valid refuse it, while target_delta, ten_frame_target and
  // forced_even_distribution accept it and keep their defaults. A path has to name the innermost
  // bad value, including the list index.
  const Case others[] = {
      // Enumerations: null and unknown names or numbers are readable.
      {level(R"("learning_objective":null,"difficulty":null)"), nullptr},
      {round(R"("drop_zone_layout":null,"basic_operation_mode":"Multiply")"), nullptr},
      {round(R"("drop_zone_layout":7)"), nullptr},
      // Integers: text, fractions, booleans, containers, and null in a plain one.
      {round(R"("target_count":"3")"), "rounds[0].target_count"},
      {round(R"("target_count":true)"), "rounds[0].target_count"},
      {round(R"("target_count":{})"), "rounds[0].target_count"},
      {round(R"("target_count":null)"), "rounds[0].target_count"},
      {round(R"("ten_frame_target":[])"), "rounds[0].ten_frame_target"},
      {round(R"("target_delta":"x")"), "rounds[0].target_delta"},
      {round(R"("target_items":[{"count":{}}])"), "rounds[0].target_items[0].count"},
      {round(R"("custom_drop_zone_count":null,"target_delta":null,"ten_frame_target":null)"), nullptr},
      // Booleans: null in a plain one, numbers, text, containers.
      {round(R"("any_prefab_is_valid":null)"), "rounds[0].any_prefab_is_valid"},
      {round(R"("show_empty_dots":1)"), "rounds[0].show_empty_dots"},
      {round(R"("count_across_zones":"true")"), "rounds[0].count_across_zones"},
      {level(R"("show_drop_zone_counts":{})"), "level_data.show_drop_zone_counts"},
      {round(R"("count_across_zones":null,"forced_even_distribution":null)"), nullptr},
      // Texts: containers fail; numbers and booleans read as their JSON text.
      {round(R"("text_correct":{})"), "rounds[0].text_correct"},
      {round(R"("pre_intro_vo_clip_audio_path":["a"])"), "rounds[0].pre_intro_vo_clip_audio_path"},
      {R"({"bgm_audio_path":{}})", "bgm_audio_path"},
      {R"({"base_cdn_path":[],"activity_info":{}})", "base_cdn_path"},
      {round(R"("equation_string":5,"text_round":true)"), nullptr},
      // Lists and records: the other container, or a scalar, fails.
      {level(R"("counting_vo_clips":"a")"), "level_data.counting_vo_clips"},
      {level(R"("counting_vo_clips":["a",{}])"), "level_data.counting_vo_clips[1]"},
      {round(R"("drop_zone_configs":[{"valid_manipulative_names":[[]]}])"),
       "rounds[0].drop_zone_configs[0].valid_manipulative_names[0]"},
      {R"({"level_data":"K"})", "level_data"},
      {R"({"rounds":[5]})", "rounds[0]"},
  };
  cases.insert(cases.end(), std::begin(others), std::end(others));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    log.Clear();
    // The same text goes through both entry points. This one reports by status and message, the
    // next one by a null level and a log line, and the two must agree on which documents are
    // readable.
    auto parsed = ActivityPayloadStore::ParseCidJsonString(c.json);
    auto read = Parse(c.json);
    if (!c.path) {
      EXPECT_EQ(parsed.Status(), ActivityBridge::CidPayloadParseStatus::Success) << parsed.ErrorMessage();
      EXPECT_TRUE(read);
      continue;
    }
    // The closing quote is part of the searched text, so a longer path that merely begins with the
    // expected one does not match: 'rounds[0]' is not found in 'rounds[0].target_count'.
    const std::string place = std::string("Path '") + c.path + "'";
    EXPECT_EQ(parsed.Status(), ActivityBridge::CidPayloadParseStatus::DeserializationError);
    EXPECT_NE(parsed.ErrorMessage().find(place), std::string::npos) << parsed.ErrorMessage();
    EXPECT_FALSE(read);
    // The log was cleared before both parses, so a count of exactly 1 also shows that the store's
    // parse did not write this line itself.
    EXPECT_EQ(log.Count(LogType::Error, "CidConfigLoader: Failed to parse CID JSON: "), 1);
    EXPECT_TRUE(log.Contains(place));
  }
}

// Far above any level: the text is refused as an unreadable document before it is read.
TEST_F(CidReaderTest, AStartDocumentPastTheSizeBoundIsRefusedUnread) {
  // Spaces would read as a text with nothing in it; refused, they never get that far.
  const std::string huge(CidWrapper::kMaxDocumentBytes + 1, ' ');
  // The message is built from the constant, so a changed limit needs no edit here.
  const std::string expected = "The start document is " + std::to_string(huge.size()) +
                               " bytes long; a start document may be at most " +
                               std::to_string(CidWrapper::kMaxDocumentBytes) + " bytes.";
  auto parsed = ActivityPayloadStore::ParseCidJsonString(huge);
  EXPECT_EQ(parsed.Status(), ActivityBridge::CidPayloadParseStatus::DeserializationError);
  EXPECT_EQ(parsed.ErrorMessage(), expected);

  EXPECT_FALSE(Parse(huge, true));
  EXPECT_EQ(readyCalls, 0);
  EXPECT_EQ(log.Count(LogType::Error, "CidConfigLoader: Failed to parse CID JSON: " + expected), 1);

  // Through the store, the commit reports it the way it reports any unreadable document.
  log.Clear();
  // Set only leaves the text pending; the error is logged when the next ParseCidJson call makes
  // the store parse it. The loader then turns to its own argument, which is empty here, so there
  // is no level.
  ActivityPayloadStore::Set(huge);
  EXPECT_FALSE(Parse("", true));
  EXPECT_EQ(log.Count(LogType::Error, "ActivityPayloadStore: Failed to parse pending CID JSON: " + expected), 1);
}

// Single counts may be as large as an int allows, so their sums can exceed it. The totals have to
// stop at INT_MAX and not wrap round to a negative number.
TEST_F(CidReaderTest, HugeCountsAreClampedNotOverflowed) {
  auto round = ParseRound(R"({"target_items":[{"key":"a","count":2000000000},{"key":"b","count":2000000000}],
      "drop_zone_layout":"Double",
      "drop_zone_configs":[{"prefilled_manipulatives":[{"key":"a","count":2147483647}]},
                           {"prefilled_manipulatives":[{"key":"b","count":2147483647}]}]})");
  ASSERT_TRUE(round);
  // Two items of 2000000000 add up to 4000000000, above the int maximum of 2147483647.
  EXPECT_EQ(round->GetTotalManipulativeCount(), INT_MAX);
  // The sum over the zones is limited in the same way: either zone already holds INT_MAX, and
  // adding the other must not overflow.
  EXPECT_EQ(round->startObjectsCount, INT_MAX);
  EXPECT_TRUE(round->startWithObjectsInDropZone);
}

TEST_F(CidReaderTest, StartDocumentWrapperAndBaseAddress) {
  struct Case {
    const char* json;
    bool downloads;         // clips by download (http base) rather than as content keys
    const char* firstPath;  // the music's path as requested
  };
  const Case cases[] = {
      {R"({"bgm_audio_path":"music/bgm.ogg"})", false, "music/bgm.ogg"},
      {R"({"base_cdn_path":"https://cdn.test/lvl//","activity_info":{"bgm_audio_path":"/music/bgm.ogg"}})", true,
       "https://cdn.test/lvl/music/bgm.ogg"},
      {R"({"base_cdn_path":"ftp://cdn.test","activity_info":{"bgm_audio_path":"music/bgm.ogg"}})", false,
       "music/bgm.ogg"},
      {R"({"base_cdn_path":"https://cdn.test","activity_info":{"bgm_audio_path":"https://other.test/a.ogg"}})", true,
       "https://other.test/a.ogg"},
      // No "activity_info": the whole text is the definition, and its base address is ignored.
      {R"({"base_cdn_path":"https://cdn.test","bgm_audio_path":"music/bgm.ogg"})", false, "music/bgm.ogg"},
      {R"({"Base_Cdn_Path":"http://cdn.test/","ACTIVITY_INFO":{"Bgm_Audio_Path":"x.ogg"}})", true,
       "http://cdn.test/x.ogg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    // Empties the request lists, so the check for exactly one request concerns this row alone.
    audio = FakeAudio{};
    CidConfigLoader::SetAudioSources(audio.Sources());
    ASSERT_TRUE(Parse(c.json));
    const auto& used = c.downloads ? audio.downloads : audio.contentLoads;
    // The other list must stay empty, which shows that a clip is requested through one route and
    // not through both.
    const auto& unused = c.downloads ? audio.contentLoads : audio.downloads;
    ASSERT_EQ(used.size(), 1u);
    EXPECT_EQ(used[0].path, c.firstPath);
    EXPECT_TRUE(unused.empty());
  }
}

TEST_F(CidReaderTest, ClipLoadsStartInOrderAndFillTheirFieldsWhenTheyArrive) {
  auto level = Parse(R"({"base_cdn_path":"https://cdn.test","activity_info":{
      "bgm_audio_path":"bgm","level_data":{"all_rounds_complete_vo_audio_path":"all",
        "counting_vo_clips":["zero","one",""]},
      "rounds":[{"pre_intro_vo_clip_audio_path":"pre","intro_vo_clip_audio_path":"intro",
        "inactivity_nudge_vo_clip_audio_path":"nudge","correct_vo_clip_audio_path":"correct",
        "incorrect_vo_try_again_audio_path":"again","incorrect_vo_not_right_audio_path":"notright",
        "incorrect_vo_answer_audio_path":"answer","equation_already_created_vo_audio_path":"made",
        "round_complete_vo_audio_path":"done","counting_phase_vo":"count","solve_equation_vo":"solve",
        "tap_correct_vo":"tap"}]}})");
  ASSERT_TRUE(level);
  // The level's own clips come first, then the counting clips, then the round's clips in a fixed
  // order. The assertions below pick clips by their position in this list, from 0 for bgm to 15
  // for tap, so a change of order affects them as well.
  std::vector<std::string> expected;
  for (const char* p : {"bgm", "all", "zero", "one", "pre", "intro", "nudge", "correct", "again", "notright", "answer",
                        "made", "done", "count", "solve", "tap"})
    expected.push_back(std::string("https://cdn.test/") + p);
  EXPECT_EQ(FakeAudio::Paths(audio.downloads), expected);
  ASSERT_EQ(level->countingVoClips.size(), 3u);  // the array replaces the 11 default slots

  // Clips arrive after the level was built (and may not arrive at all).
  std::vector<AudioClipPtr> clips;
  for (auto& request : audio.downloads) {
    // The request for the answer voice is completed with nullptr, which plays the part of a failed
    // download and must leave its field null.
    clips.push_back(request.path.ends_with("answer") ? nullptr : FakeClip());
    // The level has already been handed out when this callback writes to it, so code that uses a
    // level has to expect clip fields that are still null.
    request.done(clips.back());
  }
  const auto& round = *level->rounds[0];
  // The index into clips equals the position of the request, since both lists were filled in the
  // same order.
  EXPECT_EQ(level->bgmGameplay, clips[0]);
  EXPECT_EQ(level->allRoundsCompletedVo, clips[1]);
  EXPECT_EQ(level->countingVoClips[0], clips[2]);
  EXPECT_EQ(level->countingVoClips[1], clips[3]);
  EXPECT_EQ(level->countingVoClips[2], nullptr);  // an empty path starts no load
  EXPECT_EQ(round.preIntroVoClip, clips[4]);
  EXPECT_EQ(round.incorrectAnswerVoNotRight, clips[9]);
  EXPECT_EQ(round.incorrectAnswerVoAnswer, nullptr);
  EXPECT_EQ(round.tapCorrectVo, clips[15]);
  // The round sets counting_phase_vo, but the level has a field of its own for this, which a
  // round's key does not fill.
  EXPECT_EQ(level->countingPhaseTutorialVo, nullptr);

  // A late clip keeps its record alive until it lands.
  audio = FakeAudio{};
  CidConfigLoader::SetAudioSources(audio.Sources());
  // The returned pointer is dropped at the end of this statement, so the pending callback is then
  // the only owner of the level.
  std::weak_ptr<LevelData> weak = Parse(R"({"bgm_audio_path":"late"})");
  EXPECT_FALSE(weak.expired());
  ASSERT_EQ(audio.contentLoads.size(), 1u);
  audio.contentLoads[0].done(FakeClip());
  // Calling done does not destroy the callback stored in the request. Clearing the list releases
  // it, and with it the last owner of the level.
  audio.contentLoads.clear();
  EXPECT_TRUE(weak.expired());
}

TEST_F(CidReaderTest, KeysAreOnlyHandedToTheContentLookup) {
  // Without an http base every path is a content key, passed on exactly as written and never
  // fetched or opened by the reader itself.
  auto level = Parse(R"({"bgm_audio_path":"../../etc/passwd","rounds":[{"intro_vo_clip_audio_path":"/abs/x.wav"}]})");
  ASSERT_TRUE(level);
  EXPECT_EQ(FakeAudio::Paths(audio.contentLoads), (std::vector<std::string>{"../../etc/passwd", "/abs/x.wav"}));
  EXPECT_TRUE(audio.downloads.empty());
  for (auto& r : audio.contentLoads) r.done(nullptr);  // an unknown key fails its load
  EXPECT_EQ(level->bgmGameplay, nullptr);

  // With no sources installed nothing is loaded and nothing fails.
  CidConfigLoader::SetAudioSources({});
  level = Parse(R"({"base_cdn_path":"https://cdn.test","activity_info":{"bgm_audio_path":"a"}})", true);
  ASSERT_TRUE(level);
  // The base is http and the music would count as critical, but without a preload source there is
  // nothing to wait for, so the start is not held back.
  EXPECT_EQ(readyCalls, 1);
  EXPECT_EQ(level->bgmGameplay, nullptr);
}

TEST_F(CidReaderTest, FullAudioPathTable) {
  struct Case {
    const char* path;
    const char* base;
    const char* full;
  };
  const Case cases[] = {
      {"", "https://cdn.test", ""},
      {"a/b.ogg", "", "a/b.ogg"},
      {"/a/b.ogg", "", "/a/b.ogg"},
      {"http://x.test/a.ogg", "https://cdn.test", "http://x.test/a.ogg"},
      {"HTTP://x.test/a.ogg", "https://cdn.test", "https://cdn.test/HTTP://x.test/a.ogg"},
      {"/a.ogg", "https://cdn.test//", "https://cdn.test/a.ogg"},
      {"//a.ogg", "https://cdn.test", "https://cdn.test/a.ogg"},
      {"a.ogg", "https://cdn.test", "https://cdn.test/a.ogg"},
      {"a.ogg", "content", "content/a.ogg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " | " + c.base);
    EXPECT_EQ(CidConfigLoader::GetFullAudioPath(c.path, c.base), c.full);
  }
}

// The ready callback waits only when preloading is requested, the base is http and there are
// critical clips. Critical means the music and the first round's two introduction voices. The
// longer background list is requested as well, but the start does not depend on it.
TEST_F(CidReaderTest, CriticalAudioGatesTheStartOnlyWithAnHttpBase) {
  // No base address: ready before ParseCidJson returns, and no preloads.
  ASSERT_TRUE(Parse(R"({"bgm_audio_path":"bgm","rounds":[{"intro_vo_clip_audio_path":"i"}]})", true));
  EXPECT_EQ(readyCalls, 1);
  EXPECT_TRUE(audio.preloads.empty());

  // preloadAudio false: ready at once even with a base.
  ASSERT_TRUE(Parse(R"({"base_cdn_path":"https://c.test","activity_info":{"bgm_audio_path":"bgm"}})", false));
  // The counter was reset by Parse, so this 1 is a new call and not the one counted above.
  EXPECT_EQ(readyCalls, 1);
  EXPECT_TRUE(audio.preloads.empty());

  // An http base: the music and the first round's two voices, then the background list.
  log.Clear();
  auto level = Parse(R"({"base_cdn_path":"https://c.test/","activity_info":{"bgm_audio_path":"bgm",
      "level_data":{"all_rounds_complete_vo_audio_path":"all","tap_correct_vo":"ltap","counting_vo_clips":["n0"]},
      "rounds":[{"pre_intro_vo_clip_audio_path":"pre","intro_vo_clip_audio_path":"intro",
                 "correct_vo_clip_audio_path":"c","incorrect_vo_try_again_audio_path":"t",
                 "incorrect_vo_not_right_audio_path":"n"},null,{"intro_vo_clip_audio_path":"intro"}]}})",
                     true);
  ASSERT_TRUE(level);
  // The critical clips have been requested but not completed, so the level is returned while the
  // start is still held back.
  EXPECT_EQ(readyCalls, 0);
  // Index 0 is the critical list and index 1 the background list. Both are requested during the
  // parse, so the background list does not wait for the critical one to complete.
  ASSERT_EQ(audio.preloads.size(), 2u);
  EXPECT_EQ(audio.preloads[0],
            (std::vector<std::string>{"https://c.test/bgm", "https://c.test/pre", "https://c.test/intro"}));
  EXPECT_TRUE(log.Contains("CidConfigLoader: Waiting on 3 critical audio clip(s) before game start"));
  // Duplicates are kept; within a round "not right" comes before "try again".
  std::vector<std::string> background;
  // The null round adds nothing, and the third round repeats intro, which brings the list to 10
  // entries. The three critical clips appear here again as well.
  for (const char* p : {"bgm", "all", "ltap", "n0", "pre", "intro", "c", "n", "t", "intro"})
    background.push_back(std::string("https://c.test/") + p);
  EXPECT_EQ(audio.preloads[1], background);
  EXPECT_TRUE(log.Contains("CidConfigLoader: Background preloading 10 audio clips"));

  audio.preloadDone[0]();
  audio.preloadDone[0]();  // a second completion must not start the game twice
  EXPECT_EQ(readyCalls, 1);
  audio.preloadDone[1]();
  // The duration differs from run to run, so only its form is checked: something made of digits
  // and number signs, followed by ms. The exponent characters are allowed because a floating-point
  // value may be printed in scientific notation.
  const std::string prefix = "CidConfigLoader: Background audio preloading of 10 clips completed in ";
  ASSERT_TRUE(log.Contains(prefix));
  // Relies on the completion line being the last one logged; a line written after it would be cut
  // at the wrong place.
  std::string ms = log.lines.back().text.substr(prefix.size());
  ASSERT_TRUE(ms.ends_with("ms")) << ms;
  ms.resize(ms.size() - 2);
  EXPECT_FALSE(ms.empty());
  EXPECT_EQ(ms.find_first_not_of("0123456789.e-+"), std::string::npos) << ms;
}

TEST_F(CidReaderTest, CriticalListSkipsANullFirstRoundAndEmptyPaths) {
  auto level = Parse(R"({"base_cdn_path":"http://c.test","activity_info":{"bgm_audio_path":"bgm",
      "rounds":[null,{"intro_vo_clip_audio_path":"intro"}]}})",
                     true);
  ASSERT_TRUE(level);
  ASSERT_FALSE(audio.preloads.empty());
  // Only the first slot of the rounds array is considered for critical audio. It is null here, and
  // the loader does not move on to the next round, so that round's intro is not waited for.
  EXPECT_EQ(audio.preloads[0], std::vector<std::string>{"http://c.test/bgm"});

  // Nothing to wait for: ready at once, and no background list without a level block.
  audio = FakeAudio{};
  CidConfigLoader::SetAudioSources(audio.Sources());
  ASSERT_TRUE(Parse(R"({"base_cdn_path":"http://c.test","activity_info":{"rounds":[{}]}})", true));
  // Neither the level nor its first round names a clip, so the critical list is empty and the
  // callback fires even though the base is http and preloading was requested.
  EXPECT_EQ(readyCalls, 1);
  EXPECT_TRUE(audio.preloads.empty());
}

// Parses the same document before and after the content is published. Lookups take place during
// the parse and only once the registry is initialized. The local pointers own the templates; the
// content is given raw pointers, so a template is gone when its local pointer is reset.
TEST_F(CidReaderTest, PublishedContentFillsThemeTemplatesAndCheckmark) {
  auto apple = platform::SceneObject::CreateTemplate("Apple");
  auto plumModel = platform::SceneObject::CreateTemplate("PlumModel");
  // Registered under an empty name, so that the item with an empty prefab_key is tested against
  // content that really contains such a template.
  auto empty = platform::SceneObject::CreateTemplate("");
  auto check = platform::SceneObject::CreateTemplate("checkMark");
  const char* doc = R"({"level_theme_key":"MARKET","rounds":[{"target_items":[
      {"key":"apple"},
      {"key":"plum","prefab_key":"PlumModel"},
      {"key":"","prefab_key":"apple"},
      {"key":"pear","prefab_key":""},
      {"key":"apple","prefab_key":null}]}]})";

  // Before the registry has finished nothing is looked up.
  auto level = Parse(doc);
  ASSERT_TRUE(level);
  EXPECT_FALSE(level->worldThemeAsset);
  EXPECT_FALSE(level->rounds[0]->manipulatives[0].prefab);
  // A missing checkmark costs one error line, and the level is still returned.
  EXPECT_EQ(log.Count(LogType::Error, "CidConfigLoader: Checkmark prefab not pre-loaded by ContentRegistry"), 1);

  ContentRegistry::SetInitialized(true);
  ContentRegistry::SetCheckmarkPrefab(check.get());
  AddressableContent::Prefabs = std::make_shared<AddressableContent::PrefabContent>();
  AddressableContent::Prefabs->Register(apple.get());
  AddressableContent::Prefabs->Register(plumModel.get());
  AddressableContent::Prefabs->Register(empty.get());
  AddressableContent::Themes = std::make_shared<AddressableContent::ThemeContent>();
  AddressableContent::Themes->Register(std::make_shared<Engine::Themes::WorldThemeAsset>("market"));
  log.Clear();
  // A new parse is needed because the content is looked up while the document is read.
  level = Parse(doc);
  ASSERT_TRUE(level);
  ASSERT_TRUE(level->worldThemeAsset);
  // The document asks for MARKET and the theme is registered as market, so theme keys match in any
  // letter case.
  EXPECT_EQ(level->worldThemeAsset->Name(), "market");
  EXPECT_EQ(level->checkMarkPrefab.Get(), check.get());
  EXPECT_EQ(log.Count(LogType::Error, "Checkmark"), 0);
  // This reference points into the current level, so it must not be used after level is assigned
  // again further down.
  const auto& items = level->rounds[0]->manipulatives;
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(items[0].prefab.Get(), apple.get());  // "key" as content key, any case
  EXPECT_EQ(items[1].manipulativeName, "plum");
  EXPECT_EQ(items[1].prefab.Get(), plumModel.get());  // "prefab_key" as content key
  EXPECT_EQ(items[2].manipulativeName, "apple");
  EXPECT_EQ(items[2].prefab.Get(), apple.get());
  EXPECT_FALSE(items[3].prefab);  // an empty "prefab_key" is looked up as it stands
  // A null prefab_key counts as absent, so the lookup uses key. An empty one, as in the item
  // before, counts as given and finds nothing.
  EXPECT_EQ(items[4].prefab.Get(), apple.get());

  // Templates released by the content read as null in the record.
  apple.reset();
  // The record does not own its template: once the last owner is gone, the handle reads as null
  // and does not dangle.
  EXPECT_FALSE(items[0].prefab);

  // A theme key that names no loaded theme leaves the theme unset.
  level = Parse(R"({"level_theme_key":"tubes"})");
  ASSERT_TRUE(level);
  EXPECT_FALSE(level->worldThemeAsset);
}

// No content is published in this test, so the item has no prefab and the check fails. The message
// counts rounds from 1, unlike the paths in parse errors, which count from 0.
TEST_F(CidReaderTest, ValidationFailureIsAWarningAndTheLevelIsStillReturned) {
  auto level = Parse(R"({"rounds":[{"target_items":[{"key":"apple"}],"round_target_text":"Count"}]})");
  ASSERT_TRUE(level);
  EXPECT_EQ(log.Count(LogType::Warning, "CidConfigLoader: Level validation failed: Round 1: Manipulative has null prefab"),
            1);
}

TEST_F(CidReaderTest, UsesTheStoresParseWhenItHasALevel) {
  ActivityPayloadStore::Set(R"({"activity_info":{"rounds":[{},{}]}})");
  // The argument is not valid JSON, so getting a level with two rounds shows that it came from the
  // store and that the argument was never read.
  auto level = Parse("this text is not looked at");
  ASSERT_TRUE(level);
  EXPECT_EQ(level->rounds.size(), 2u);

  // An unreadable stored document: its own error, then the given text is read.
  ActivityPayloadStore::Set("broken");
  // The log is cleared after Set, yet the store's error is still found below, because the stored
  // text is parsed only when the loader asks for it.
  log.Clear();
  level = Parse(R"({"rounds":[{}]})");
  ASSERT_TRUE(level);
  // One round instead of two shows that the level comes from the argument and is not the one the
  // store supplied earlier.
  EXPECT_EQ(level->rounds.size(), 1u);
  EXPECT_EQ(log.Count(LogType::Error, "ActivityPayloadStore: Failed to parse pending CID JSON: "), 1);
}

}  // namespace
