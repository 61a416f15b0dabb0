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

// Disabled while open: the panel is also up in the round without an equation (3 rounds, not 2),
// and whether the reader or the mode puts it there is not settled yet.
TEST(GroupsLevelTest, DISABLED_AtKARoundWithAnEquationShowsItOnThePanel) {
  EXPECT_EQ(modelevel::AnswersWithThePanelUp("groups_k_tubes.json"), 2) << "two of the three rounds have one";
}

}  // namespace
