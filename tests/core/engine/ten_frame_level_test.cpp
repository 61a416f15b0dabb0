// Whole ten-frame levels from their sample start documents, played through the pointer.
#include "tests/core/engine/ModeLevelPlay.h"

namespace {

using modelevel::RoundAsks;

TEST(TenFrameLevelTest, AtTTFillingEachFrameEndsItsRoundWhateverTheWrongAnswers) {
  // Each entry is empty because these rounds ask for no number.
  const std::vector<RoundAsks> rounds{{}, {}, {}};
  for (bool wrong : {false, true}) modelevel::PlaysToItsEnd("tenframe_tt_tubes.json", rounds, wrong);
}

// The list holds each blank's number: 7 - 3 = 4, 10 - 5 = 5 and 6 - 2 = 4.
TEST(TenFrameLevelTest, AtPKTheMissingAddendIsAskedWithThreeAttempts) {
  // 3 + ? = 7, ? + 5 = 10, 2 + ? = 6
  const std::vector<RoundAsks> rounds{{{4}}, {{5}}, {{4}}};
  for (bool wrong : {false, true}) modelevel::PlaysToItsEnd("tenframe_pk_market.json", rounds, wrong);
}

TEST(TenFrameLevelTest, AtPKTheEquationIsOnThePanelWhileItIsAnswered) {
  // The expected 3 matches the three rounds listed above for the same document.
  EXPECT_EQ(modelevel::AnswersWithThePanelUp("tenframe_pk_market.json"), 3);
}

}  // namespace
