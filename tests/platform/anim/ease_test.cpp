/*
 * Compares each easing function with an independent formula in double precision. One table pairs
 * the enum values with their formulas, and the tests for curve shape, end values and names all
 * walk through it. The formula test stays inside the range from 0 to 1, while the ends have a test
 * of their own because some formulas miss them slightly.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <functional>
#include <string>

#include "platform/anim/Ease.h"

namespace platform {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Penner's forms, written as (t, begin 0, change 1, duration 1).
double Bounce(double t) {
  // Four parabolas with the same steepness, each shifted along t and raised. As 2.75 * 2.75 =
  // 7.5625, the first reaches exactly 1 at t = 1/2.75, where the next takes over. For t = 0.5 the
  // second applies: 7.5625 * (0.5 - 0.54545)² + 0.75 = 0.765625.
  if (t < 1 / 2.75) return 7.5625 * t * t;
  if (t < 2 / 2.75) return 7.5625 * (t - 1.5 / 2.75) * (t - 1.5 / 2.75) + 0.75;
  if (t < 2.5 / 2.75) return 7.5625 * (t - 2.25 / 2.75) * (t - 2.25 / 2.75) + 0.9375;
  return 7.5625 * (t - 2.625 / 2.75) * (t - 2.625 / 2.75) + 0.984375;
}

struct Formula {
  Ease ease;
  std::function<double(double)> f;
};

// An ease without a row here is not tested, and the names test expects 31 rows, so a new ease
// needs both a row and a new count.
const Formula kFormulas[] = {
    {Ease::Linear, [](double t) { return t; }},
    {Ease::InSine, [](double t) { return 1 - std::cos(t * kPi / 2); }},
    {Ease::OutSine, [](double t) { return std::sin(t * kPi / 2); }},
    {Ease::InOutSine, [](double t) { return 0.5 * (1 - std::cos(kPi * t)); }},
    {Ease::InQuad, [](double t) { return t * t; }},
    {Ease::OutQuad, [](double t) { return t * (2 - t); }},
    {Ease::InOutQuad, [](double t) { return t < 0.5 ? 2 * t * t : -1 + (4 - 2 * t) * t; }},
    {Ease::InCubic, [](double t) { return t * t * t; }},
    {Ease::OutCubic, [](double t) { return (t - 1) * (t - 1) * (t - 1) + 1; }},
    {Ease::InOutCubic,
     [](double t) { return t < 0.5 ? 4 * t * t * t : (t - 1) * (2 * t - 2) * (2 * t - 2) + 1; }},
    {Ease::InQuart, [](double t) { return t * t * t * t; }},
    {Ease::OutQuart, [](double t) { return 1 - (t - 1) * (t - 1) * (t - 1) * (t - 1); }},
    {Ease::InOutQuart, [](double t) { return t < 0.5 ? 8 * t * t * t * t : 1 - 8 * std::pow(t - 1, 4); }},
    {Ease::InQuint, [](double t) { return std::pow(t, 5); }},
    {Ease::OutQuint, [](double t) { return 1 + std::pow(t - 1, 5); }},
    {Ease::InOutQuint, [](double t) { return t < 0.5 ? 16 * std::pow(t, 5) : 1 + 16 * std::pow(t - 1, 5); }},
    {Ease::InExpo, [](double t) { return std::pow(2, 10 * (t - 1)); }},
    {Ease::OutExpo, [](double t) { return 1 - std::pow(2, -10 * t); }},
    {Ease::InOutExpo,
     [](double t) { return t < 0.5 ? 0.5 * std::pow(2, 10 * (2 * t - 1)) : 0.5 * (2 - std::pow(2, -10 * (2 * t - 1))); }},
    {Ease::InCirc, [](double t) { return 1 - std::sqrt(1 - t * t); }},
    {Ease::OutCirc, [](double t) { return std::sqrt(1 - (t - 1) * (t - 1)); }},
    {Ease::InOutCirc,
     [](double t) {
       // Each half is the In or Out circle on a doubled time. Both give 0.5 at t = 0.5, so the
       // curve has no jump there.
       return t < 0.5 ? 0.5 * (1 - std::sqrt(1 - 4 * t * t)) : 0.5 * (std::sqrt(1 - (2 * t - 2) * (2 * t - 2)) + 1);
     }},
    {Ease::InBack, [](double t) { return t * t * ((1.70158 + 1) * t - 1.70158); }},
    {Ease::OutBack, [](double t) { return (t - 1) * (t - 1) * ((1.70158 + 1) * (t - 1) + 1.70158) + 1; }},
    {Ease::InOutBack,
     [](double t) {
       // The overshoot is enlarged to about 2.5949 for the two-sided form. With u running from 0
       // to 2, each half spans one unit, and they meet at 0.5 when u = 1.
       const double s = 1.70158 * 1.525;
       const double u = 2 * t;
       return u < 1 ? 0.5 * (u * u * ((s + 1) * u - s)) : 0.5 * ((u - 2) * (u - 2) * ((s + 1) * (u - 2) + s) + 2);
     }},
    {Ease::InElastic,
     [](double t) {
       // Shifting by a quarter period, 0.075, puts the sine at its extreme at t = 1, where the
       // result is -sin(-π/2) = 1. At t = 0 about -0.0005 is left over, not 0.
       const double p = 0.3, s = p / 4;
       return -std::pow(2, 10 * (t - 1)) * std::sin(((t - 1) - s) * (2 * kPi) / p);
     }},
    {Ease::OutElastic,
     [](double t) {
       // The mirror image of InElastic, 1 - f(1 - t), so here the start is exact: sin(-π/2) + 1 =
       // 0.
       const double p = 0.3, s = p / 4;
       return std::pow(2, -10 * t) * std::sin((t - s) * (2 * kPi) / p) + 1;
     }},
    {Ease::InOutElastic,
     [](double t) {
       // The period is longer than in the one-sided forms. With u from -1 to 1, both branches give
       // 0.5 at u = 0.
       const double p = 0.45, s = p / 4;
       const double u = 2 * t - 1;
       return u < 0 ? -0.5 * std::pow(2, 10 * u) * std::sin((u - s) * (2 * kPi) / p)
                    : 0.5 * std::pow(2, -10 * u) * std::sin((u - s) * (2 * kPi) / p) + 1;
     }},
    {Ease::InBounce, [](double t) { return 1 - Bounce(1 - t); }},
    {Ease::OutBounce, [](double t) { return Bounce(t); }},
    {Ease::InOutBounce,
     [](double t) { return t < 0.5 ? 0.5 * (1 - Bounce(1 - 2 * t)) : 0.5 * Bounce(2 * t - 1) + 0.5; }},
};

TEST(EaseTest, EveryEaseFollowsItsFormula) {
  for (const auto& c : kFormulas) {
    SCOPED_TRACE(std::string(EaseName(c.ease)));
    // The times reach all four arches of OutBounce (0.3, 0.5, 0.8, 0.95) and the seam of the InOut
    // forms at 0.5. The ends are left out: InExpo's formula gives 2^-10, about 0.00098, at 0.
    for (double t : {0.05, 0.2, 0.3, 0.45, 0.5, 0.55, 0.7, 0.8, 0.95}) {
      // Both sides get the same float-rounded time, so the tolerance covers the evaluation and not
      // the input.
      EXPECT_NEAR(EvaluateEase(c.ease, static_cast<float>(t)), c.f(static_cast<float>(t)), 2e-6) << "t = " << t;
    }
  }
}

TEST(EaseTest, EndsAreExactAndOutsideTimesAreHeld) {
  for (const auto& c : kFormulas) {
    SCOPED_TRACE(std::string(EaseName(c.ease)));
    // Exact equality matters here, as a finished animation has to land on its target and not close
    // to it.
    EXPECT_EQ(EvaluateEase(c.ease, 0.0f), 0.0f);
    EXPECT_EQ(EvaluateEase(c.ease, 1.0f), 1.0f);
    EXPECT_EQ(EvaluateEase(c.ease, -0.5f), 0.0f);
    EXPECT_EQ(EvaluateEase(c.ease, 1.5f), 1.0f);
  }
}

TEST(EaseTest, KnownValuesAndOvershoot) {
  // These expected values are written out and do not depend on the table: (0.5 - 1)³ + 1 = 0.875.
  EXPECT_FLOAT_EQ(EvaluateEase(Ease::OutCubic, 0.5f), 0.875f);
  EXPECT_FLOAT_EQ(EvaluateEase(Ease::InOutQuad, 0.25f), 0.125f);
  EXPECT_FLOAT_EQ(EvaluateEase(Ease::InOutSine, 0.5f), 0.5f);
  // OutBack passes above its target before settling; InBack dips below its start.
  EXPECT_GT(EvaluateEase(Ease::OutBack, 0.7f), 1.05f);
  EXPECT_LT(EvaluateEase(Ease::InBack, 0.3f), -0.05f);
  EXPECT_NEAR(EvaluateEase(Ease::OutBack, 0.5f), 1.0876975f, 1e-6f);
}

TEST(EaseTest, NamesRoundTripCaseInsensitively) {
  int count = 0;
  for (const auto& c : kFormulas) {
    const std::string_view name = EaseName(c.ease);
    ASSERT_FALSE(name.empty());
    EXPECT_EQ(ParseEase(name), c.ease);
    std::string upper(name);
    // toupper is undefined for negative values, hence the cast to unsigned char first.
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(ParseEase(upper), c.ease);
    ++count;
  }
  EXPECT_EQ(count, 31);
  EXPECT_EQ(EaseName(Ease::OutCubic), "OutCubic");
  EXPECT_EQ(ParseEase("outback"), Ease::OutBack);
  // A known name with something after it is refused, so the whole text has to match.
  EXPECT_EQ(ParseEase("OutBackX"), std::nullopt);
  EXPECT_EQ(ParseEase(""), std::nullopt);
  EXPECT_EQ(EaseName(static_cast<Ease>(99)), "");
}

}  // namespace
}  // namespace platform
