/*
 * Pins down a seeded generator: repeatable sequences, which ends a range includes, how many draws
 * each call uses up, and the spread of random rotations. Much of it works by running two
 * generators side by side and comparing what they yield next, so equal output stands for equal
 * position in the stream. Fixed seeds make every run of the statistical checks repeat the same
 * numbers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <limits>
#include <vector>

#include "platform/base/Random.h"

namespace platform {
namespace {

// Seeds whose first Value() draw is exactly 0 or exactly 1 (found by search once).
constexpr std::uint32_t kSeedFirstZero = 3054910;
// Both seeds hang on the exact seeding and scaling in Random; changing either means searching for
// new ones.
constexpr std::uint32_t kSeedFirstOne = 19333426;

// Advances the caller's generator by n draws, so comparing two results also moves both streams on.
std::vector<float> Draws(Random& r, int n) {
  std::vector<float> v;
  for (int i = 0; i < n; ++i) v.push_back(r.Value());
  return v;
}

TEST(RandomTest, SameSeedGivesSameSequence) {
  Random a(42), b(42), c(43);
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(a.Range(0, 1000), b.Range(0, 1000));
    EXPECT_EQ(a.Range(-3.0f, 7.0f), b.Range(-3.0f, 7.0f));
    const Quat qa = a.Rotation(), qb = b.Rotation();
    EXPECT_EQ(qa, qb);
  }
  EXPECT_NE(Draws(a, 8), Draws(c, 8));
  // Reseeding must drop all progress: after the many draws above, a has to match a newly built
  // generator.
  a.InitState(42);
  Random fresh(42);
  EXPECT_EQ(Draws(a, 8), Draws(fresh, 8));
}

TEST(RandomTest, IntRangeExcludesItsUpperEnd) {
  Random r(7);
  std::array<int, 3> seen{};
  for (int i = 0; i < 3000; ++i) {
    const int v = r.Range(-1, 2);
    // ASSERT, since a value outside the range would index past the array below.
    ASSERT_GE(v, -1);
    ASSERT_LT(v, 2);
    ++seen[static_cast<std::size_t>(v + 1)];
  }
  for (int count : seen) EXPECT_GT(count, 800);  // each value about a third of the time
  EXPECT_EQ(r.Range(5, 5), 5);
  // An empty or reversed int range returns its first argument.
  EXPECT_EQ(r.Range(5, 2), 5);
  for (int i = 0; i < 200; ++i) {
    // The width of this range does not fit in an int, so computing it as a signed difference would
    // overflow.
    const int v = r.Range(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    EXPECT_LT(v, std::numeric_limits<int>::max());
  }
}

TEST(RandomTest, FloatRangeIncludesBothEndsInEitherOrder) {
  EXPECT_EQ(Random(kSeedFirstZero).Value(), 0.0f);
  EXPECT_EQ(Random(kSeedFirstOne).Value(), 1.0f);
  EXPECT_EQ(Random(kSeedFirstZero).Range(0.1f, 0.7f), 0.1f);
  // The end must be hit exactly, although from + (to - from) * 1 can be off by a rounding step.
  EXPECT_EQ(Random(kSeedFirstOne).Range(0.1f, 0.7f), 0.7f);
  EXPECT_EQ(Random(kSeedFirstZero).Range(0.7f, 0.1f), 0.7f);
  EXPECT_EQ(Random(kSeedFirstOne).Range(0.7f, 0.1f), 0.1f);
  // Here to - from overflows to infinity, so the result cannot be built from that difference.
  EXPECT_EQ(Random(kSeedFirstOne).Range(-std::numeric_limits<float>::max(), std::numeric_limits<float>::max()),
            std::numeric_limits<float>::max());

  Random r(11);
  float lo = 10, hi = -10, sum = 0;
  for (int i = 0; i < 4000; ++i) {
    const float v = r.Range(3.0f, -1.0f);  // reversed ends
    ASSERT_GE(v, -1.0f);
    ASSERT_LE(v, 3.0f);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
    sum += v;
  }
  EXPECT_LT(lo, -0.99f);
  EXPECT_GT(hi, 2.99f);
  // The midpoint of -1 and 3.
  EXPECT_NEAR(sum / 4000, 1.0f, 0.1f);
  EXPECT_EQ(r.Range(2.5f, 2.5f), 2.5f);
}

// Even empty and reversed ranges use up their draw, so later numbers do not depend on the
// arguments of earlier calls. Generator b skips the stated count with Value(), after which both
// must continue alike.
TEST(RandomTest, EachCallDrawsAFixedCount) {
  struct Case {
    const char* name;
    std::function<void(Random&)> call;
    int draws;
  };
  const Case cases[] = {
      {"Value", [](Random& r) { r.Value(); }, 1},
      {"int Range", [](Random& r) { r.Range(0, 10); }, 1},
      {"int Range, empty", [](Random& r) { r.Range(3, 3); }, 1},
      {"int Range, reversed", [](Random& r) { r.Range(9, 1); }, 1},
      {"float Range", [](Random& r) { r.Range(0.0f, 10.0f); }, 1},
      {"float Range, reversed", [](Random& r) { r.Range(10.0f, -4.0f); }, 1},
      {"Rotation", [](Random& r) { r.Rotation(); }, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (std::uint32_t seed : {0u, 1u, 99u}) {
      Random a(seed), b(seed);
      c.call(a);
      for (int i = 0; i < c.draws; ++i) b.Value();
      EXPECT_EQ(Draws(a, 4), Draws(b, 4));
    }
  }
}

TEST(RandomTest, RotationIsUnitAndSpreadOverTheSphere) {
  Random r(5);
  Vec3 meanForward(0);
  int upperHalf = 0;
  constexpr int kN = 4000;
  for (int i = 0; i < kN; ++i) {
    const Quat q = r.Rotation();
    ASSERT_NEAR(glm::length(q), 1.0f, 1e-5f);
    const Vec3 f = Forward(q);
    meanForward += f;
    if (f.y > 0) ++upperHalf;
  }
  meanForward /= static_cast<float>(kN);
  // Evenly spread directions cancel out, so the mean shrinks towards zero as samples grow.
  EXPECT_LT(glm::length(meanForward), 0.05f);
  EXPECT_NEAR(upperHalf, kN / 2, kN / 20);
}

TEST(RandomTest, SharedIsOneGenerator) {
  Random& shared = Random::Shared();
  EXPECT_EQ(&shared, &Random::Shared());
  // Reseeds the generator the whole process shares, so code that runs later sees this state.
  shared.InitState(1234);
  Random expected(1234);
  EXPECT_EQ(Random::Shared().Range(0, 1 << 30), expected.Range(0, 1 << 30));
}

}  // namespace
}  // namespace platform
