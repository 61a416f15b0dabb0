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

}  // namespace
