// Whole compose/decompose levels from their sample start documents, played through the pointer.
#include "tests/core/engine/ModeLevelPlay.h"

namespace {

using modelevel::RoundAsks;

TEST(ComposeDecomposeLevelTest, AtTTAndPKTheSplitsAloneEndTheRounds) {
  const std::vector<RoundAsks> rounds{{}, {}, {}};
  for (const char* file : {"compose_tt_market.json", "compose_pk_factory.json"})
    for (bool wrong : {false, true}) modelevel::PlaysToItsEnd(file, rounds, wrong);
}

TEST(ComposeDecomposeLevelTest, AtPSTheShareIsAsked) {
  const std::vector<RoundAsks> rounds{{{3}}, {{2}}, {{2}}};
  for (bool wrong : {false, true}) modelevel::PlaysToItsEnd("compose_ps_tubes.json", rounds, wrong);
}

TEST(ComposeDecomposeLevelTest, AtKTheZoneCountsAreAskedOneNumberPerZone) {
  // Splits the child has not made yet: 1+4, 2+3, then the even 3+3; an uneven split's answer is
  // not spoken in the reveal.
  const std::vector<RoundAsks> rounds{{{1, 4}, 0, false}, {{2, 3}, 0, false}, {{3, 3}, 0, true}};
  for (bool wrong : {false, true}) modelevel::PlaysToItsEnd("compose_k_market.json", rounds, wrong);
}

TEST(ComposeDecomposeLevelTest, AtKTheBlanksAreOnThePanel) {
  EXPECT_EQ(modelevel::AnswersWithThePanelUp("compose_k_market.json"), 3);
}

}  // namespace
