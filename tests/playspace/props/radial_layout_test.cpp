/*
 * Checks where a radial layout puts the children of its object, and when it does so again. The
 * first test runs each spacing mode through a table, reading positions back as angles. The second
 * changes the children and the radius of one ring and watches which changes take effect at the
 * next step and which at once.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <fmt/format.h>

#include "playspace/props/RadialLayout.h"
#include "tests/support/WorldFixture.h"

namespace propstest {
namespace {

using Spacing = RadialLayout::SpacingMode;

class RadialLayoutTest : public testsupport::WorldFixture {
 protected:
  RadialLayout& Layout(int children) {
    auto& object = world->CreateObject("ring");
    for (int i = 0; i < children; ++i) object.CreateChild(fmt::format("c{}", i));
    auto& layout = object.AddComponent<RadialLayout>();
    layout.radius = 2;
    return layout;
  }
  // Angle in degrees of each child's local position.
  static std::vector<float> Angles(const RadialLayout& layout) {
    // The radius and the plane are checked here as well, so the tests that use the angles need to
    // compare nothing else. A child off the circle of radius 2 fails even if its angle is right.
    std::vector<float> out;
    for (std::size_t i = 0; i < layout.Object().ChildCount(); ++i) {
      const auto p = layout.Object().Child(i)->GetTransform().LocalPosition();
      EXPECT_NEAR(std::hypot(p.x, p.y), 2, 1e-4f);
      EXPECT_EQ(p.z, 0);
      out.push_back(glm::degrees(std::atan2(p.y, p.x)));
    }
    return out;
  }
};

TEST_F(RadialLayoutTest, PlacesChildrenOnTheCircleByItsSpacing) {
  struct Case {
    const char* name;
    int children;
    Spacing mode;
    float start;
    std::vector<float> degrees;  // as atan2 reads them, in (-180, 180]
  };
  // Even spacing divides the range by the gaps, not the children: 360 / 3 = 120 for four, and 240
  // reads back as -120. Auto spacing centres its steps, so two children land at 90 - 11.25 and 90
  // + 11.25. The custom step is 45 here.
  const Case cases[] = {
      // 0, 120, 240, 360: the first and the last share a spot.
      {"even 0..360", 4, Spacing::EvenSpacing, 0, {0, 120, -120, 0}},
      {"auto centres five on the start", 5, Spacing::AutoSpacing, 0, {-45, -22.5f, 0, 22.5f, 45}},
      {"auto: two a 22.5 step apart around 90", 2, Spacing::AutoSpacing, 90, {78.75f, 101.25f}},
      {"custom step", 3, Spacing::CustomStep, 10, {10, 55, 100}},
      {"one child sits at the start", 1, Spacing::EvenSpacing, 30, {30}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ResetWorld();
    auto& layout = Layout(c.children);
    layout.spacingMode = c.mode;
    layout.startAngle = c.start;
    Step();
    const auto angles = Angles(layout);
    ASSERT_EQ(angles.size(), c.degrees.size());
    for (std::size_t i = 0; i < angles.size(); ++i) EXPECT_NEAR(angles[i], c.degrees[i], 1e-3f) << i;
  }
}

TEST_F(RadialLayoutTest, LaysOutAgainWhenItsChildrenChangeOrItsRadiusIsWritten) {
  auto& layout = Layout(3);
  layout.Object().Child(2)->SetActive(false);
  Step();
  // Two active children: 0 and 360.
  EXPECT_LT(glm::length(layout.Object().Child(1)->GetTransform().LocalPosition() -
                        layout.Object().Child(0)->GetTransform().LocalPosition()),
            1e-4f);

  layout.Object().Child(2)->SetActive(true);
  Step();
  EXPECT_NEAR(layout.Object().Child(1)->GetTransform().LocalPosition().x, -2, 1e-4f) << "three children: 0, 180, 360";

  // No step follows, so the new radius has to move the children within the call. Child 1 stays at
  // 180 degrees and goes from x = -2 to x = -4.
  layout.SetRadius(4);
  EXPECT_NEAR(layout.Object().Child(1)->GetTransform().LocalPosition().x, -4, 1e-4f);

  layout.autoUpdateOnChildChange = false;
  // With automatic updates off, the new child keeps the local origin it was created at.
  layout.Object().CreateChild("late");
  Step();
  EXPECT_EQ(layout.Object().Child(3)->GetTransform().LocalPosition(), platform::Vec3(0, 0, 0));
}

}  // namespace
}  // namespace propstest
