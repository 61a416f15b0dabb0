/*
 * Reads tutorial settings from JSON and looks up where the tutorial is placed for a theme. Text is
 * parsed into a data asset, and the record reader turns that into a config or returns null with a
 * reason in the error string. Themes are then resolved through the config's list of entries, with
 * a separate fallback built from its top-level positions. Both the shipped record and small texts
 * written in the tests take this path.
 */
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/config/WorldThemeAsset.h"
#include "core/content/DataRecordReader.h"
#include "platform/content/DataAsset.h"
#include "presentation/tutorial/TutorialConfig.h"
#include "tests/presentation/tutorial/TutorialFixture.h"

using platform::Vec3;
using Quorvel::Engine::Themes::WorldThemeAsset;
using Quorvel::Tutorial::TutorialConfig;
using Quorvel::Tutorial::TutorialEndCondition;

namespace {

using TutorialConfigTest = tutorialtest::TutorialFixture;

// Makes a new object on each call, never the one a config holds, so a theme can only be found by
// its name and not by its address.
std::shared_ptr<const WorldThemeAsset> Theme(const std::string& name) {
  return std::make_shared<const WorldThemeAsset>(name);
}

// The text must be valid JSON, because parse throws on broken syntax before the reader is reached.
// The class name is a parameter so that a case can pass off a record as one of another kind.
std::shared_ptr<TutorialConfig> Read(const std::string& text, std::string& error, const std::string& className = "TutorialConfig") {
  platform::DataAsset asset("TutorialConfig", className, nlohmann::json::parse(text));
  return Quorvel::Content::DataRecordReader<TutorialConfig>::Read(asset, error);
}

TEST_F(TutorialConfigTest, ShippedRecordReadsAndPlacesTheTutorialOverTheZones) {
  std::string error;
  // Reads the real asset from the source tree, so an edit to that record can fail this test.
  auto config = Read(ReadAsset("Config/TutorialConfig.json"), error);
  ASSERT_TRUE(config) << error;
  EXPECT_TRUE(config->enableTutorial);
  EXPECT_FALSE(config->debugMode);
  EXPECT_EQ(config->arrowEaseType, platform::Ease::InOutSine);
  EXPECT_EQ(config->backgroundScaleInEase, platform::Ease::OutBack);
  EXPECT_EQ(config->reverseDragHandDestination, Vec3(0, 0, 2.7f));
  // Each of these themes needs an entry of its own in the record, as the lookup does not turn to
  // the fallback by itself.
  for (const char* theme : {"tubes", "market", "factory"}) {
    SCOPED_TRACE(theme);
    auto data = config->GetThemePositionData(Theme(theme));
    ASSERT_TRUE(data);
    // The main scene's zones: one at (0, 0, 2.5), two at x = -2.6 and 2.6.
    EXPECT_EQ(data->singleZonePosition, Vec3(0, 0, 2.5f));
    EXPECT_EQ(data->twoZoneLeftPosition, Vec3(-2.6f, 0, 2.5f));
    EXPECT_EQ(data->twoZoneRightPosition, Vec3(2.6f, 0, 2.5f));
    ASSERT_TRUE(data->twoZoneLeftBackgroundMaterial);
    // An alpha below 1 keeps the background translucent.
    EXPECT_LT(data->twoZoneLeftBackgroundMaterial->GetColor().a, 1.0f);
  }
}

// Each text breaks one rule, and the error must name the field at fault. For a list it also names
// the index, as in [0] for the first theme entry.
TEST_F(TutorialConfigTest, RecordsThatCannotBeReadAreRefusedWithAReason) {
  struct Case {
    const char* name;
    std::string text;
    std::string className;
    // Only a part of the message, so its wording around the field name may change freely.
    std::string errorPart;
  } cases[] = {
      {"unknown key", R"({"enableTutorials": true})", "TutorialConfig", "unknown field 'enableTutorials'"},
      {"wrong kind", R"({"inactivityTimeout": "five"})", "TutorialConfig", "inactivityTimeout: expected a number"},
      {"unknown ease", R"({"dragMoveEase": "Wobbly"})", "TutorialConfig", "dragMoveEase: unknown ease"},
      {"unknown end condition", R"({"countingPhaseEndCondition": "Never"})", "TutorialConfig", "countingPhaseEndCondition"},
      {"bad theme entry", R"({"themePositions": [{"themeAsset": 3}]})", "TutorialConfig", "themePositions: [0] themeAsset"},
      {"another record", R"({})", "GameTuningConfig", "not a TutorialConfig"},
      {"not an object", R"([1, 2])", "TutorialConfig", "expected an object"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    EXPECT_FALSE(Read(c.text, error, c.className));
    EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
  }
}

// Covers the lenient side of the reader: an end condition may be written in any case or as a
// number, where 1 gives OnCorrectDrop. The last checks on the reverse drag condition, the starting
// delay and the tap rotation concern keys the text leaves out.
TEST_F(TutorialConfigTest, ValuesAreTakenAsWrittenAndMissingOnesKeepTheirDefaults) {
  std::string error;
  auto config = Read(R"({"enableTutorial": false, "inactivityTimeout": 0, "dragGuidanceEndCondition": "onanydrop",
                         "countingPhaseEndCondition": 1, "arrowEaseType": "OutBounce", "punchVibrato": 4})",
                     error);
  ASSERT_TRUE(config) << error;
  EXPECT_FALSE(config->enableTutorial);
  // Zero is a written value like any other and is not mistaken for a missing one.
  EXPECT_EQ(config->inactivityTimeout, 0.0f);
  EXPECT_EQ(config->dragGuidanceEndCondition, TutorialEndCondition::OnAnyDrop);
  EXPECT_EQ(config->countingPhaseEndCondition, TutorialEndCondition::OnCorrectDrop);
  EXPECT_EQ(config->reverseDragGuidanceEndCondition, TutorialEndCondition::OnUserTouch);
  EXPECT_EQ(config->arrowEaseType, platform::Ease::OutBounce);
  EXPECT_EQ(config->punchVibrato, 4);
  EXPECT_EQ(config->startingTutorialDelay, 2.0f);
  EXPECT_EQ(config->tapRotation, Vec3(40, 0, 0));
}

