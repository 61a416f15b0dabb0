#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TempFolder.h"

namespace {

struct SampleRun {
  int exitCode = -1;
  std::string out, err;
};

std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// `quorvel playthrough` on a sample level, bounded in real time so a hang fails instead of waiting.
SampleRun Playthrough(const std::string& example, int wrong, const std::filesystem::path& folder) {
  const auto out = folder / "out.txt";
  const auto err = folder / "err.txt";
  const std::string command = std::string("timeout 240 '") + QUORVEL_APP_BINARY + "' playthrough '" +
                              QUORVEL_SOURCE_DIR + "/examples/" + example + "' --wrong " + std::to_string(wrong) +
                              " > '" + out.string() + "' 2> '" + err.string() + "'";
  SampleRun run;
  const int status = std::system(command.c_str());
  if (status != -1 && WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  run.out = ReadAll(out);
  run.err = ReadAll(err);
  return run;
}

struct Sample {
  const char* file;
  std::vector<bool> asks;  // per round: whether it asks a question
};

// Every sample level of the ten-frame, groups and compose/decompose modes finishes, with no
// wrong answers and with three in every question; only rounds that ask turn Incorrect.
TEST(ModeSamplesPlaythrough, EverySampleFinishesWithNoneOrThreeWrongAnswers) {
  const Sample samples[] = {
      {"tenframe_tt_tubes.json", {false, false, false}},  {"tenframe_pk_market.json", {true, true, true}},
      {"groups_ps_factory.json", {true, true, true}},      {"groups_k_tubes.json", {true, true, true}},
      {"compose_tt_market.json", {false, false, false}},   {"compose_pk_factory.json", {false, false, false}},
      {"compose_ps_tubes.json", {true, true, true}},      {"compose_k_market.json", {true, true, true}},
  };
  testsupport::TempFolder temp;
  for (const auto& sample : samples) {
    for (int wrong : {0, 3}) {
      SCOPED_TRACE(std::string(sample.file) + " --wrong " + std::to_string(wrong));
      const SampleRun run = Playthrough(sample.file, wrong, temp.Path());
      EXPECT_EQ(run.exitCode, 0) << run.err;
      EXPECT_NE(run.out.find("\"action\":\"flutter-bridge-activity-completed\""), std::string::npos);
      std::string expected = "Level: " + std::to_string(sample.asks.size()) + " rounds\n";
      for (std::size_t r = 0; r < sample.asks.size(); ++r)
        expected += "Round " + std::to_string(r + 1) + " of " + std::to_string(sample.asks.size()) + ": " +
                    (wrong == 3 && sample.asks[r] ? "Incorrect" : "Correct") + "\n";
      expected += "Level complete\n";
      EXPECT_NE(run.err.find(expected), std::string::npos) << run.err;
    }
  }
}

}  // namespace
