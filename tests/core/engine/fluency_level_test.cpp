// Whole fluency levels from the examples, played through the pointer by the scripted child: the
// equation stands on the panel, the child drops a number block, a wrong one is thrown back and
// retried, and after the third wrong one the answer is revealed on the panel.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/core/engine/ModeLevelPlay.h"
#include "tests/support/HeadlessChild.h"

namespace {


TEST(FluencyLevelTest, EachLevelPlaysToItsEndOnTheEquationPanel) {
  struct Case {
    const char* file;
    int wrong;
    const char* result;
    int correct, incorrect;  // answer events over the level: once per judged drop
  };
  const Case cases[] = {
      {"fluency_ps_factory.json", 0, "Correct", 3, 0},
      {"fluency_k_tubes.json", 0, "Correct", 3, 0},
      {"fluency_k_tubes.json", 2, "Correct", 3, 6},
      {"fluency_ps_factory.json", 3, "Incorrect", 0, 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " wrong " + std::to_string(c.wrong));
    modelevel::PlayedExample play;
    modelevel::PlayExample(play, c.file, c.wrong);
    if (HasFatalFailure()) return;
    auto& game = play.game;
    auto& log = play.log;
    auto& journal = *play.journal;
    auto& watcher = *play.watcher;
    SCOPED_TRACE(journal.Dump());

    EXPECT_EQ(journal.Events(), modelevel::LevelEvents({c.result, c.result, c.result}));
    EXPECT_EQ(journal.correct, c.correct);
    EXPECT_EQ(journal.incorrect, c.incorrect);
    const auto& rounds = game.Level()->rounds;
    for (std::size_t r = 0; r < rounds.size(); ++r) {
      SCOPED_TRACE("round " + std::to_string(r));
      const std::string answer = "Number" + std::to_string(rounds[r]->targetCount);
      std::vector<std::string> expected;
      const std::vector<std::vector<std::string>> wrongs{{"SfxUIAnswerIncorrect", "AnswerTryAgain"},
                                                         {"SfxUIAnswerIncorrect", "AnswerNotRight"},
                                                         {"SfxUIAnswerIncorrect", "AnswerIs", answer}};
      for (int w = 0; w < std::min(c.wrong, 3); ++w) expected.insert(expected.end(), wrongs[w].begin(), wrongs[w].end());
      if (c.wrong < 3) {
        expected.push_back("SfxUIAnswerCorrect");
        expected.push_back("AnswerCorrect");
      }
      EXPECT_EQ(journal.AnswerVoices(static_cast<int>(r)), expected);
      // The panel showed the equation, and then its answer: written in by the child's drop or revealed.
      const std::string& equation = rounds[r]->equationString;
      EXPECT_TRUE(watcher.equations.count(equation)) << equation;
      std::string solved = equation;
      solved.replace(solved.find('?'), 1, std::to_string(rounds[r]->targetCount));
      EXPECT_TRUE(watcher.equations.count(solved)) << solved;
    }
    EXPECT_TRUE(watcher.panelUp);
    EXPECT_FALSE(watcher.panelButtonsUp) << "a fluency level answers by dropping, not on the panel's buttons";
    EXPECT_FALSE(watcher.confirmUp);
    EXPECT_EQ(journal.padShown, 0);
    ASSERT_NE(game.Input(), nullptr);
    EXPECT_FALSE(game.Input()->IsEquationPanelActive()) << "hidden at the end";
    // A picked-up number block asks the content for its number's voice, which the content does
    // not carry (the level does); that warning belongs to the pick-up, not to this mode.
    auto complaints = modelevel::Complaints(log);
    std::erase_if(complaints, [](const std::string& line) {
      return line.rfind("DraggableObject: No counting VO clip found for number ", 0) == 0;
    });
    EXPECT_EQ(complaints, std::vector<std::string>{});
  }
}

}  // namespace
