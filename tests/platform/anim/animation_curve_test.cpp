#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "platform/anim/AnimationCurve.h"

namespace platform {
namespace {

TEST(AnimationCurveTest, EaseInOutReachesHalfAtItsMidpointAndHoldsItsEnds) {
  const AnimationCurve c = AnimationCurve::EaseInOut(0, 0, 7, 1);
  EXPECT_FLOAT_EQ(c.Evaluate(3.5f), 0.5f);
  EXPECT_FLOAT_EQ(c.Evaluate(1.75f), 3 * 0.0625f - 2 * 0.015625f);  // 3s² − 2s³ at s = 1/4
  EXPECT_EQ(c.Evaluate(0), 0.0f);
  EXPECT_EQ(c.Evaluate(7), 1.0f);
  EXPECT_EQ(c.Evaluate(-3), 0.0f);
  EXPECT_EQ(c.Evaluate(100), 1.0f);
  EXPECT_FLOAT_EQ(c.Duration(), 7);

  const AnimationCurve down = AnimationCurve::EaseInOut(1, 10, 3, 4);
  EXPECT_FLOAT_EQ(down.Evaluate(2), 7);
  EXPECT_EQ(down.Evaluate(0), 10.0f);
}

TEST(AnimationCurveTest, TangentsAreScaledByTheSegmentLength) {
  // Slope 1 on both sides of a 2 s segment from 0 to 2 is the straight line v = t.
  const Keyframe keys[] = {{0, 0, 0, 1}, {2, 2, 1, 0}};
  const AnimationCurve c{keys};
  for (float t : {0.25f, 0.5f, 1.0f, 1.7f}) EXPECT_NEAR(c.Evaluate(t), t, 1e-6f) << t;

  // Leaving steeply upwards and arriving flat bulges above the eased line.
  const Keyframe steep[] = {{0, 0, 0, 4}, {1, 1, 0, 0}};
  EXPECT_GT(AnimationCurve(steep).Evaluate(0.25f), AnimationCurve::EaseInOut(0, 0, 1, 1).Evaluate(0.25f) + 0.3f);

  const AnimationCurve line = AnimationCurve::Linear(0, 1, 4, 3);
  EXPECT_FLOAT_EQ(line.Evaluate(1), 1.5f);
  EXPECT_FLOAT_EQ(line.Evaluate(3), 2.5f);
}

TEST(AnimationCurveTest, SeveralKeysInAnyOrder) {
  const Keyframe keys[] = {{3, -2}, {0, 0}, {1, 10}, {1, 99}};  // the second key at t = 1 is dropped
  const AnimationCurve c{keys};
  ASSERT_EQ(c.Keys().size(), 3u);
  EXPECT_EQ(c.Keys()[0].time, 0);
  EXPECT_EQ(c.Keys()[2].time, 3);
  EXPECT_FLOAT_EQ(c.Evaluate(1), 10);
  EXPECT_FLOAT_EQ(c.Evaluate(2), 4);  // midpoint of 10 -> -2
  EXPECT_FLOAT_EQ(c.Evaluate(0.5f), 5);
  EXPECT_FLOAT_EQ(c.Duration(), 3);
}

TEST(AnimationCurveTest, AddKeyKeepsTimeOrder) {
  AnimationCurve c;
  EXPECT_EQ(c.AddKey(2, 20), 0);
  EXPECT_EQ(c.AddKey(0, 0), 0);
  EXPECT_EQ(c.AddKey(1, 10), 1);
  EXPECT_EQ(c.AddKey(1, 55), -1);
  EXPECT_EQ(c.AddKey(std::numeric_limits<float>::quiet_NaN(), 1), -1);
  ASSERT_EQ(c.Keys().size(), 3u);
  EXPECT_FLOAT_EQ(c.Evaluate(1), 10);
}

TEST(AnimationCurveTest, DegenerateCurves) {
  EXPECT_EQ(AnimationCurve().Evaluate(5), 0.0f);
  EXPECT_EQ(AnimationCurve().Duration(), 0.0f);
  AnimationCurve one;
  one.AddKey(2, 7);
  for (float t : {-1.0f, 2.0f, 9.0f}) EXPECT_EQ(one.Evaluate(t), 7.0f);
  EXPECT_EQ(one.Duration(), 0.0f);
  EXPECT_EQ(one.Evaluate(std::numeric_limits<float>::quiet_NaN()), 7.0f);

  const AnimationCurve constant = AnimationCurve::Constant(0, 5, 2);
  for (float t : {-1.0f, 0.0f, 2.5f, 5.0f, 6.0f}) EXPECT_EQ(constant.Evaluate(t), 2.0f);
  EXPECT_EQ(AnimationCurve::EaseInOut(1, 3, 1, 8).Keys().size(), 1u);

  // An infinite tangent makes a step that holds the left value to the next key.
  const float inf = std::numeric_limits<float>::infinity();
  const Keyframe step[] = {{0, 1, 0, inf}, {1, 5, 0, 0}};
  EXPECT_EQ(AnimationCurve(step).Evaluate(0.99f), 1.0f);
  EXPECT_EQ(AnimationCurve(step).Evaluate(1.0f), 5.0f);
}

}  // namespace
}  // namespace platform
