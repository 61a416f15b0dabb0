// `quorvel playthrough` finishes every add/subtract and fluency example, played right and with
// three wrong answers first, and the host hears the level's completion only after its last round.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/autoplay/HostSession.h"
#include "tests/host/runtime/HostProcess.h"
#include "tests/support/TempFolder.h"

namespace {

using testsupport::HostProcess;

// A failed ASSERT_TRUE on the start ends the whole test, so later cases do not run, while the
// EXPECT checks let the loop go on to the next example.
TEST(ModePlaythrough, EveryExampleFinishesRightAndWithThreeWrongAnswers) {
  struct Case {
    const char* file;
    // Kept as text because it goes straight into the child's command line.
    const char* wrong;
    const char* lastRound;  // the progress line of the last round
  };
  const Case cases[] = {
      {"addsubtract_tt_market.json", "0", "Round 3 of 3: Correct"},
      {"addsubtract_tt_market.json", "3", "Round 3 of 3: Correct"},  // nothing asked below PK
      {"addsubtract_pk_tubes.json", "0", "Round 3 of 3: Correct"},
      {"addsubtract_pk_tubes.json", "3", "Round 3 of 3: Incorrect"},
      {"fluency_ps_factory.json", "0", "Round 3 of 3: Correct"},
      {"fluency_ps_factory.json", "3", "Round 3 of 3: Incorrect"},
      {"fluency_k_tubes.json", "0", "Round 3 of 3: Correct"},
      {"fluency_k_tubes.json", "3", "Round 3 of 3: Incorrect"},
  };
  testsupport::TempFolder temp;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " --wrong " + c.wrong);
    // The child writes its progress lines to err.txt, and the messages for the host are read from
    // run.lines.
    HostProcess run({QUORVEL_APP_BINARY, "playthrough", std::string(QUORVEL_SOURCE_DIR) + "/examples/" + c.file,
                     "--wrong", c.wrong},
                    (temp.Path() / "err.txt").string());
    ASSERT_TRUE(run.Started());
    // Wait comes before both outputs are read, so they are looked at after the process has ended.
    EXPECT_EQ(run.Wait(), 0);
    std::vector<std::string> typed;
    for (const auto& line : run.lines) {
      // Log messages may come in any number and place, so they are dropped before the order is
      // compared.
      const std::string action = Quorvel::Autoplay::HostSession::ActionOf(line);
      if (action != "log") typed.push_back(action);
    }
    // Comparing the full list also catches a repeated, missing or additional message: completion
    // has to come once, after awake and before the clean-up.
    const std::vector<std::string> expected = {"flutter-bridge-ready", "flutter-bridge-awake",
                                               "flutter-bridge-activity-completed", "flutter-bridge-activity-cleaned-up"};
    EXPECT_EQ(typed, expected);
    std::ifstream err(temp.Path() / "err.txt");
    std::stringstream progress;
    progress << err.rdbuf();
    EXPECT_NE(progress.str().find(c.lastRound), std::string::npos) << progress.str();
  }
}

}  // namespace
