// Whole counting levels from start documents, played through the pointer by the scripted child
// in the main scene with the packed default content.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/engine/GameEngine.h"
#include "core/engine/RoundEvents.h"
#include "core/input/PlayerInputController.h"
#include "tests/support/HeadlessWorld.h"
#include "tests/support/ScriptedChild.h"

using Quorvel::Engine::GameEngine;
using Quorvel::Engine::RoundEvents;

namespace {

constexpr double kLevelBudgetSeconds = 240.0;  // game time; a three-round level takes far less

std::string ReadExample(const std::string& name) {
  std::ifstream in(std::string(QUORVEL_SOURCE_DIR) + "/examples/" + name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The round flow as the rest of the game hears it.
struct Journal {
  Journal() {
    subs += RoundEvents::OnRoundInit.Subscribe(
        [this](const auto& e) { events.push_back("RoundInit " + std::to_string(e.TotalRounds())); });
    subs += RoundEvents::OnRoundStart.Subscribe(
        [this](const auto& e) { events.push_back("RoundStart " + std::to_string(e.RoundIndex())); });
    subs += RoundEvents::OnRoundComplete.Subscribe([this](const auto& e) {
      events.push_back("RoundComplete " + std::to_string(e.RoundIndex()) + " " + Quorvel::Engine::ToText(e.Result()));
    });
    subs += RoundEvents::OnAllRoundsComplete.Subscribe(
        [this](const auto& e) { events.push_back("AllRoundsComplete " + std::to_string(e.TotalRounds())); });
    subs += RoundEvents::OnCorrectAnswer.Subscribe([this](const auto&) { ++correct; });
    subs += RoundEvents::OnIncorrectAnswer.Subscribe([this](const auto&) { ++incorrect; });
    subs += GameEngine::OnLevelCompletedSignal.Subscribe([this] { events.push_back("Completed"); });
  }
  std::vector<std::string> events;
  int correct = 0, incorrect = 0;
  platform::SubscriptionSet subs;
};

struct LevelCase {
  const char* file;
  bool asksTheNumber;
};

TEST(CountingLevelTest, EachDifficultyPlaysItsThreeRoundsToTheEnd) {
  const LevelCase cases[] = {{"counting_tt_tubes.json", false},
                             {"counting_ps_market.json", false},
                             {"counting_pk_factory.json", true},
                             {"counting_k_tubes.json", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    testsupport::HeadlessWorld fresh;
    std::string error;
    ASSERT_TRUE(fresh.Boot(error)) << error;
    Journal journal;
    testsupport::ScriptedChild child(fresh);
    ASSERT_TRUE(fresh.StartLevel(ReadExample(c.file), error)) << error;
    ASSERT_EQ(fresh.Level()->rounds.size(), 3u);
    ASSERT_TRUE(child.PlayLevel(kLevelBudgetSeconds, error)) << error;

    const std::vector<std::string> expected{"RoundInit 3",        "RoundStart 0",      "RoundComplete 0 Correct",
                                            "RoundStart 1",       "RoundComplete 1 Correct", "RoundStart 2",
                                            "RoundComplete 2 Correct", "AllRoundsComplete 3", "Completed"};
    EXPECT_EQ(journal.events, expected);
    int objects = 0;
    for (const auto& round : fresh.Level()->rounds) objects += round->targetCount;
    EXPECT_GE(child.Drags(), objects) << "every needed object dragged in";
    EXPECT_GE(child.Taps(), objects) << "every object counted";
    if (c.asksTheNumber) {
      std::vector<int> answers;
      for (const auto& round : fresh.Level()->rounds) answers.push_back(round->targetCount);
      EXPECT_EQ(child.PressedNumbers(), answers);
      EXPECT_EQ(journal.correct, 3);
    } else {
      EXPECT_TRUE(child.PressedNumbers().empty()) << "no number question below PK";
      EXPECT_EQ(journal.correct, 0);
    }
    EXPECT_EQ(journal.incorrect, 0);
  }
}

TEST(CountingLevelTest, WrongNumbersCountAsAttemptsUntilTheThirdEndsTheRound) {
  const std::string document = R"({"activity_info": {"level_theme_key": "market",
      "level_data": {"learning_objective": "Counting", "difficulty": "PK"},
      "rounds": [{"target_items": [{"key": "star", "count": 3}], "drop_zone_layout": "Single",
                  "target_count": 3, "any_prefab_is_valid": true}]}})";
  struct Case {
    std::vector<int> wrong;
    std::vector<int> pressed;
    const char* result;
    int incorrect, correct;
  };
  const Case cases[] = {{{5}, {5, 3}, "Correct", 1, 1},
                        {{1, 7}, {1, 7, 3}, "Correct", 2, 1},
                        {{2, 4, 6}, {2, 4, 6}, "Incorrect", 3, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.wrong.size()) + " wrong");
    testsupport::HeadlessWorld fresh;
    std::string error;
    ASSERT_TRUE(fresh.Boot(error)) << error;
    Journal journal;
    testsupport::ScriptedChild child(fresh);
    child.SetWrongAnswers(c.wrong);
    ASSERT_TRUE(fresh.StartLevel(document, error)) << error;
    ASSERT_TRUE(child.PlayLevel(kLevelBudgetSeconds, error)) << error;
    EXPECT_EQ(child.PressedNumbers(), c.pressed);
    EXPECT_EQ(journal.incorrect, c.incorrect);
    EXPECT_EQ(journal.correct, c.correct);
    ASSERT_NE(fresh.Input(), nullptr);
    EXPECT_EQ(fresh.Input()->NumAttempts(), static_cast<int>(c.pressed.size()));
    const std::vector<std::string> expected{"RoundInit 1", "RoundStart 0", std::string("RoundComplete 0 ") + c.result,
                                            "AllRoundsComplete 1", "Completed"};
    EXPECT_EQ(journal.events, expected);
  }
}

}  // namespace
