// The number pad and its tiles: presses through the real pointer path, the entry, the correct
// and wrong-answer sequences with their timings, grey-out, and callbacks that outlive the pad.
#include <vector>

#include "platform/anim/Tweens.h"
#include "platform/physics/Physics.h"
#include "tests/presentation/ui/AnswerInputFixture.h"

using namespace platform;
using namespace answertest;

namespace {

class NumberPadTest : public AnswerInputFixture {
 protected:
  // A shown pad on a Counting level, whose presses are collected.
  UI_NumberSelection& ShownPad(int count = 5) {
    auto& pad = BuildPad(nullptr, count);
    level = std::make_shared<Quorvel::Config::LevelData>();
    level->learningObjectiveType = Quorvel::Config::LearningObjectiveType::Counting;
    // One clip for each of the numbers 0 to 4, named after its number, so a test can tell which
    // one was spoken.
    for (int i = 0; i < 5; ++i) level->countingVoClips[i] = MakeClip("count_" + std::to_string(i));
    pad.Initialize(3, level, true, false);
    // Returns only after the entry is over, since presses before that are ignored.
    WaitUntilShown(pad);
    subs += pad.OnButtonClicked->Subscribe([this](int n) { pressed.push_back(n); });
    subs += pad.OnAllButtonsHidden->Subscribe([this] { ++hiddenEvents; });
    return pad;
  }

  // A clean start for each case of a table.
  void Fresh() {
    // Subscriptions go first, while the pads they belong to still exist. TearDown and SetUp then
    // replace the world, so no cooldown, attempt count or pending tween carries over from one row
    // to the next.
    subs.Clear();
    pressed.clear();
    hiddenEvents = 0;
    TearDown();
    SetUp();
  }

