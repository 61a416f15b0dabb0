// Whole groups levels from their sample start documents, played through the pointer.
#include "tests/core/engine/ModeLevelPlay.h"

namespace {

using modelevel::RoundAsks;

TEST(GroupsLevelTest, BelowKTheTotalIsAskedAndCountedAloudAfterTheThirdWrongAnswer) {
  const std::vector<RoundAsks> rounds{{{5}, 5}, {{7}, 7}, {{6}, 6}};
  for (bool wrong : {false, true}) modelevel::PlaysToItsEnd("groups_ps_factory.json", rounds, wrong);
}

TEST(GroupsLevelTest, AtKTheTotalIsAskedWithoutCountingAloud) {
  const std::vector<RoundAsks> rounds{{{5}}, {{6}}, {{7}}};
  for (bool wrong : {false, true}) modelevel::PlaysToItsEnd("groups_k_tubes.json", rounds, wrong);
}

// A round without "equation_string" keeps the record's default equation, so every K round of the
// sample gives its own, and each is answered on the panel.
TEST(GroupsLevelTest, AtKARoundWithAnEquationShowsItOnThePanel) {
  EXPECT_EQ(modelevel::AnswersWithThePanelUp("groups_k_tubes.json"), 3);
}

}  // namespace
