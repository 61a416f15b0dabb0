/*
 * Checks the records that describe a level and its texts: the round and level validators, the
 * lookup tables and fallbacks, the tuning record's shared accessor and the component that hands a
 * level out. Most tests build a record directly, change a field and compare the result or the
 * exact message, often from a table whose rows are named through SCOPED_TRACE. Two pieces of state
 * outlive a test body: the localized text table, which the tests that fill it empty again, and the
 * tuning record held by ContentRegistry, which TuningConfigTest clears in TearDown.
 */
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>
#include <string>

#include "core/GameComponents.h"
#include "core/config/GameTextData.h"
#include "core/config/GameTuningConfig.h"
#include "core/config/LevelData.h"
#include "core/config/LevelLoader.h"
#include "core/config/LocalizedText.h"
#include "core/config/RoundData.h"
#include "core/content/ContentRegistry.h"
#include "platform/scene/ComponentRegistry.h"
#include "tests/support/LogCapture.h"
#include "tests/support/WorldFixture.h"

namespace {

using namespace Quorvel;
using namespace Quorvel::Config;

// InitializeFromCid takes optional entries, so each pair is wrapped, and this helper passes
// present ones only. The tests count on a call replacing the earlier table: an empty list is how
// they go back to the built-in texts.
void SetTexts(std::initializer_list<std::pair<const char*, const char*>> texts) {
  std::vector<std::optional<CidTextEntry>> entries;
  for (auto& [k, v] : texts) entries.push_back(CidTextEntry{k, v});
  LocalizedText::InitializeFromCid(entries);
}

// A round that passes every check; each case breaks one thing.
struct RoundFixture {
  // The fixture owns both templates, and the rounds from Valid() get handles made from the raw
  // pointers. Keep the fixture alive as long as a round built from it is being checked.
  std::unique_ptr<platform::SceneObject> apple = platform::SceneObject::CreateTemplate("Apple");
  std::unique_ptr<platform::SceneObject> pear = platform::SceneObject::CreateTemplate("Pear");
  // Builds a new record on each call, so a case can change its round without touching the next
  // one. The layout and zone configs stay at their defaults.
  RoundData Valid() const {
    RoundData r;
    // The item names are lower case while the template objects are "Apple" and "Pear". Zone
    // configs are matched against the item names, which the case with 'Apple' below depends on.
    r.manipulatives = {SpawnItem{ObjectTemplate(apple.get()), 2, "apple"},
                       SpawnItem{ObjectTemplate(pear.get()), 1, "pear"}};
    r.objectiveDescription = "Put the fruit away";
    return r;
  }
};

// Each case starts from a valid round, so the expected message comes from its own change. Where a
// case breaks two rules, the message shows which check comes first.
TEST(RoundData, ValidationReportsTheFirstProblem) {
  RoundFixture f;
  struct Case {
    const char* name;
    std::function<void(RoundData&)> change;
    const char* message;  // "" when valid
  };
  const Case cases[] = {
      {"valid as built", [](RoundData&) {}, ""},
      {"no manipulatives", [](RoundData& r) { r.manipulatives.clear(); },
       "Round must have at least one manipulative defined"},
      {"second without template wins over third with count 0",
       [](RoundData& r) {
         // Item 1 loses its template and a new item 2 gets count 0, so two rules are broken at
         // once and the earlier item must be the one reported.
         r.manipulatives[1].prefab.Reset();
         // The new item borrows the template of item 0, which leaves the zero count as its one
         // fault.
         r.manipulatives.push_back(SpawnItem{r.manipulatives[0].prefab, 0, "plum"});
       },
       "Manipulative has null prefab"},
      {"count 0", [](RoundData& r) { r.manipulatives[0].count = 0; }, "Manipulative count must be positive"},
      {"Double with one config",
       [](RoundData& r) {
         // Double stands for two zones and the list holds one config, so the comparison of 1 with
         // 2 fails. An empty list skips this comparison, which is why the next case is valid.
         r.dropZoneLayoutType = DropZoneLayoutType::Double;
         r.dropZoneConfigs = {DropZoneConfig{}};
       },
       "Per-zone configuration requires exactly 2 drop zone configs, but 1 were specified"},
      {"Double without configs passes the per-zone check",
       [](RoundData& r) { r.dropZoneLayoutType = DropZoneLayoutType::Double; }, ""},
      {"Custom 0 without configs",
       [](RoundData& r) {
         // With no configs there is nothing to compare with the zone count, so the value 0 gets as
         // far as the rule that a custom count is positive.
         r.dropZoneLayoutType = DropZoneLayoutType::Custom;
         r.customDropZoneCount = 0;
       },
       "Custom drop zone layout requires positive customDropZoneCount"},
      {"Custom 0 with one config reports the count first",
       [](RoundData& r) {
         // One config against a zone count of 0 fails the per-zone comparison, which runs before
         // the rule for positive counts. The message therefore differs from the case above,
         // although the count is 0 in both.
         r.dropZoneLayoutType = DropZoneLayoutType::Custom;
         r.customDropZoneCount = 0;
         r.dropZoneConfigs = {DropZoneConfig{}};
       },
       "Per-zone configuration requires exactly 0 drop zone configs, but 1 were specified"},
      {"missing config",
       [](RoundData& r) {
         // Two entries satisfy the count for Double, so the check moves on to the entries
         // themselves and finds no value at index 1. Config indexes in messages start at 0, unlike
         // the round numbers in the LevelData messages.
         r.dropZoneLayoutType = DropZoneLayoutType::Double;
         r.dropZoneConfigs = {DropZoneConfig{}, std::nullopt};
       },
       "Drop zone config 1 is null"},
      {"empty name in a config",
       [](RoundData& r) { r.dropZoneConfigs = {DropZoneConfig{{"apple", ""}}}; },
       "Drop zone config 0 has empty manipulative name"},
      {"names compare exactly, disabled configs too",
       [](RoundData& r) { r.dropZoneConfigs = {DropZoneConfig{{"Apple"}, {}, "", false}}; },
       "Drop zone config 0 references manipulative name 'Apple' which doesn't exist in round manipulatives"},
      {"objective required", [](RoundData& r) { r.objectiveDescription.clear(); }, "Objective description is required"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RoundData r = f.Valid();
    c.change(r);
    // Starts with text in it, so the valid cases prove that IsValid empties the message instead of
    // leaving the old one.
    std::string message = "stale";
    // The expected verdict is derived from the message, so a case cannot state the two
    // inconsistently.
    EXPECT_EQ(r.IsValid(message), std::string(c.message).empty());
    EXPECT_EQ(message, c.message);
  }
}

TEST(LevelData, ValidationChecksTheDeclaredCountThenEachRound) {
  RoundFixture f;
  std::string message;
  // A fresh level declares 1 round while its list is empty, so it is invalid until rounds are
  // added.
  LevelData fresh;
  EXPECT_FALSE(fresh.IsValid(message));
  EXPECT_EQ(message, "Number of rounds (1) does not match rounds list count (0)");

  LevelData level;
  level.rounds = {std::make_shared<RoundData>(f.Valid()), std::make_shared<RoundData>(f.Valid())};
  // Round index 0 stays valid and index 1 is broken. The level counts from 1 in its message and
  // appends the text of the round's own check.
  level.rounds[1]->objectiveDescription.clear();
  level.numberOfRounds = 2;
  EXPECT_FALSE(level.IsValid(message));
  EXPECT_EQ(message, "Round 2: Objective description is required");

  level.rounds[1] = nullptr;  // an authored level with a hole must not crash the check
  EXPECT_FALSE(level.IsValid(message));
  // Searching backwards from position 0 can match only at the start, so this is a prefix test. The
  // wording after the prefix is left open.
  EXPECT_EQ(message.rfind("Round 2: ", 0), 0u);

  LevelData empty;
  // Zero declared and zero listed rounds agree and there is no round to check, so the level
  // passes. The message still held the text of the previous check and must be emptied.
  empty.numberOfRounds = 0;
  EXPECT_TRUE(empty.IsValid(message));
  EXPECT_EQ(message, "");
}

// A levelName that is set wins. Without one the name is the objective, an underscore and the
// difficulty, as in "Groups_K".
TEST(LevelData, DisplayNameFallsBackToObjectiveAndDifficulty) {
  LevelData level;
  level.learningObjectiveType = LearningObjectiveType::Groups;
  level.playerDifficultyLevel = PlayerDifficultyLevel::K;
  EXPECT_EQ(level.GetDisplayName(), "Groups_K");
  level.learningObjectiveType = static_cast<LearningObjectiveType>(0);
  EXPECT_EQ(level.GetDisplayName(), "0_K");  // a value without a name prints as its number
  level.levelName = "Meadow 3";
  EXPECT_EQ(level.GetDisplayName(), "Meadow 3");
}

TEST(LevelEnums, NamesForLogLines) {
  EXPECT_EQ(ToText(LearningObjectiveType::ComposeDecompose), "ComposeDecompose");
  EXPECT_EQ(ToText(PlayerDifficultyLevel::PS), "PS");
  EXPECT_EQ(ToText(DropZoneLayoutType::TenFrame), "TenFrame");
  EXPECT_EQ(ToText(ObjectSpawnType::PreLoaded), "PreLoaded");
  EXPECT_EQ(ToText(BasicOperationMode::Subtract), "Subtract");
  EXPECT_EQ(ToText(PlayerInputType::Confirm), "Confirm");
  EXPECT_EQ(ToText(static_cast<PlayerInputType>(-4)), "-4");
  // EnumName gives an empty text for a value without a name, where ToText above prints the number.
  EXPECT_EQ(EnumName(static_cast<DropZoneLayoutType>(5)), "");
}

// The loop casts the column index to a difficulty, so the columns have to follow the numeric order
// of the enum: 0 is TT, 1 is PS, 2 is PK and 3 is K.
TEST(LevelData, RecommendedInputAndZoneCountTables) {
  using O = LearningObjectiveType;
  using D = PlayerDifficultyLevel;
  using I = PlayerInputType;
  struct Row {
    O objective;
    I input[4];     // TT, PS, PK, K
    bool counts[4];  // TT, PS, PK, K
  };
  // At TT each named objective asks for Confirm. Above it, the first two rows ask for an equation
  // and the other named ones for a single number. The last row uses an objective without a name,
  // which gets SingleNumber at each difficulty and zone counts at TT alone.
  const Row rows[] = {
      {O::BasicAddSubtract, {I::Confirm, I::Equation, I::Equation, I::Equation}, {true, false, false, false}},
      {O::Fluency, {I::Confirm, I::Equation, I::Equation, I::Equation}, {true, false, false, false}},
      {O::Counting, {I::Confirm, I::SingleNumber, I::SingleNumber, I::SingleNumber}, {true, true, true, true}},
      {O::TenFrame, {I::Confirm, I::SingleNumber, I::SingleNumber, I::SingleNumber}, {true, true, true, true}},
      {O::ComposeDecompose, {I::Confirm, I::SingleNumber, I::SingleNumber, I::SingleNumber}, {true, true, true, false}},
      {O::Groups, {I::Confirm, I::SingleNumber, I::SingleNumber, I::SingleNumber}, {true, true, true, false}},
      {static_cast<O>(0), {I::SingleNumber, I::SingleNumber, I::SingleNumber, I::SingleNumber}, {true, false, false, false}},
  };
  for (const auto& row : rows) {
    for (int d = 0; d < 4; ++d) {
      SCOPED_TRACE(ToText(row.objective) + "/" + ToText(static_cast<D>(d)));
      EXPECT_EQ(LevelData::GetRecommendedInputType(row.objective, static_cast<D>(d)), row.input[d]);
      EXPECT_EQ(LevelData::ShouldEnableDropZoneCounts(row.objective, static_cast<D>(d)), row.counts[d]);
    }
  }
}

TEST(RoundData, ZoneLookups) {
  RoundData r;
  struct LayoutCase {
    DropZoneLayoutType layout;
    int custom;
    int zones;
  };
  // The custom count is 5 in each case, but the Custom layout alone returns it. The last case uses
  // a value outside the listed layouts, which falls back to one zone.
  for (auto c : {LayoutCase{DropZoneLayoutType::Single, 5, 1}, LayoutCase{DropZoneLayoutType::Double, 5, 2},
                 LayoutCase{DropZoneLayoutType::Triple, 5, 3}, LayoutCase{DropZoneLayoutType::TenFrame, 5, 10},
                 LayoutCase{DropZoneLayoutType::Custom, 5, 5}, LayoutCase{static_cast<DropZoneLayoutType>(9), 5, 1}}) {
    r.dropZoneLayoutType = c.layout;
    r.customDropZoneCount = c.custom;
    EXPECT_EQ(r.GetDropZoneCount(), c.zones);
  }

  EXPECT_FALSE(r.HasPerZoneManipulativesConfigured());
  // Zone 0 admits apple, zone 1 names apple but is disabled, zone 2 lists no names and zone 3 has
  // no entry. The loop above left a layout of one zone, so the lookups work from the list and not
  // from the zone count.
  r.dropZoneConfigs = {DropZoneConfig{{"apple"}}, DropZoneConfig{{"apple"}, {}, "", false}, DropZoneConfig{},
                       std::nullopt};
  EXPECT_TRUE(r.HasPerZoneManipulativesConfigured());
  EXPECT_NE(r.GetDropZoneConfig(0), nullptr);
  EXPECT_EQ(r.GetDropZoneConfig(3), nullptr);  // a missing entry
  // The list has four entries, so 4 is one past its end. Indexes outside the list read as null,
  // just like a missing entry.
  EXPECT_EQ(r.GetDropZoneConfig(4), nullptr);
  EXPECT_EQ(r.GetDropZoneConfig(-1), nullptr);
  EXPECT_NE(r.GetValidManipulativeNamesForZone(0), nullptr);
  EXPECT_EQ(r.GetValidManipulativeNamesForZone(1), nullptr);  // disabled

  struct ValidCase {
    const char* name;
    int zone;
    bool valid;
  };
  // Zone 0 is the one that restricts: "apple" passes, "Apple" and "pear" do not. Disabled, empty,
  // missing and out-of-range zones (1, 2, 3, 7 and -1) all let "pear" through.
  for (auto c : {ValidCase{"apple", 0, true}, ValidCase{"Apple", 0, false}, ValidCase{"pear", 0, false},
                 ValidCase{"pear", 1, true}, ValidCase{"pear", 2, true}, ValidCase{"pear", 3, true},
                 ValidCase{"pear", 7, true}, ValidCase{"pear", -1, true}}) {
    SCOPED_TRACE(std::string(c.name) + " in zone " + std::to_string(c.zone));
    EXPECT_EQ(r.IsManipulativeValidForZone(c.name, c.zone), c.valid);
  }
}

TEST(RoundData, TotalCountDoesNotOverflow) {
  RoundData r;
  // The items have no template, which shows that the total adds up counts without validating the
  // items.
  r.manipulatives = {SpawnItem{{}, 3}, SpawnItem{{}, 4}};
  EXPECT_EQ(r.GetTotalManipulativeCount(), 7);
  // Two counts of INT_MAX do not fit in an int, and signed overflow is undefined in C++. The total
  // has to stop at INT_MAX, and the 5 that follows must not move it from there.
  r.manipulatives = {SpawnItem{{}, INT_MAX}, SpawnItem{{}, INT_MAX}, SpawnItem{{}, 5}};
  EXPECT_EQ(r.GetTotalManipulativeCount(), INT_MAX);
}

TEST(RoundData, TextPropertiesPreferTheTableAndFallBackOnEmpty) {
  // The keys end in the round index. For round 2 the first entry is present but empty and gives
  // way to the built-in text, the second is used as it stands, and the third belongs to round 1.
  SetTexts({{"text_correct_2", ""}, {"text_try_again_2", "Once more!"}, {"text_answer_is_1", "Round one {0}"}});
  RoundData r;
  r.roundIndex = 2;
  EXPECT_EQ(r.correctAnswerText(), "CORRECT!");
  EXPECT_EQ(r.incorrectAnswerTextTryAgain(), "Once more!");
  EXPECT_EQ(r.incorrectAnswerTextNotRight(), "That's not quite right. Try again!");
  EXPECT_EQ(r.incorrectAnswerTextAnswer(), "The answer is {0}");  // the key of round 1 is not ours
  EXPECT_EQ(r.selectNumberPrompt(), "Select a number:");
  EXPECT_EQ(r.selectNumberEquationPrompt(), "Select the number that solves the equation.");
  EXPECT_EQ(r.countingPhaseTutorialText(), "Count the objects by tapping each one.");
  // The key is formed again on each call, so changing the index is enough to reach
  // text_answer_is_1. The {0} placeholder comes back unfilled.
  r.roundIndex = 1;
  EXPECT_EQ(r.incorrectAnswerTextAnswer(), "Round one {0}");
  // The table is shared, so it is emptied here to keep these texts out of tests that run later.
  SetTexts({});
}

TEST(RoundData, DefaultsOfANewRecord) {
  RoundData r;
  EXPECT_EQ(r.tenFrameTarget, 6);
  EXPECT_EQ(r.equationString, "4 + ? = 10");
  EXPECT_TRUE(r.anyPrefabIsValid);
  EXPECT_TRUE(r.showEmptyDots);
  EXPECT_EQ(r.customDropZoneCount, 1);
  EXPECT_EQ(r._roundCompleteText, "Round Complete!");
  LevelData l;
  EXPECT_EQ(l.countingVoClips.size(), 11u);
  // The default objective is the value 0, which has no name in the enum, so such a level shows up
  // as "0_" and its difficulty.
  EXPECT_EQ(l.learningObjectiveType, static_cast<LearningObjectiveType>(0));
  EXPECT_EQ(l.playerDifficultyLevel, PlayerDifficultyLevel::TT);
  EXPECT_TRUE(l.enableDropZoneCounts);
}

class TuningConfigTest : public ::testing::Test {
 protected:
  // Runs even when an ASSERT ended the test early. The tests register records they own themselves,
  // and those are gone once the test body has returned.
  void TearDown() override { Content::ContentRegistry::SetGameTuningConfig({}); }
};

TEST_F(TuningConfigTest, InstanceFollowsTheRecordTheRegistryHolds) {
  testsupport::LogCapture log;
  const char* error = "GameTuningConfig: Not pre-loaded by ContentRegistry";
  Content::ContentRegistry::SetGameTuningConfig({});
  EXPECT_EQ(GameTuningConfig::Instance(), nullptr);
  EXPECT_EQ(GameTuningConfig::Instance(), nullptr);
  EXPECT_EQ(log.Count(platform::LogType::Error, error), 2);  // every call that finds none

  auto first = std::make_unique<GameTuningConfig>();
  first->dragHeight = 2.0f;
  // The registry is given a raw pointer and the unique_ptr stays the owner, which lets the test
  // release the record behind the registry's back.
  Content::ContentRegistry::SetGameTuningConfig(first.get());
  ASSERT_EQ(GameTuningConfig::Instance(), first.get());
  EXPECT_EQ(GameTuningConfig::Instance()->dragHeight, 2.0f);

  // The content releases the record: the cache must not hand out freed memory.
  first.reset();
  // The registry was not told of the release. What it holds reads null on its own, and this call
  // logs the error for the third time.
  EXPECT_EQ(GameTuningConfig::Instance(), nullptr);
  EXPECT_EQ(log.Count(platform::LogType::Error, error), 3);

  // The record is constructed from a temporary that is gone after this line, so its handle must
  // belong to the new object and not to its source.
  auto second = std::make_unique<GameTuningConfig>(GameTuningConfig{});
  Content::ContentRegistry::SetGameTuningConfig(second.get());
  EXPECT_EQ(GameTuningConfig::Instance(), second.get());
  EXPECT_EQ(second->endGameOverlayDelay, 3.0f);
  EXPECT_EQ(second->heightTweenEase, platform::Ease::OutCubic);
  EXPECT_EQ(second->respawnEase, platform::Ease::InOutQuad);
  EXPECT_EQ(second->cameraZOffset, -10.5f);
  EXPECT_EQ(second->maxCountingAttempts, 3);

  // A copy is a record of its own: releasing the original leaves the copy's handle alive.
  GameTuningConfig copy = *second;
  Content::ContentRegistry::SetGameTuningConfig(&copy);
  second.reset();
  EXPECT_EQ(GameTuningConfig::Instance(), &copy);
}

class LevelLoaderTest : public testsupport::WorldFixture {
 protected:
  // The component names are registered on top of the base set-up. The test finds "LevelLoader" by
  // name in the component registry and needs this to have run.
  void SetUp() override {
    WorldFixture::SetUp();
    RegisterGameComponents();
  }
};

TEST_F(LevelLoaderTest, LoadNeedsAnAssetWithRounds) {
  testsupport::LogCapture log;
  EXPECT_NE(platform::ComponentRegistry::Instance().Find("LevelLoader"), nullptr);
  auto& loader = world->CreateObject("Loader").AddComponent<LevelLoader>();
  EXPECT_EQ(loader.Load(), nullptr);
  loader.levelAsset = std::make_shared<LevelAsset>();
  EXPECT_EQ(loader.Load(), nullptr);  // a fresh asset has no rounds
  // A missing asset and an asset without rounds give the same error, so the two calls above add up
  // to 2.
  EXPECT_EQ(log.Count(platform::LogType::Error, "LevelLoader: No LevelAsset assigned or LevelAsset is empty."), 2);
  loader.levelAsset->level->rounds.push_back(std::make_shared<RoundData>());
  // One default round is enough for Load, and it returns the asset's own level object instead of a
  // copy.
  EXPECT_EQ(loader.Load(), loader.levelAsset->level);
}

// The complete text comes from the table when text_game_complete is there, and from the record's
// own field otherwise.
TEST(GameTextData, CompleteTextAndValidation) {
  testsupport::LogCapture log;
  GameTextData data;
  SetTexts({});
  EXPECT_EQ(data.GameCompleteText(), "Great Job!");
  SetTexts({{"text_game_complete", "Well done!"}});
  EXPECT_EQ(data.GameCompleteText(), "Well done!");
  EXPECT_TRUE(data.ValidateTextData());
  // The table still holds "Well done!" at this point. Validation fails all the same, because it
  // looks at the record's own field and not at the table.
  data.gameCompleteText.clear();
  EXPECT_FALSE(data.ValidateTextData());
  EXPECT_EQ(log.Count(platform::LogType::Error, "GameTextData: Game Complete Text is empty!"), 1);
  SetTexts({});
}

}  // namespace