  std::shared_ptr<Quorvel::Config::LevelData> level;
  std::vector<int> pressed;
  int hiddenEvents = 0;
  // Holds the subscriptions beyond ShownPad, so the handlers stay connected while the test body
  // runs.
  SubscriptionSet subs;
};

TEST_F(NumberPadTest, APressRaisesTheNumberOfTheTileItHitsOnce) {
  struct Case {
    const char* name;
    int tile;            // -1: empty screen space
    bool blockerInFront; // another collider between camera and tile
    std::vector<int> expected;
  };
  const Case cases[] = {
      {"a tile", 3, false, {3}},
      {"empty space", -1, false, {}},
      {"a tile behind another collider", 1, true, {1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    auto& pad = ShownPad();
    // A point on the screen away from the tiles, used when the row names no tile.
    Vec2 at(100, 1000);
    if (c.tile >= 0) at = ScreenOf(Tile(pad, c.tile).Object());
    if (c.blockerInFront) {
      auto& blocker = world->CreateObject("Blocker");
      // Three units nearer the camera on the tile's own line of sight, so a pointer that stopped
      // at the first collider would miss the tile.
      blocker.GetTransform().SetPosition(Tile(pad, c.tile).Object().GetTransform().Position() + Vec3(0, 0, -3));
      blocker.AddComponent<BoxCollider>();
      Step();
    }
    // Clears what was spoken during the entry, leaving only the clip of this press.
    audio->vo.clear();
    PressAt(at);
    EXPECT_EQ(pressed, c.expected);
    // The pressed number is spoken from the level's own counting clips.
    if (!c.expected.empty()) {
      EXPECT_EQ(audio->vo, std::vector<std::string>{"count_" + std::to_string(c.tile)});
    } else {
      EXPECT_TRUE(audio->vo.empty());
    }
  }
}

// The gap runs from the start of one press to the start of the next. A press takes two frames, so
// these are taken off the wait. The 2.0 row sits on the limit and must be accepted, which makes
// the cooldown end at two seconds and not after.
TEST_F(NumberPadTest, PressesInsideTheTwoSecondCooldownAreIgnored) {
  struct Case {
    double gap;
    std::vector<int> expected;
  };
  const Case cases[] = {{1.5, {1}}, {2.0, {1, 2}}, {3.0, {1, 2}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.gap);
    Fresh();
    auto& pad = ShownPad();
    Press(Tile(pad, 1).Object());  // two frames
    Wait(c.gap - 2 * kFrame);
    Press(Tile(pad, 2).Object());
    EXPECT_EQ(pressed, c.expected);
  }
}

TEST_F(NumberPadTest, PressesDuringTheEntryOrAFeedbackLockDoNothingNotEvenAPunch) {
  auto& pad = BuildPad(nullptr);
  pad.Initialize(3, nullptr, true, false);
  subs += pad.OnButtonClicked->Subscribe([this](int n) { pressed.push_back(n); });
  // Far enough into the entry for it to be running, as the assertion below confirms.
  Wait(1.5);  // tiles are still scaling in
  ASSERT_TRUE(pad.IsAnimatingButtonsIn());
  Press(Tile(pad, 2).Object());
  // The simulated press must obey the same locks as the pointer.
  pad.SimulateButtonPress(2);
  EXPECT_TRUE(pressed.empty());
  EXPECT_FALSE(Tile(pad, 2).IsAnimating());

  WaitUntilShown(pad);
  pad.ShowIncorrectFeedback(std::string("Try again"));
  // Times are picked around the lock: 0.34375 s is inside it, and the 0.0625 s further down brings
  // the total to 0.40625 s, just past 0.4 s. The punch has to be over first, or IsAnimating could
  // not tell a new punch from the old one.
  Wait(0.34375);  // the red punch is over, the 0.4 s lock is not
  ASSERT_FALSE(Tile(pad, 2).IsAnimating());
  pad.SimulateButtonPress(2);
  EXPECT_TRUE(pressed.empty());
  Wait(0.0625);
  Press(Tile(pad, 2).Object());
  // Exactly one 2 also shows that the ignored presses were dropped and not queued for later.
  EXPECT_EQ(pressed, std::vector<int>{2});
}

// Both waking the pad and Initialize can start the entry. Four tiles must give four sounds, so a
// second entry would show up as extra ones.
TEST_F(NumberPadTest, TheEntryTiltsByObjectiveAndSoundsEachTileOnce) {
  using Quorvel::Config::LearningObjectiveType;
  struct Case {
    LearningObjectiveType objective;
    float angle;
  };
  const Case cases[] = {{LearningObjectiveType::Groups, 65},
                        {LearningObjectiveType::ComposeDecompose, 65},
                        {LearningObjectiveType::Counting, 35}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.objective));
    Fresh();
    auto& pad = BuildPad(nullptr, 4, false);
    auto lvl = std::make_shared<Quorvel::Config::LevelData>();
    lvl->learningObjectiveType = c.objective;
    // Activation and the entry request in the same frame: one entry.
    pad.Object().SetActive(true);
    pad.Initialize(3, lvl, true, false);
    // The pad is already at zero scale before a frame has run, so it can't flash up at full size.
    EXPECT_EQ(pad.Object().GetTransform().LocalScale(), Vec3(0));
    WaitUntilShown(pad);
    EXPECT_NEAR(pad.Object().GetTransform().EulerAnglesWorld().x, c.angle, 0.01f);
    EXPECT_EQ(pad.Object().GetTransform().LocalScale(), Vec3(1));
    EXPECT_EQ(audio->sfx, std::vector<std::string>(4, "SfxUINumberTile"));
  }
}

// Adds up its waits to follow one timeline of two seconds from the feedback call, checking each
// stage in the middle and not on its boundary.
TEST_F(NumberPadTest, TheCorrectSequenceShrinksTheOthersThenTheTileThenHidesThePad) {
  auto& pad = ShownPad();
  pad.ShowCorrectFeedback(2, "Well done");
  EXPECT_EQ(pad.headerText->Text(), "Well done");
  EXPECT_TRUE(pad.IsProcessingAnswer());
  Wait(0.75);
  EXPECT_EQ(Tile(pad, 0).Object().GetTransform().LocalScale(), Vec3(0));
  EXPECT_EQ(Tile(pad, 2).Object().GetTransform().LocalScale(), Vec3(1));  // waits 1.0 s
  Wait(0.5);  // 1.25 s: the correct tile shrinks
  // Only asks that the scale has left 1, as its exact value mid-tween depends on the easing.
  EXPECT_NE(Tile(pad, 2).Object().GetTransform().LocalScale().x, 1.0f);
  Wait(0.5);  // 1.75 s: the pad is shrinking, still there
  EXPECT_TRUE(pad.Object().ActiveSelf());
  EXPECT_EQ(hiddenEvents, 0);
  Wait(0.25);  // 2.0 s: gone
  EXPECT_FALSE(pad.Object().ActiveSelf());
  EXPECT_EQ(hiddenEvents, 1);
  // The answer lock is released together with the hide, so a pad used again can take presses.
  EXPECT_FALSE(pad.IsProcessingAnswer());
}

TEST_F(NumberPadTest, ACorrectAnswerThatKeepsThePadRaisesHiddenAtOnce) {
  auto& pad = BuildPad(nullptr);
  subs += pad.OnAllButtonsHidden->Subscribe([this] { ++hiddenEvents; });
  // The last argument keeps the pad on screen after a correct answer. The hidden event is still
  // raised, within the feedback call itself, so listeners waiting for it can go on.
  pad.Initialize(3, nullptr, true, true);
  WaitUntilShown(pad);
  pad.ShowCorrectFeedback(1, "Yes");
  EXPECT_EQ(hiddenEvents, 1);
  // Longer than the two seconds of the hiding sequence, so a shrink started by mistake would be
  // over by now and visible in the checks.
  Wait(3);
  EXPECT_TRUE(pad.Object().ActiveSelf());
  for (auto* tile : pad.GetNumberButtons()) EXPECT_EQ(tile->Object().GetTransform().LocalScale(), Vec3(1));
}

TEST_F(NumberPadTest, AWrongAnswerFlashesRedAndTheHeaderRevertsOnlyBelowTheLimit) {
  auto& pad = ShownPad();
  // The same material is read on all attempts, so the flash has to colour it in place and put the
  // original colour back.
  auto* material = Tile(pad, 0).targetRenderer->GetMaterial().get();
  for (int attempt = 1; attempt <= 3; ++attempt) {
    SCOPED_TRACE(attempt);
    pad.ShowIncorrectFeedback("Wrong " + std::to_string(attempt));
    Wait(0.15);  // the middle of the flash
    EXPECT_GT(material->GetColor().r, 0.9f);
    EXPECT_LT(material->GetColor().g, 0.6f);
    Wait(0.35);
    EXPECT_EQ(material->GetColor(), Tile(pad, 0).OriginalColor());
    // The waits add up to 4.75 s here and 5.25 s after the next one, on either side of the
    // header's revert. On the third attempt, the limit set by ShownPad, the wrong answer text
    // stays.
    Wait(4.25);  // 4.75 s: not yet
    EXPECT_EQ(pad.headerText->Text(), "Wrong " + std::to_string(attempt));
    Wait(0.5);
    EXPECT_EQ(pad.headerText->Text(), attempt < 3 ? "Pick a number" : "Wrong 3");
  }
  EXPECT_EQ(pad.NumAttempts(), 3);
}

// Works by position in the list of tiles. The pad has tiles 0 to 4, so 9 matches none, yet it is
// kept in the recorded set along with 3.
TEST_F(NumberPadTest, GreyOutTurnsTheTileByPositionOffUntilTheNextInitialize) {
  auto& pad = ShownPad();
  pad.greyoutNumberButton(3);
  pad.greyoutNumberButton(9);  // beyond the tiles: only recorded
  // Gives the colour time to reach grey.
  Wait(0.5);
  EXPECT_FALSE(Tile(pad, 3).GetComponent<Collider>()->Enabled());
  EXPECT_EQ(Tile(pad, 3).targetRenderer->GetMaterial()->GetColor(), (Color{0.5f, 0.5f, 0.5f, 1}));
  EXPECT_EQ(pad.GreyedOutButtons(), (std::set<int>{3, 9}));
  Wait(2);
  Press(Tile(pad, 3).Object());
  // With its collider off, the tile can't be hit by the pointer.
  EXPECT_TRUE(pressed.empty());

  // A wrong answer leaves greyed tiles grey: they do not flash.
  pad.ShowIncorrectFeedback(std::string("No"));
  EXPECT_FALSE(Tile(pad, 3).IsAnimating());
  EXPECT_TRUE(Tile(pad, 2).IsAnimating());

  // Initialize enables the collider, restores the colour and empties the set, even with the third
  // argument false.
  pad.Initialize(3, level, false, false);
  EXPECT_TRUE(Tile(pad, 3).GetComponent<Collider>()->Enabled());
  EXPECT_EQ(Tile(pad, 3).targetRenderer->GetMaterial()->GetColor(), Tile(pad, 3).OriginalColor());
  EXPECT_TRUE(pad.GreyedOutButtons().empty());
}

// Limits below 1 are raised to 1 and those above 3 lowered to 3, so 0 gives 1 and 7 gives 3. The
// same pad is used throughout, so each call must also replace the limit before it.
TEST_F(NumberPadTest, InitializeClampsTheAttemptLimitToOneToThree) {
  auto& pad = BuildPad(nullptr);
  const std::pair<int, int> cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 3}, {7, 3}};
  for (auto [given, expected] : cases) {
    pad.Initialize(given, nullptr, false, false);
    EXPECT_EQ(pad.MaxAttempts(), expected) << given;
  }
}

