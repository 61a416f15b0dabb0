#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>
#include <vector>

#include "host/autoplay/ComposeDecomposePlay.h"
#include "host/autoplay/TenFramePlay.h"

using Quorvel::Autoplay::ComposeDecomposePlay;
using Quorvel::Autoplay::TenFramePlay;

namespace {

// The child never repeats a split of the level while a new one is left, and splits evenly when
// it must.
TEST(RoundPlayTest, TheChildChoosesASplitItHasNotMadeYet) {
  struct Case {
    int total, zones;
    bool even;
    std::set<std::string> made;
    std::vector<int> expected;
  };
  const Case cases[] = {
      {5, 2, false, {}, {1, 4}},
      {5, 2, false, {"1+4=5", "2+3=5"}, {3, 2}},
      {6, 3, false, {"1+1+4=6"}, {1, 2, 3}},
      {6, 2, true, {"3+3=6"}, {3, 3}},  // the only even split, made or not
      {2, 2, false, {"1+1=2"}, {2, 0}},  // nothing new left: everything in the first zone
      {4, 0, false, {}, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ComposeDecomposePlay::ChooseSplit(c.total, c.zones, c.even, c.made), c.expected)
        << c.total << " over " << c.zones;
  }
}

TEST(RoundPlayTest, TheChildReadsTheMissingAddendOrAnswersTheFrameTarget) {
  struct Case {
    const char* equation;
    int expected;
  };
  const Case cases[] = {{"3 + ? = 10", 7}, {"? + 5 = 10", 5}, {"? - 3 = 4", 6}, {"3 + 4 = ?", 6},
                        {"", 6},           {"2147483647 + ? = -2147483648", 6}};
  for (const auto& c : cases) EXPECT_EQ(TenFramePlay::MissingAddend(c.equation, 6), c.expected) << c.equation;
}

}  // namespace