TEST_F(TutorialConfigTest, ThemeEntryIsTheFirstForThatThemeElseTheFallbackIsACopy) {
  std::string error;
  // The first entry names no theme and must match nothing, not even a null theme. The next two
  // differ only in case, so both fit "market" and the earlier one wins with x = 1, not 2.
  auto config = Read(R"({
      "themePositions": [{"singleZonePosition": [9, 9, 9]},
                         {"themeAsset": "Market", "singleZonePosition": [1, 0, 0]},
                         {"themeAsset": "market", "singleZonePosition": [2, 0, 0]}],
      "singleZonePosition": [5, 0, 0], "twoZoneRightRotation": [0, 90, 0],
      "twoZoneLeftBackgroundMaterial": {"name": "Left", "color": [1, 0, 0, 0.5]}})",
                     error);
  ASSERT_TRUE(config) << error;
  struct Case {
    const char* name;
    std::shared_ptr<const WorldThemeAsset> theme;
    bool found;
    float x;
  } cases[] = {{"same name in another case", Theme("market"), true, 1},
               {"no entry for the theme", Theme("tubes"), false, 0},
               {"no theme", nullptr, false, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto data = config->GetThemePositionData(c.theme);
    // No match gives an empty result rather than the fallback, so the caller has to ask for that
    // itself.
    ASSERT_EQ(data.has_value(), c.found);
    if (c.found) {
      EXPECT_EQ(data->singleZonePosition.x, c.x);
    }
  }
  // Built from the top-level fields, so x is 5 here and not the 9 of the entry without a theme.
  // Its theme stays empty, since it stands for none in particular.
  auto fallback = config->GetFallbackPositionData();
  EXPECT_FALSE(fallback.themeAsset);
  EXPECT_EQ(fallback.singleZonePosition, Vec3(5, 0, 0));
  EXPECT_EQ(fallback.twoZoneRightRotation, Vec3(0, 90, 0));
  ASSERT_TRUE(fallback.twoZoneLeftBackgroundMaterial);
  EXPECT_EQ(fallback.twoZoneLeftBackgroundMaterial->Name(), "Left");
}

}  // namespace
