// `quorvel playthrough` finishes every sample level of examples/, played right and with three
// wrong answers first, and the host hears the level's completion only after its last round.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host/autoplay/HostSession.h"
#include "tests/apps/quorvel/HostProcess.h"
#include "tests/support/TempFolder.h"

namespace {

using testsupport::HostProcess;

// A file that cannot be opened gives an empty string, which then fails the search for the expected
// progress.
std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The length of the list is also the number of rounds that the progress text must announce.
struct Sample {
  const char* file;
  std::vector<bool> asks;  // per round: whether it asks a question (or a confirm, or a judged drop)
};

// GoogleTest finds this function by the argument's type and uses it to print the parameter, so a
// failure names the level's file and not the raw bytes of the struct.
void PrintTo(const Sample& sample, std::ostream* out) { *out << sample.file; }

// Only rounds that ask turn Incorrect with three wrong answers; the others end Correct.
std::string ExpectedProgress(const Sample& sample, int wrong) {
  // For asks {true, true, false} and three wrong answers the result is "Level: 3 rounds", rounds 1
  // and 2 "Incorrect", round 3 "Correct", then "Level complete". It is searched for as one block,
  // so an extra or missing line in between fails as well.
  const std::string total = std::to_string(sample.asks.size());
  std::string expected = "Level: " + total + " rounds\n";
  for (std::size_t r = 0; r < sample.asks.size(); ++r)
    expected += "Round " + std::to_string(r + 1) + " of " + total + ": " +
                (wrong == 3 && sample.asks[r] ? "Incorrect" : "Correct") + "\n";
  return expected + "Level complete\n";
}

// These must stay above kSamples, which copies them: globals in one source file are initialised
// from top to bottom.
const std::vector<bool> kNone{false, false, false}, kAll{true, true, true};
const Sample kSamples[] = {
    {"counting_tt_tubes.json", kNone},     {"counting_ps_market.json", kNone},
    {"counting_pk_factory.json", kAll},    {"counting_k_tubes.json", {true, true, false}},
    {"addsubtract_tt_market.json", kNone}, {"addsubtract_pk_tubes.json", kAll},
    {"fluency_ps_factory.json", kAll},     {"fluency_k_tubes.json", kAll},
    {"tenframe_tt_tubes.json", kNone},     {"tenframe_pk_market.json", kAll},
    {"groups_ps_factory.json", kAll},      {"groups_k_tubes.json", kAll},
    {"compose_tt_market.json", kNone},     {"compose_pk_factory.json", kNone},
    {"compose_ps_tubes.json", kAll},       {"compose_k_market.json", kAll},
};

// Guards the table against falling behind: a new .json file in examples/ fails here until it gets
// a row. The opposite case, a row without its file, shows up when that level is played.
TEST(SampleLevelsPlaythrough, EveryExampleIsPlayedBelow) {
  std::set<std::string> listed;
  for (const auto& sample : kSamples) listed.insert(sample.file);
  for (const auto& entry : std::filesystem::directory_iterator(std::string(QUORVEL_SOURCE_DIR) + "/examples")) {
    if (entry.path().extension() != ".json") continue;
    EXPECT_TRUE(listed.count(entry.path().filename().string())) << entry.path() << " is not played here";
  }
}

// Holds no state of its own; it exists so that each sample becomes a separate test with its own
// result.
class SampleLevelPlaythrough : public testing::TestWithParam<Sample> {};

TEST_P(SampleLevelPlaythrough, FinishesWithNoneOrThreeWrongAnswers) {
  const Sample& sample = GetParam();
  testsupport::TempFolder temp;
  const auto err = temp.Path() / "err.txt";
  // Both runs write to the same stderr file, which is read before the next run starts.
  for (int wrong : {0, 3}) {
    SCOPED_TRACE(std::string(sample.file) + " --wrong " + std::to_string(wrong));
    HostProcess run({QUORVEL_APP_BINARY, "playthrough", std::string(QUORVEL_SOURCE_DIR) + "/examples/" + sample.file,
                     "--wrong", std::to_string(wrong)},
                    err.string());
    ASSERT_TRUE(run.Started());
    // The lines and the stderr file are looked at only after the process has ended, when both are
    // complete.
    EXPECT_EQ(run.Wait(), 0);
    std::vector<std::string> typed;
    for (const auto& line : run.lines) {
      const std::string action = Quorvel::Autoplay::HostSession::ActionOf(line);
      if (action != "log") typed.push_back(action);
    }
    const std::vector<std::string> expected = {"flutter-bridge-ready", "flutter-bridge-awake",
                                               "flutter-bridge-activity-completed", "flutter-bridge-activity-cleaned-up"};
    // The exact list means that completion is reported once, before the cleanup's answer, and in
    // the same way whether the answers were right or wrong.
    EXPECT_EQ(typed, expected);
    const std::string progress = ReadAll(err);
    EXPECT_NE(progress.find(ExpectedProgress(sample, wrong)), std::string::npos) << progress;
  }
}

// GoogleTest accepts only letters, digits and underscores in these names, so the name is cut at
// the first dot: "groups_k_tubes.json" becomes "groups_k_tubes".
std::string SampleName(const testing::TestParamInfo<Sample>& info) {
  const std::string file = info.param.file;
  return file.substr(0, file.find('.'));
}

INSTANTIATE_TEST_SUITE_P(Examples, SampleLevelPlaythrough, testing::ValuesIn(kSamples), SampleName);

}  // namespace
