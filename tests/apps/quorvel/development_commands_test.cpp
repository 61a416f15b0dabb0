/*
 * Runs the built program's development commands through the shell and judges them by exit code and
 * printed lines. The tests go through `Quorvel`, which captures standard output in a temporary
 * file and returns it as a `CommandRun`. `IndexOfAction` then turns a bridge message into its line
 * number, so the order of two messages becomes a comparison of two indices.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/Examples.h"
#include "tests/support/TempFolder.h"

namespace {

struct CommandRun {
  // Stays -1 when the shell could not be started or did not exit normally, so it matches no
  // expected code.
  int exitCode = -1;
  std::vector<std::string> lines;  // standard output
};

// Runs the built `quorvel` with the arguments, bounded in real time so a hang fails.
CommandRun Quorvel(const std::string& arguments) {
  testsupport::TempFolder temp;
  const auto out = temp.Path() / "out.txt";
  // The arguments are left unquoted so the shell splits them: `playthrough --level x` arrives as
  // three words. `timeout` itself exits with 124 when the bound is hit, which no test expects.
  const std::string command = std::string("timeout 120 '") + QUORVEL_APP_BINARY + "' " + arguments + " > '" +
                              out.string() + "' 2> /dev/null";
  CommandRun run;
  const int status = std::system(command.c_str());
  if (status != -1 && WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  std::ifstream in(out);
  for (std::string line; std::getline(in, line);) run.lines.push_back(line);
  return run;
}

int IndexOfAction(const std::vector<std::string>& lines, const std::string& action) {
  // The closing quote makes the name match whole, and `rfind(key, 0)` accepts it only at the
  // line's start, so `action` must be the first field.
  const std::string key = "{\"action\":\"" + action + "\"";
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].rfind(key, 0) == 0) return static_cast<int>(i);
  return -1;
}

TEST(DevelopmentCommands, LevelsPrintsTheListAsItsRowsShowIt) {
  const CommandRun run = Quorvel("levels");
  EXPECT_EQ(run.exitCode, 0);
  const std::vector<std::string> rows = testsupport::ExampleLevelRows();
  EXPECT_EQ(run.lines, rows) << "each sample level once, in name order";
}

TEST(DevelopmentCommands, APickedLevelPlaysToItsEndAndAnUnknownOneIsRefused) {
  const CommandRun played = Quorvel("playthrough --level counting_tt_tubes");
  EXPECT_EQ(played.exitCode, 0);
  const int completed = IndexOfAction(played.lines, "flutter-bridge-activity-completed");
  EXPECT_GE(completed, 0);
  // A missing message has index -1, so this one comparison checks both presence and order once
  // `completed` is known to be at least 0.
  EXPECT_GT(IndexOfAction(played.lines, "flutter-bridge-activity-cleaned-up"), completed);

  EXPECT_EQ(Quorvel("playthrough --level no_such_level").exitCode, 1);
}

TEST(DevelopmentCommands, ALevelOfEveryModePickedFromTheListPlaysToItsEnd) {
  for (const char* level :
       {"addsubtract_pk_tubes", "tenframe_pk_market", "groups_k_tubes", "compose_pk_factory", "fluency_ps_factory"}) {
    SCOPED_TRACE(level);
    const CommandRun played = Quorvel(std::string("playthrough --level ") + level);
    EXPECT_EQ(played.exitCode, 0);
    const int completed = IndexOfAction(played.lines, "flutter-bridge-activity-completed");
    EXPECT_GE(completed, 0);
    EXPECT_GT(IndexOfAction(played.lines, "flutter-bridge-activity-cleaned-up"), completed);
  }
}

TEST(DevelopmentCommands, SampleShowsTheCubesGreetingAfterTheBridgeIsReady) {
  const CommandRun run = Quorvel("sample --seconds 1");
  EXPECT_EQ(run.exitCode, 0);
  const int ready = IndexOfAction(run.lines, "flutter-bridge-ready");
  const int greeting = IndexOfAction(run.lines, "game-loaded");
  ASSERT_GE(ready, 0);
  EXPECT_GT(greeting, ready);
}

}  // namespace
