/*
 * Drives the debug level list through a small hand-built scene, from the button to the filled rows
 * to the picked level. A test builds the list, opens it and waits for the fill, then reads the row
 * labels or clicks a row. A playable pick is left in a static pending slot that holds one level
 * and is emptied when consumed. That slot and the development flag outlive the world, so the
 * fixture resets both around the tests.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/config/LevelAsset.h"
#include "core/config/RoundData.h"
#include "core/GameComponents.h"
#include "platform/base/Development.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text2D.h"
#include "presentation/ui/debug/DebugLevelSelectItem.h"
#include "presentation/ui/debug/DebugLevelSelectUI.h"
#include "presentation/ui/debug/DebugLevelSelectionState.h"
#include "tests/support/LogCapture.h"
#include "tests/support/WorldFixture.h"

using platform::LogType;
using Quorvel::Config::LevelAsset;
using Quorvel::Config::LevelData;
using Quorvel::Engine::UI::DebugLevelSelectionState;
using Quorvel::Engine::UI::DebugLevelSelectItem;
using Quorvel::Engine::UI::DebugLevelSelectUI;

namespace {

// Builds a level asset for three situations: a negative count gives an asset with no level data,
// zero gives level data with an empty round list, and a positive count gives that many default
// rounds. The loop writes through asset->level, so it relies on a new LevelAsset already owning
// its level data.
std::shared_ptr<LevelAsset> Asset(std::string name, int rounds) {
  auto asset = std::make_shared<LevelAsset>();
  asset->name = std::move(name);
  if (rounds < 0) {
    asset->level = nullptr;
    return asset;
  }
  for (int i = 0; i < rounds; ++i) asset->level->rounds.push_back(std::make_shared<Quorvel::Config::RoundData>());
  return asset;
}

// The list as the main scene wires it: a button, a window holding the rows' parent, and a hidden
// row template with its label and button.
class LevelListTest : public testsupport::WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    Quorvel::RegisterGameComponents();
    // Consuming is the way to empty the pending slot, so the result is thrown away. Without this a
    // pick left by an earlier test could satisfy or spoil a check here.
    std::shared_ptr<const LevelAsset> stale;
    DebugLevelSelectionState::TryConsume(stale);
  }
  void TearDown() override {
    platform::Development::SetEnabled(false);
    std::shared_ptr<const LevelAsset> stale;
    DebugLevelSelectionState::TryConsume(stale);
    WorldFixture::TearDown();
  }

  DebugLevelSelectUI& MakeList(std::vector<std::shared_ptr<const LevelAsset>> listed) {
    auto& canvas = world->CreateObject("Canvas");
    // The canvas stays inactive until its references and levels are set, so the list finds them in
    // place when it goes live.
    canvas.SetActive(false);
    auto& list = canvas.AddComponent<DebugLevelSelectUI>();
    auto& button = world->CreateObject("Button", &canvas).AddComponent<platform::Button>();
    auto& window = world->CreateObject("Window", &canvas);
    auto& content = world->CreateObject("Content", &window);
    auto& row = world->CreateObject("Row", &window);
    // The template is switched off itself, since it would otherwise become visible with the window
    // it sits in.
    row.SetActive(false);
    auto& item = row.AddComponent<DebugLevelSelectItem>();
    item.selectButton = &row.AddComponent<platform::Button>();
    item.label = &world->CreateObject("Label", &row).AddComponent<platform::Text2D>();
    list.debugLevelSelectButton = &button;
    list.levelSelectWindow = &window;
    list.contentRoot = &content;
    list.debugLoSelectObject = &row;
    list.levelAssets = std::move(listed);
    canvas.SetActive(true);
    return list;
  }

  // The window opened by its button, and the frames the fill takes.
  void Open(DebugLevelSelectUI& list) {
    // A failed ASSERT leaves just this helper, not the calling test, so the caller's next lines
    // still run after a failure here.
    ASSERT_TRUE(list.debugLevelSelectButton->Click());
    ASSERT_TRUE(StepUntil([&] { return list.IsPopulated(); }, 10));
  }

  // Returns the labels in spawn order, so comparing them with a list checks the sorting as well as
  // the texts.
  static std::vector<std::string> Rows(const DebugLevelSelectUI& list) {
    std::vector<std::string> texts;
    for (const auto& row : list.SpawnedItems())
      texts.push_back(row->GetComponent<DebugLevelSelectItem>()->label->text);
    return texts;
  }

  // The index is the row's place after sorting, not its place in the list given to MakeList.
  static DebugLevelSelectItem& Row(const DebugLevelSelectUI& list, std::size_t i) {
    return *list.SpawnedItems().at(i)->GetComponent<DebugLevelSelectItem>();
  }
};

TEST_F(LevelListTest, ButtonShowsOnlyInDevelopmentRunsAndTheWindowStartsClosed) {
  for (bool development : {false, true}) {
    SCOPED_TRACE(development);
    // The flag is set before the list is built, and no frame runs before the checks, so the button
    // must already be shown or hidden by activation.
    platform::Development::SetEnabled(development);
    auto& list = MakeList({});
    EXPECT_EQ(list.debugLevelSelectButton->Object().ActiveSelf(), development);
    EXPECT_FALSE(list.levelSelectWindow->ActiveSelf());
    // The step after Destroy lets the removal finish before the next pass builds its own canvas.
    world->Destroy(&list.Object());
    Step();
  }
}

TEST_F(LevelListTest, RowsAreSortedOncePerNameWithTheirRoundCounts) {
  platform::Development::SetEnabled(true);
  // Six entries become four rows. The null is dropped, the second "market" gives way to the first
  // with its 4 rounds, and "bare" shows no count because it has no level data. "Apple" and "apple"
  // are different names that sort next to each other, lower case first, although a plain character
  // comparison would put "Apple" first.
  auto& list = MakeList({Asset("market", 4), nullptr, Asset("Apple", 2), Asset("market", 1), Asset("bare", -1),
                         Asset("apple", 3)});
  Open(list);
  const std::vector<std::string> expected{"apple (3)", "Apple (2)", "bare", "market (4)"};
  EXPECT_EQ(Rows(list), expected);
  EXPECT_TRUE(list.levelSelectWindow->ActiveSelf());
  EXPECT_FALSE(list.debugLoSelectObject->ActiveSelf()) << "the template stays hidden";

  // Closing and reopening shows the same rows; the list is not filled again.
  const platform::SceneObject* firstRow = list.SpawnedItems().front().Get();
  list.ToggleWindow();
  EXPECT_FALSE(list.levelSelectWindow->ActiveSelf());
  list.ToggleWindow();
  Step();
  EXPECT_EQ(Rows(list), expected);
  // Comparing addresses shows that the row object itself was kept; equal texts alone would also
  // pass if the rows had been rebuilt.
  EXPECT_EQ(list.SpawnedItems().front().Get(), firstRow);
}

TEST_F(LevelListTest, RowLabelPrefersOverrideThenDisplayNameThenAssetName) {
  auto& row = world->CreateObject("Row");
  auto& item = row.AddComponent<DebugLevelSelectItem>();
  item.label = &world->CreateObject("Label", &row).AddComponent<platform::Text2D>();
  auto named = Asset("asset_name", 1);
  named->level->levelName = "Authored Name";
  struct Case {
    std::shared_ptr<const LevelAsset> asset;
    std::optional<std::string> override;
    const char* expected;
  };
  // An empty override is treated like a missing one, so the second case falls through to the
  // level's name. The third has no level data to take a name from and ends at the asset name, and
  // a null asset still gets a readable label.
  const Case cases[] = {{named, std::string("Shown"), "Shown"},
                        {named, std::string(), "Authored Name"},
                        {Asset("no_level", -1), std::nullopt, "no_level"},
                        {nullptr, std::nullopt, "(null)"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    // The click callback is left empty because these rows are not clicked.
    item.Initialize(c.asset, {}, c.override);
    EXPECT_EQ(item.label->text, c.expected);
  }
}

TEST_F(LevelListTest, PicksWithoutRoundsAreRefusedAndNothingIsStored) {
  struct Case {
    int rounds;
    const char* warning;
  };
  // Empty level data and missing level data are both refused, but with different warnings, so the
  // text tells which one occurred.
  const Case cases[] = {{0, "DebugLevelSelectUI: LevelAsset 'pick' has 0 rounds; selection ignored."},
                        {-1, "DebugLevelSelectUI: LevelAsset 'pick' has no LevelData."}};
  platform::Development::SetEnabled(true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.warning);
    auto& list = MakeList({Asset("pick", c.rounds)});
    platform::Scene* scene = world->ActiveScene();
    Open(list);
    // Capturing starts after the list is open, so the count covers what the click logs.
    testsupport::LogCapture log;
    ASSERT_TRUE(Row(list, 0).selectButton->Click());
    // A few frames pass so that a scene change started by the click would have time to show.
    Steps(3);
    EXPECT_EQ(log.Count(LogType::Warning, c.warning), 1);
    std::shared_ptr<const LevelAsset> pending;
    EXPECT_FALSE(DebugLevelSelectionState::TryConsume(pending));
    EXPECT_EQ(world->ActiveScene(), scene);
    EXPECT_NE(list.Object().GetScene(), nullptr) << "the scene is kept";
    world->Destroy(&list.Object());
    Step();
  }
}

TEST_F(LevelListTest, APlayablePickIsLeftPendingAndALaterPickReplacesIt) {
  auto first = Asset("first", 2);
  auto second = Asset("second", 3);
  platform::Development::SetEnabled(true);
  auto& list = MakeList({first, second});
  Open(list);
  // Both picks happen before a frame runs. "first" sorts ahead of "second", so row 0 is the
  // earlier pick and row 1 the one that must win.
  Row(list, 0).OnClick();
  Row(list, 1).OnClick();
  std::shared_ptr<const LevelAsset> pending;
  ASSERT_TRUE(DebugLevelSelectionState::TryConsume(pending));
  // This compares pointers, so the pending level must be the same object that was listed, not a
  // copy with equal contents.
  EXPECT_EQ(pending, second);
  EXPECT_FALSE(DebugLevelSelectionState::TryConsume(pending)) << "taken once";
}

}  // namespace
