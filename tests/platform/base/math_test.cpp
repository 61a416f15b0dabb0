/*
 * Checks the maths helpers against values worked out by hand: Euler angles to quaternions and
 * back, look rotation, a ray against a plane, polygons seen from above, scalar helpers and
 * colours. Many of the tests walk a local table and name the current row with SCOPED_TRACE, so a
 * failure shows which input broke. Vectors go through ExpectNear, rotations through
 * ExpectSameRotation and wrapped angles through AngleDistance, while plain equality is kept for
 * results that have to be exact. No mutable state is shared, so the tests can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "platform/base/Math.h"
#include "platform/base/TextForms.h"

namespace platform {
namespace {

// An absolute tolerance, suited to values around unit size. Checks that read angles in degrees or
// go through a tangent mostly pass a looser 1e-3.
constexpr float kTol = 1e-4f;

// Uses EXPECT for each component, so one failure still reports the other two. A NaN component
// fails as well, because its difference is never within the tolerance.
void ExpectNear(Vec3 actual, Vec3 expected, float tol = kTol) {
  EXPECT_NEAR(actual.x, expected.x, tol) << ToText(actual) << " vs " << ToText(expected);
  EXPECT_NEAR(actual.y, expected.y, tol) << ToText(actual) << " vs " << ToText(expected);
  EXPECT_NEAR(actual.z, expected.z, tol) << ToText(actual) << " vs " << ToText(expected);
}

// Same rotation: q and -q are one rotation.
void ExpectSameRotation(Quat a, Quat b) {
  // For unit quaternions the dot product is the cosine of half the angle between them, and the
  // absolute value folds q and -q together. The cosine is flat near 1, so 1e-5 here still admits
  // rotations about half a degree apart. Both arguments must have unit length.
  EXPECT_NEAR(std::fabs(glm::dot(a, b)), 1.0f, 1e-5f) << ToText(a) << " vs " << ToText(b);
}

// Compares modulo a full turn, so 359.9999 and 0 count as close, and so do -90 and 270.
float AngleDistance(float a, float b) { return std::fabs(DeltaAngle(a, b)); }

// ---- Euler composition (D8) ----

struct AxisCase {
  Vec3 euler;
  Vec3 local;
  // Where the rotation has to take the local vector.
  Vec3 world;
};

// The first three rows fix the sign of each axis, the last two fix the order. With pitch and yaw
// at 90, right stays +x under pitch and yaw then takes it to -z; yaw first would end at +y. With
// pitch and roll at 90, pitch first would send up to +z instead of -x.
TEST(EulerTest, AppliesRollThenPitchThenYawAboutWorldAxes) {
  const AxisCase cases[] = {
      {{0, 90, 0}, {0, 0, 1}, {1, 0, 0}},    // positive yaw turns forward towards +x
      {{90, 0, 0}, {0, 0, 1}, {0, -1, 0}},   // positive pitch tilts forward down
      {{0, 0, 90}, {1, 0, 0}, {0, 1, 0}},    // positive roll lifts right towards +y
      {{90, 90, 0}, {1, 0, 0}, {0, 0, -1}},  // pitch before yaw: right is yawed, not pitched
      {{90, 0, 90}, {0, 1, 0}, {-1, 0, 0}},  // roll before pitch: up is rolled, then pitch keeps -x
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToText(c.euler));
    ExpectNear(Euler(c.euler) * c.local, c.world);
  }
}

TEST(EulerTest, PitchedCameraLooksDownTowardsTheZones) {
  const Vec3 camera(0, 20.5f, -16.8f);
  const Quat q = Euler(68, 0, 0);
  const Vec3 f = Forward(q);
  EXPECT_LT(f.y, 0);
  EXPECT_GT(f.z, 0);
  float enter = 0;
  const Ray ray{camera, f};
  // ASSERT, because the hit point below means nothing without a valid distance.
  ASSERT_TRUE(Plane(Vec3(0, 1, 0), Vec3(0, 0, 0)).Raycast(ray, enter));
  // The ray drops 20.5 at 68 degrees below the horizon, so it travels 20.5 / tan(68°), about 8.28,
  // along z and lands near z = -8.52.
  ExpectNear(ray.GetPoint(enter), Vec3(0, 0, -16.8f + 20.5f / std::tan(glm::radians(68.0f))), 1e-3f);
}

TEST(EulerTest, ReadoutRoundTripsIntoZeroTo360) {
  struct Case {
    Vec3 in;
    // Compared by angular distance, so the expected numbers hold modulo 360.
    Vec3 out;
  };
  const Case cases[] = {
      {{0, 0, 0}, {0, 0, 0}},
      {{-10, 0, 0}, {350, 0, 0}},
      {{0, -10, 0}, {0, 350, 0}},
      {{0, 0, -10}, {0, 0, 350}},
      {{30, 40, 50}, {30, 40, 50}},
      {{350, 200, 300}, {350, 200, 300}},
      {{68, 0, 0}, {68, 0, 0}},
      {{89, 45, 10}, {89, 45, 10}},
      {{271, 120, 359}, {271, 120, 359}},
      {{0, 720, 0}, {0, 0, 0}},
      {{180, 0, 0}, {0, 180, 180}},  // same rotation, pitch kept within ±90
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToText(c.in));
    const Vec3 e = EulerAngles(Euler(c.in));
    for (int i = 0; i < 3; ++i) {
      EXPECT_GE(e[i], 0.0f);
      // AngleDistance would accept 360 in place of 0, so the half-open range needs its own check;
      // the row with yaw 720 has to read 0.
      EXPECT_LT(e[i], 360.0f);
      EXPECT_LT(AngleDistance(e[i], c.out[i]), 1e-3f) << ToText(e);
    }
    ExpectSameRotation(Euler(e), Euler(c.in));
  }
}

// At a pitch of ±90 yaw and roll turn about the same axis, so only their difference or sum
// survives in the quaternion. The readout puts that into yaw and sets roll to zero.
TEST(EulerTest, GimbalLockReadsRollAsZeroAndKeepsTheRotation) {
  const Vec3 cases[] = {{90, 30, 20}, {-90, 30, 20}, {90, 0, 0}, {270, 300, 45}, {89.9999f, 10, 80}};
  for (const Vec3& in : cases) {
    SCOPED_TRACE(ToText(in));
    const Vec3 e = EulerAngles(Euler(in));
    EXPECT_FALSE(IsNaN(e));
    // Only pitch can be compared with the input here; yaw and roll may come back as another pair
    // for the same rotation, which the next check covers.
    EXPECT_LT(AngleDistance(e.x, in.x), 1e-3f);
    ExpectSameRotation(Euler(e), Euler(in));
  }
  EXPECT_EQ(EulerAngles(Euler(90, 30, 20)).z, 0.0f);
  EXPECT_NEAR(EulerAngles(Euler(90, 30, 20)).y, 10.0f, 1e-3f);  // yaw minus roll at +90
  EXPECT_NEAR(EulerAngles(Euler(-90, 30, 20)).y, 50.0f, 1e-3f);  // yaw plus roll at -90
  // Built in float, so the locked terms carry rounding noise instead of exact zeros.
  const Vec3 noisy = EulerAngles(glm::angleAxis(glm::radians(90.0f), Vec3(1, 0, 0)) * Euler(0, 0, 45));
  // Yaw 0 minus roll 45 gives -45, which reads as 315.
  ExpectNear(noisy, {90, 315, 0}, 1e-3f);
}

// The readout may not depend on the quaternion's length: a factor of 3 scales every product of two
// components by 9, and that has to cancel. Quat takes w first, so the first input is the identity
// doubled. For the zero quaternion the only demand is that no NaN comes out.
TEST(EulerTest, ReadoutOfUnnormalisedAndZeroQuaternions) {
  ExpectNear(EulerAngles(Quat(2, 0, 0, 0)), Vec3(0, 0, 0));
  ExpectNear(EulerAngles(Euler(10, 20, 30) * 3.0f), Vec3(10, 20, 30), 1e-3f);
  EXPECT_FALSE(IsNaN(EulerAngles(Quat(0, 0, 0, 0))));
}

// ---- look rotation ----

TEST(LookRotationTest, ForwardGoesWhereAskedAndUpStaysUpright) {
  // None of these is parallel to world up, where "upright" has no meaning, though the last comes
  // close. Their lengths differ because the caller need not normalise.
  const Vec3 forwards[] = {{0, 0, 1}, {1, 0, 0}, {0, 0, -1}, {0, -1, 1}, {3, 2, -1}, {-0.2f, -5, 0.1f}};
  for (const Vec3& f : forwards) {
    SCOPED_TRACE(ToText(f));
    const Quat q = LookRotation(f);
    ExpectNear(Forward(q), glm::normalize(f));
    EXPECT_NEAR(glm::dot(Up(q), glm::normalize(f)), 0.0f, kTol);
    EXPECT_GT(Up(q).y, 0.0f);
    EXPECT_NEAR(Right(q).y, 0.0f, kTol);  // no roll against world up
  }
  ExpectSameRotation(LookRotation({1, 0, 0}), Euler(0, 90, 0));
  // Equal parts down and forward make 45 degrees, and downward pitch is positive.
  ExpectSameRotation(LookRotation({0, -1, 1}), Euler(45, 0, 0));
}

// A zero direction gives the identity. When forward lies along the up vector the roll is
// undetermined, so these rows check nothing but the forward direction.
TEST(LookRotationTest, DegenerateInputs) {
  ExpectSameRotation(LookRotation({0, 0, 0}), Quat(1, 0, 0, 0));
  ExpectNear(Forward(LookRotation({0, 1, 0})), {0, 1, 0});
  ExpectNear(Forward(LookRotation({0, -2, 0})), {0, -1, 0});
  ExpectNear(Forward(LookRotation({0, 0, -1}, {0, 0, 1})), {0, 0, -1});
}

// ---- ray and plane ----

TEST(PlaneTest, RaycastHitsParallelAndBehind) {
  struct Case {
    const char* name;
    Ray ray;
    bool hit;
    // Checked on a miss too: the signed distance behind the origin, or 0 for a parallel ray.
    float enter;
  };
  // The arguments are a normal of any length and a point on the plane.
  const Plane ground(Vec3(0, 2, 0), Vec3(5, 1, 5));  // y = 1, normal normalised
  const Case cases[] = {
      {"straight down", {{0, 11, 0}, {0, -1, 0}}, true, 10},
      {"from below", {{0, -1, 0}, {0, 1, 0}}, true, 2},
      {"slanted", {{0, 3, 0}, glm::normalize(Vec3(1, -1, 0))}, true, 2 * std::sqrt(2.0f)},
      {"parallel", {{0, 3, 0}, {1, 0, 0}}, false, 0},
      {"behind", {{0, 3, 0}, {0, 1, 0}}, false, -2},
      {"on the plane", {{0, 1, 0}, {0, -1, 0}}, false, 0},
      // The parallel test is Approximately(d, 0): only a denominator near the smallest float counts.
      {"nearly parallel still hits", {{0, 2, 0}, {1, -1e-30f, 0}}, true, 1e30f},
      {"denormal slope is parallel", {{0, 2, 0}, {1, -std::numeric_limits<float>::denorm_min(), 0}}, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts at a value no row expects, so a Raycast that leaves it unset on a miss fails.
    float enter = 123;
    EXPECT_EQ(ground.Raycast(c.ray, enter), c.hit);
    // Relative for the 1e30 row, with a small absolute part so that rows expecting 0 have some
    // room.
    EXPECT_NEAR(enter, c.enter, std::fabs(c.enter) * 1e-5f + 1e-5f);
  }
}

// The margin grows with the operands: near 1 it lies between about 5e-7 and 3e-6, while at 1e6 a
// gap of 0.5 still passes. The last row needs denormals to be kept, since 1e-40 is below the
// normal float range.
TEST(MathTest, ApproximatelyIsRelativeWithATinyFloor) {
  EXPECT_TRUE(Approximately(1.0f, 1.0f + 5e-7f));
  EXPECT_FALSE(Approximately(1.0f, 1.0f + 3e-6f));
  EXPECT_TRUE(Approximately(1e6f, 1e6f + 0.5f));
  EXPECT_TRUE(Approximately(0.0f, 0.0f));
  EXPECT_FALSE(Approximately(0.0f, 1e-40f));
}

// ---- polygons in x-z ----

std::vector<Vec3> Square() { return {{-1, 5, -1}, {1, 5, -1}, {1, 5, 1}, {-1, 5, 1}}; }

// A point is inside when a ray from it crosses an odd number of edges. Towards +x, the notch point
// (1.5, 2) meets x = 2 and x = 3, so it is outside; the left arm point (0.5, 2.5) meets x = 1, 2
// and 3, so it is inside.
TEST(PolygonTest, EvenOddInsideTest) {
  // A "U": arms at x in [0,1] and [2,3], joined below z = 1, open notch above.
  const std::vector<Vec3> u = {{0, 0, 0}, {3, 0, 0}, {3, 0, 3}, {2, 0, 3}, {2, 0, 1}, {1, 0, 1}, {1, 0, 3}, {0, 0, 3}};
  // Pentagram drawn in one stroke: its centre is crossed twice, so even-odd leaves it out.
  std::vector<Vec3> star;
  // Steps of 144 degrees skip every other corner of a regular pentagon, which makes the edges
  // cross. The first tip is at z = 1, just beyond the "star point" row.
  for (int k = 0; k < 5; ++k) {
    const float a = glm::radians(90.0f + 144.0f * static_cast<float>(k));
    star.push_back({std::cos(a), 0, std::sin(a)});
  }
  struct Case {
    const char* name;
    const std::vector<Vec3>* poly;
    Vec3 p;
    bool inside;
  };
  const std::vector<Vec3> square = Square();
  const std::vector<Vec3> line = {{0, 0, 0}, {1, 0, 1}};
  const Case cases[] = {
      {"square centre", &square, {0, -100, 0}, true},  // y plays no part
      {"square outside", &square, {2, 5, 0}, false},
      {"square beyond a corner", &square, {1.5f, 0, 1.5f}, false},
      {"U left arm", &u, {0.5f, 0, 2.5f}, true},
      {"U right arm", &u, {2.5f, 0, 2.5f}, true},
      {"U base", &u, {1.5f, 0, 0.5f}, true},
      {"U notch", &u, {1.5f, 0, 2}, false},
      {"star point", &star, {0, 0, 0.8f}, true},
      {"star centre", &star, {0, 0, 0}, false},
      {"two points", &line, {0.5f, 0, 0.4f}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PointInPolygonXZ(*c.poly, c.p), c.inside);
  }
}

TEST(PolygonTest, ClosestPointOnEdgesKeepsPointHeightAndFirstEdgeOnTie) {
  const std::vector<Vec3> square = Square();
  struct Case {
    const char* name;
    Vec3 p;
    Vec3 expected;
  };
  const Case cases[] = {
      {"beside an edge", {3, 0, 0.25f}, {1, 0, 0.25f}},
      {"beyond a corner", {4, 7, 3}, {1, 7, 1}},
      {"inside near an edge", {0.2f, -2, 0.9f}, {0.2f, -2, 1}},
      // The centre is 1 away from all four edges; edge 0 (z = -1) comes first.
      {"tie at the centre", {0, 3, 0}, {0, 3, -1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectNear(ClosestPointOnPolygonEdgesXZ(square, c.p), c.expected);
  }
  // Closing edge from the last point back to the first is an edge too.
  const std::vector<Vec3> tri = {{0, 0, 0}, {4, 0, 0}, {0, 0, 4}};
  // Without the closing edge the nearest point would be (0.5, 0, 3.5) on the slanted side.
  ExpectNear(ClosestPointOnPolygonEdgesXZ(tri, {-1, 0, 2}), {0, 0, 2});
  // With no edges the query point comes back unchanged.
  ExpectNear(ClosestPointOnPolygonEdgesXZ({}, {1, 2, 3}), {1, 2, 3});
  const std::vector<Vec3> dot = {{2, 0, 2}};
  // A single vertex has only a zero-length edge to itself, so projecting onto it must not divide
  // by zero.
  ExpectNear(ClosestPointOnPolygonEdgesXZ(dot, {0, 1, 0}), {2, 1, 2});
}

// ---- scalar helpers ----

TEST(MathTest, RoundHalfToEven) {
  struct Case {
    double in;
    int out;
  };
  // Ties go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. Values beyond int saturate at
  // its limits and NaN becomes 0, since a plain cast would be undefined for them.
  const Case cases[] = {{2.5, 2},   {3.5, 4},   {-2.5, -2},  {-3.5, -4}, {0.5, 0},  {-0.5, 0},
                        {1.5, 2},   {40.5, 40}, {2.4999, 2}, {2.5001, 3}, {-2.6, -3}, {7, 7},
                        {1e20, std::numeric_limits<int>::max()}, {-1e20, std::numeric_limits<int>::min()},
                        {std::nan(""), 0}};
  for (const auto& c : cases) EXPECT_EQ(RoundHalfToEven(c.in), c.out) << c.in;
}

TEST(MathTest, SmoothstepIsExactlyHalfwayAtHalfTime) {
  EXPECT_EQ(Smoothstep(0, 10, 0.75f / 1.5f), 5.0f);
  // The curve is 3t² - 2t³: at a quarter 0.1875 - 0.03125 = 0.15625, so 1.5625 here.
  EXPECT_FLOAT_EQ(Smoothstep(0, 10, 0.25f), 10 * (3 * 0.0625f - 2 * 0.015625f));
  EXPECT_EQ(Smoothstep(2, 4, -1), 2.0f);
  EXPECT_EQ(Smoothstep(2, 4, 7), 4.0f);
  EXPECT_FLOAT_EQ(Smoothstep(4, 2, 0.5f), 3.0f);
}

TEST(MathTest, LerpClampAndInverseLerp) {
  EXPECT_EQ(Lerp(2.0f, 4.0f, 1.5f), 4.0f);
  EXPECT_EQ(LerpUnclamped(2.0f, 4.0f, 1.5f), 5.0f);
  EXPECT_EQ(Clamp01(-0.1f), 0.0f);
  EXPECT_EQ(Clamp(7, 0, 5), 5);
  EXPECT_EQ(Clamp(2.5f, 0, 1), 1.0f);  // a float clamp with int bounds
  EXPECT_EQ(InverseLerp(2, 4, 3), 0.5f);
  EXPECT_EQ(InverseLerp(2, 4, 9), 1.0f);
  // Equal ends would divide by zero; the defined answer is 0.
  EXPECT_EQ(InverseLerp(3, 3, 9), 0.0f);
  ExpectNear(MoveTowards(Vec3(0, 0, 0), Vec3(10, 0, 0), 3), {3, 0, 0});
  // The step is longer than the distance left, so it stops on the target instead of overshooting.
  ExpectNear(MoveTowards(Vec3(0, 0, 0), Vec3(1, 0, 0), 3), {1, 0, 0});
  EXPECT_EQ(MoveTowards(1.0f, 0.0f, 0.25f), 0.75f);
  EXPECT_FLOAT_EQ(DeltaAngle(350, 10), 20);
  // Signed and by the shorter way: from 10 to 350 is 20 degrees backwards.
  EXPECT_FLOAT_EQ(DeltaAngle(10, 350), -20);
}

TEST(MathTest, NormalizeSafeHasAThreshold) {
  ExpectNear(NormalizeSafe(Vec3(1e-5f, 0, 0)), {0, 0, 0});
  ExpectNear(NormalizeSafe(Vec3(0, 0, 0)), {0, 0, 0});
  // The cut-off lies between the two inputs: 1e-5 still counts as zero, 2e-5 is scaled up to unit
  // length.
  ExpectNear(NormalizeSafe(Vec3(2e-5f, 0, 0)), {1, 0, 0});
  ExpectNear(NormalizeSafe(Vec3(0, 3, 4)), {0, 0.6f, 0.8f});
}

TEST(MathTest, NotFoundPointAndNaN) {
  EXPECT_TRUE(std::isinf(kNegativeInfinity3.x) && kNegativeInfinity3.x < 0);
  // Infinity must not pass for NaN, while one NaN component is enough to flag a vector.
  EXPECT_FALSE(IsNaN(kNegativeInfinity3));
  EXPECT_TRUE(IsNaN(Vec3(0, std::nanf(""), 0)));
  EXPECT_FALSE(IsNaN(Vec3(1, 2, 3)));
}

TEST(MathTest, QuaternionInterpolationTakesTheShortArc) {
  const Quat a = Euler(0, 10, 0);
  // The dot product with a is negative, so interpolation has to flip one side first; the long way
  // round would meet at yaw 200 instead of 20.
  const Quat b = -Euler(0, 30, 0);  // same rotation as +, opposite hemisphere
  ExpectSameRotation(Slerp(a, b, 0.5f), Euler(0, 20, 0));
  ExpectSameRotation(Lerp(a, b, 0.5f), Euler(0, 20, 0));
  // The fraction is clamped, so 2 stops at b.
  ExpectSameRotation(Slerp(a, b, 2.0f), Euler(0, 30, 0));
}

// ---- colour ----

TEST(ColorTest, HexBlendAndHsv) {
  // 0.5 × 255 = 127.5, which rounds up to 128, hex 80.
  EXPECT_EQ(ToHexRGB(Color{1, 0.5f, 0, 1}), "FF8000");
  EXPECT_EQ(ToHexRGB(Color{0.835f, 0.835f, 0.835f, 1}), "D5D5D5");
  EXPECT_EQ(ToHexRGB(Color{-1, 2, 0.0392f, 0}), "00FF0A");  // clamped; alpha ignored
  const Color mid = Lerp(Color{0, 0, 0, 0}, Color{1, 0.5f, 0.25f, 1}, 0.5f);
  // Alpha is blended like the other channels. Every number is a binary fraction, so exact equality
  // holds.
  EXPECT_EQ(mid, (Color{0.5f, 0.25f, 0.125f, 0.5f}));
  EXPECT_EQ(Lerp(Color::kBlack, Color::kWhite, 3.0f), Color::kWhite);

  struct Case {
    // Hue is a fraction of a full turn, so 1 is red again, like 0.
    float h, s, v;
    Color rgb;
  };
  const Case cases[] = {
      {0, 1, 1, {1, 0, 0, 1}},       {1.0f / 3, 1, 1, {0, 1, 0, 1}}, {2.0f / 3, 1, 1, {0, 0, 1, 1}},
      {1, 1, 1, {1, 0, 0, 1}},       {0, 0, 0.4f, {0.4f, 0.4f, 0.4f, 1}}, {1.0f / 6, 1, 0.5f, {0.5f, 0.5f, 0, 1}},
      {0.5f, 0.5f, 1, {0.5f, 1, 1, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.h);
    const Color out = HSVToRGB(c.h, c.s, c.v);
    EXPECT_NEAR(out.r, c.rgb.r, 1e-5f);
    EXPECT_NEAR(out.g, c.rgb.g, 1e-5f);
    EXPECT_NEAR(out.b, c.rgb.b, 1e-5f);
    EXPECT_EQ(out.a, 1.0f);
  }
}

}  // namespace
}  // namespace platform