// Tweens and delayed calls of a pad that is gone are dropped: nothing runs against it.
TEST_F(NumberPadTest, PendingSequencesOfADestroyedPadAreDropped) {
  struct Case {
    const char* name;
    bool wholeObject;
    double after;
  };
  // The times pick two stages of the correct sequence: 0.5 s is before the delayed hide and 1.7 s
  // is while the pad itself shrinks. Destroying only the component leaves an object that a stray
  // tween could still hide.
  const Case cases[] = {{"component, before the delayed hide", false, 0.5},
                        {"component, while the pad shrinks", false, 1.7},
                        {"object, before the delayed hide", true, 0.5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    auto& pad = ShownPad();
    // Taken before the destroy, because the pad can't be asked for its object afterwards.
    Ref<SceneObject> padObject(&pad.Object());
    pad.ShowCorrectFeedback(2, "Yes");
    Wait(c.after);
    if (c.wholeObject)
      world->Destroy(&pad.Object());
    else
      world->Destroy(&pad);
    // Opened after the destroy, so lines the pad logged while alive don't count. The three seconds
    // that follow outlast the whole sequence.
    testsupport::LogCapture log;
    Wait(3);
    EXPECT_EQ(hiddenEvents, 0);
    EXPECT_FALSE(log.Contains("UI_NumberSelection"));
    if (!c.wholeObject) {
      EXPECT_TRUE(padObject->ActiveSelf());  // nobody hid it
    }
  }
}

// The first two attempts have fixed texts, and the third names the answer. There a level text is
// used if it can be formatted, so "Es ist {0}!" gives "Es ist 4!". An unclosed brace, or {1} when
// only one value is passed, falls back to the built-in sentence.
TEST_F(NumberPadTest, TheIncorrectTextFollowsTheAttemptsAndNeverBreaksOnALevelText) {
  auto& pad = BuildPad(nullptr);
  pad.Initialize(3, nullptr, false, false);
  struct Case {
    const char* levelText;  // "text_answer_is"; null: none
    int attempts;
    const char* expected;
  };
  const Case cases[] = {
      {nullptr, 1, "Wrong Answer! Try Again!"},
      {nullptr, 2, "That's not quite right. Try again!"},
      {nullptr, 3, "The answer is 4"},
      {"Es ist {0}!", 3, "Es ist 4!"},
      {"Broken {0", 3, "The answer is 4"},
      {"{1} apples", 3, "The answer is 4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    // Loaded anew for each row, and left empty where the row has no level text, so a text from the
    // row before can't linger in the shared table.
    std::vector<std::optional<Quorvel::CidTextEntry>> table;
    if (c.levelText) table.push_back(Quorvel::CidTextEntry{"text_answer_is", c.levelText});
    Quorvel::LocalizedText::InitializeFromCid(table);
    // Sets the count directly, which avoids playing the feedback of three wrong answers.
    pad.SetAttemptNumber(c.attempts);
    EXPECT_EQ(pad.GetIncorrectText(4), c.expected);
  }
}

}  // namespace
