// Whole add/subtract levels from the examples, played through the pointer by the scripted child:
// below PK the round ends once the zone holds the target; from PK on the confirm button judges,
// three attempts with every object sent back between them.
#include <gtest/gtest.h>

#include "tests/core/engine/ModeLevelPlay.h"
#include "tests/support/HeadlessChild.h"

namespace {


const std::vector<std::string> kCorrect{"SfxUIAnswerCorrect", "AnswerCorrect"};
const std::vector<std::string> kTryAgain{"SfxUIAnswerIncorrect", "AnswerTryAgain"};
const std::vector<std::string> kNotRight{"SfxUIAnswerIncorrect", "AnswerNotRight"};
const std::vector<std::string> kAnswerIs{"SfxUIAnswerIncorrect", "AnswerIs"};  // no count aloud here

std::vector<std::string> Then(std::vector<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(AddSubtractLevelTest, EachDifficultyPlaysToItsEndWithTheRightInputAndFeedback) {
  struct Case {
    const char* file;
    int wrong;
    const char* result;                 // of every round
    std::vector<std::string> feedback;  // the answer voices of every round
    int correct, incorrect;             // answer events over the level
    int confirms;                       // confirm presses over the level
    bool confirmUp;
  };
  const Case cases[] = {
      // Below PK nothing is asked: wrong answers have nowhere to go and no feedback sounds.
      {"addsubtract_tt_market.json", 0, "Correct", {}, 3, 0, 0, false},
      {"addsubtract_tt_market.json", 3, "Correct", {}, 3, 0, 0, false},
      // From PK every judged answer raises its event twice: with and without the round.
      {"addsubtract_pk_tubes.json", 0, "Correct", kCorrect, 6, 0, 3, true},
      {"addsubtract_pk_tubes.json", 1, "Correct", Then({kTryAgain, kCorrect}), 6, 6, 6, true},
      {"addsubtract_pk_tubes.json", 3, "Incorrect", Then({kTryAgain, kNotRight, kAnswerIs}), 0, 18, 9, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " wrong " + std::to_string(c.wrong));
    modelevel::PlayedExample play;
    modelevel::PlayExample(play, c.file, c.wrong);
    if (HasFatalFailure()) return;
    auto& child = *play.child;
    auto& log = play.log;
    auto& journal = *play.journal;
    auto& watcher = *play.watcher;
    SCOPED_TRACE(journal.Dump());

    EXPECT_EQ(journal.Events(), modelevel::LevelEvents({c.result, c.result, c.result}));
    for (int r = 0; r < 3; ++r) EXPECT_EQ(journal.AnswerVoices(r), c.feedback) << "round " << r;
    EXPECT_EQ(journal.correct, c.correct);
    EXPECT_EQ(journal.incorrect, c.incorrect);
    EXPECT_EQ(child.ConfirmPresses(), c.confirms);
    EXPECT_EQ(watcher.confirmUp, c.confirmUp);
    EXPECT_EQ(journal.padShown, 0) << "no number pad in this mode";
    EXPECT_FALSE(watcher.panelUp) << "no equation panel either";
    EXPECT_TRUE(child.PressedNumbers().empty());
    EXPECT_EQ(modelevel::Complaints(log), std::vector<std::string>{});
  }
}

}  // namespace
