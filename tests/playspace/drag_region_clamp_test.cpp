/*
 * Keeping a dragged object inside a floor polygon is tested at three levels: the clamp on a live
 * object, the static geometry helpers, and the component that supplies region corners. The clamp
 * combines a region and height range given through SetVisibleArea with a tuning record found
 * through ContentRegistry. Tests therefore set the region first and may then change the tuning
 * between calls. The polygon work takes place in x and z, and height follows rules of its own.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/config/GameTuningConfig.h"
#include "core/content/ContentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"
#include "playspace/DragRegionPolygon.h"
#include "playspace/DraggableObject.h"
#include "playspace/PlayspaceComponents.h"
#include "tests/support/WorldFixture.h"

using platform::Vec3;

namespace {

// Compares each axis within 1e-4, and the label tells which table row failed.
void ExpectNear(Vec3 actual, Vec3 expected, const char* label) {
  EXPECT_NEAR(actual.x, expected.x, 1e-4f) << label;
  EXPECT_NEAR(actual.y, expected.y, 1e-4f) << label;
  EXPECT_NEAR(actual.z, expected.z, 1e-4f) << label;
}

// Side 4 around the origin, so edges lie at 2 and a scale of 0.5 brings them to 1.
const std::vector<Vec3> kSquare{{-2, 0, -2}, {2, 0, -2}, {2, 0, 2}, {-2, 0, 2}};

class DragClampTest : public testsupport::WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    RegisterPlayspaceComponents();
    // The registry is given a reference to the fixture's own record, so a test changes the tuning
    // by writing to the member. TearDown clears the reference before that member is destroyed.
    Quorvel::Content::ContentRegistry::SetGameTuningConfig(platform::Ref<Quorvel::Config::GameTuningConfig>(&tuning));
    object = &world->CreateObject("apple").AddComponent<DraggableObject>();
  }
  void TearDown() override {
    Quorvel::Content::ContentRegistry::SetGameTuningConfig({});
    WorldFixture::TearDown();
  }

  Quorvel::Config::GameTuningConfig tuning;
  DraggableObject* object = nullptr;
};

TEST_F(DragClampTest, ConstrainsToTheRegionAndTheHeightRange) {
  struct Case {
    const char* label;
    float viewportScale;
    bool useCircle;
    Vec3 wanted;
    Vec3 expected;
  };
  // The circle's radius is half the smaller side times the scale: 4 / 2 * 0.5 = 1. So {3, 1, 3},
  // about 4.243 from the centre, lands at 3 / 4.243 = 0.70711 on both axes. The scale is held
  // between 0 and 1, and at 1 the polygon is used even with the circle flag set.
  const Case cases[] = {
      {"inside keeps x and z, clamps height", 1, false, {1, 3, 1}, {1, 2, 1}},
      {"below the range lifts", 1, false, {1, 0, -1}, {1, 0.5f, -1}},
      {"outside an edge goes to the edge", 1, false, {3, 1, 0.5f}, {2, 1, 0.5f}},
      {"beyond a corner goes to the corner", 1, false, {3, 1, 4}, {2, 1, 2}},
      {"circle flag has no effect at scale 1", 1, true, {3, 1, 0}, {2, 1, 0}},
      {"circle of a quarter of the smaller side", 0.5f, true, {3, 1, 0}, {1, 1, 0}},
      {"circle keeps an inner point", 0.5f, true, {0.5f, 1, 0.5f}, {0.5f, 1, 0.5f}},
      {"circle on a diagonal", 0.5f, true, {3, 1, 3}, {0.70711f, 1, 0.70711f}},
      {"scaled polygon without circle", 0.5f, false, {3, 1, 4}, {1, 1, 1}},
      {"scale above 1 reads as 1", 3, false, {3, 1, 0}, {2, 1, 0}},
      {"negative scale collapses to the centre", -1, false, {3, 1, 3}, {0, 1, 0}},
      {"negative scale with circle collapses too", -1, true, {3, 1, 3}, {0, 1, 0}},
  };
  object->SetVisibleArea(kSquare, 0.5f, 2.0f);
  for (const Case& c : cases) {
    // The region is not set again for each row; the same corners are clamped under each new
    // tuning.
    tuning.dragClampViewportScale = c.viewportScale;
    tuning.dragClampUseCircle = c.useCircle;
    ExpectNear(object->ConstrainToVisibleArea(c.wanted), c.expected, c.label);
  }
}

TEST_F(DragClampTest, TooFewCornersLeaveThePositionAsItIs) {
  // A height of 9 lies above the range's top of 2, so the results also show that without a usable
  // polygon the height is not clamped either.
  const Vec3 wanted{9, 9, 9};
  object->SetVisibleArea(std::vector<Vec3>{}, 0.5f, 2.0f);
  ExpectNear(object->ConstrainToVisibleArea(wanted), wanted, "no corners");
  object->SetVisibleArea(std::vector<Vec3>{{0, 0, 0}, {1, 0, 0}}, 0.5f, 2.0f);
  ExpectNear(object->ConstrainToVisibleArea(wanted), wanted, "two corners");
}

TEST_F(DragClampTest, TuningChangesApplyAtTheNextCall) {
  object->SetVisibleArea(kSquare, 0, 5);
  ExpectNear(object->ConstrainToVisibleArea({3, 1, 0}), {2, 1, 0}, "full region");
  // A quarter of the scale moves the edge from x = 2 to 0.5 with no new SetVisibleArea call.
  tuning.dragClampViewportScale = 0.25f;
  ExpectNear(object->ConstrainToVisibleArea({3, 1, 0}), {0.5f, 1, 0}, "shrunk region");
}

TEST_F(DragClampTest, WorksOnAConcaveOutlineOfEitherWinding) {
  // An L shape: the notch at the top right is outside.
  std::vector<Vec3> ell{{0, 0, 0}, {4, 0, 0}, {4, 0, 2}, {2, 0, 2}, {2, 0, 4}, {0, 0, 4}};
  object->SetVisibleArea(ell, 0, 5);
  // The point is 1 away from the edge at x = 2 and 1.5 away from the edge at z = 2, so it moves in
  // x and keeps its z.
  ExpectNear(object->ConstrainToVisibleArea({3, 1, 3.5f}), {2, 1, 3.5f}, "notch, clockwise: the nearer inner edge");
  std::vector<Vec3> reversed(ell.rbegin(), ell.rend());
  object->SetVisibleArea(reversed, 0, 5);
  ExpectNear(object->ConstrainToVisibleArea({3, 1, 3.5f}), {2, 1, 3.5f}, "notch, counter-clockwise");
  ExpectNear(object->ConstrainToVisibleArea({1, 1, 3}), {1, 1, 3}, "inside the long arm");
}

TEST(DragGeometryTest, PolygonMeasures) {
  const std::vector<Vec3> lifted{{-2, 7, -1}, {4, 0, -1}, {4, 0, 3}};
  // The x values -2, 4 and 4 average 2, and the z values -1, -1 and 3 average 1/3. The box centre
  // below uses the extremes instead, giving 1 and 1.
  ExpectNear(DraggableObject::ComputePolygonCenterXZ(lifted), {2, 7, 1.0f / 3}, "centre: vertex mean, first y");
  ExpectNear(DraggableObject::ComputeAabbCenterXZ(lifted), {1, 7, 1}, "box centre, first y");
  ExpectNear(DraggableObject::ComputePolygonCenterXZ({}), {0, 0, 0}, "empty centre");
  ExpectNear(DraggableObject::ComputeAabbCenterXZ({}), {0, 0, 0}, "empty box centre");
  // The box is 6 wide in x and 4 deep in z, and the smaller one counts.
  EXPECT_FLOAT_EQ(DraggableObject::ComputePolygonMinDimensionXZ(lifted), 4.0f);
  EXPECT_FLOAT_EQ(DraggableObject::ComputePolygonMinDimensionXZ(std::vector<Vec3>{{1, 0, 1}}), 0.0f);
}

TEST(DragGeometryTest, CircleAndSegmentClamps) {
  struct Case {
    const char* label;
    Vec3 point, center;
    float radius;
    Vec3 expected;
  };
  // In the last row the distance of 0 still exceeds the radius of -0.5, so the point is moved.
  // With no direction from the centre, +x is used and the signed radius gives 1 - 0.5 = 0.5.
  const Case cases[] = {
      {"inside stays", {0.5f, 3, 0}, {0, 0, 0}, 1, {0.5f, 3, 0}},
      {"outside moves onto the circle, y kept", {0, 3, -4}, {0, 0, 0}, 2, {0, 3, -2}},
      {"at the centre with a negative radius goes to +x", {1, 3, 1}, {1, 0, 1}, -0.5f, {0.5f, 3, 1}},
  };
  for (const Case& c : cases)
    ExpectNear(DraggableObject::ClampPointToCircleXZ(c.point, c.center, c.radius), c.expected, c.label);

  // The height comes from the segment, not from the point, so 5 becomes 0.
  ExpectNear(DraggableObject::GetClosestPointOnLineSegment({1, 5, 0}, {0, 0, 0}, {2, 0, 0}), {1, 0, 0}, "middle");
  ExpectNear(DraggableObject::GetClosestPointOnLineSegment({-3, 0, 0}, {0, 0, 0}, {2, 0, 0}), {0, 0, 0}, "before a");
  // Both ends coincide, so there is no length to project onto and the shared end is returned.
  ExpectNear(DraggableObject::GetClosestPointOnLineSegment({9, 0, 0}, {1, 1, 1}, {1, 1, 1}), {1, 1, 1}, "degenerate");
  ExpectNear(DraggableObject::GetClosestPointInPolygon({4, 2, 4}, {}), {4, 2, 4}, "no points");
}

TEST(DragGeometryTest, ScalingKeepsHeightsAndRefusesNegativeScale) {
  const std::vector<Vec3> square{{-2, 1, -2}, {2, 2, -2}, {2, 3, 2}};
  const auto half = DraggableObject::ScalePolygonAroundCenterXZ(square, 0.5f, {0, 0, 0});
  ASSERT_EQ(half.size(), 3u);
  ExpectNear(half[1], {1, 2, -1}, "scaled vertex");
  // A negative scale acts as 0, which puts each vertex on the centre rather than mirroring the
  // polygon through it.
  const auto none = DraggableObject::ScalePolygonAroundCenterXZ(square, -3, {1, 0, 1});
  for (const Vec3& v : none) {
    EXPECT_FLOAT_EQ(v.x, 1);
    EXPECT_FLOAT_EQ(v.z, 1);
  }
  EXPECT_TRUE(DraggableObject::ScalePolygonAroundCenterXZ({}, 2, {0, 0, 0}).empty());
}

class DragRegionPolygonTest : public testsupport::WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    RegisterPlayspaceComponents();
  }
};

TEST_F(DragRegionPolygonTest, GivesWorldVerticesAtTheClampHeight) {
  auto& object = world->CreateObject("region");
  object.GetTransform().SetPosition({10, 5, 0});
  object.GetTransform().SetRotation(platform::Euler(0, 90, 0));
  // The default corners are used: the first is at local x -2 and z -1.5. The yaw turns these into
  // world z 2 and x 10 - 1.5, and the default clamp height replaces the object's height of 5 with
  // 0.
  auto& region = object.AddComponent<Quorvel::Engine::Themes::DragRegionPolygon>();
  std::vector<Vec3> vertices;
  ASSERT_TRUE(region.TryGetDragRegion(vertices));
  ASSERT_EQ(vertices.size(), 4u);
  // A yaw of 90 degrees turns local +x onto world -z.
  ExpectNear(vertices[0], {10 - 1.5f, 0, 2}, "first corner");
  ExpectNear(vertices[2], {10 + 1.5f, 0, -2}, "third corner");
}

TEST_F(DragRegionPolygonTest, NanHeightKeepsTheTransformedHeights) {
  auto& object = world->CreateObject("region");
  object.GetTransform().SetRotation(platform::Euler(0, 0, 30));
  auto& region = object.AddComponent<Quorvel::Engine::Themes::DragRegionPolygon>();
  // NaN stands for no clamp height, so the roll stays visible in the corners: 2 * sin(30 degrees)
  // = 1 up on one side and 1 down on the other.
  region.clampToWorldY = std::numeric_limits<float>::quiet_NaN();
  std::vector<Vec3> vertices;
  ASSERT_TRUE(region.TryGetDragRegion(vertices));
  // Rolled about z: +x local rises, -x local sinks.
  EXPECT_NEAR(vertices[1].y, 2 * std::sin(30 * 3.14159265f / 180), 1e-4f);
  EXPECT_NEAR(vertices[0].y, -vertices[1].y, 1e-4f);
}

TEST_F(DragRegionPolygonTest, EditingOperationsAndTooFewPoints) {
  auto& region = world->CreateObject("region").AddComponent<Quorvel::Engine::Themes::DragRegionPolygon>();
  // Starting from an empty list, the inserts give 1, then 1 and 3, then 1, 2 and 3. Inserting
  // clamps a bad index, while setting and removing ignore it.
  region.localPoints.clear();
  region.InsertLocalPoint(-5, {1, 0, 0});   // clamped to the front
  region.InsertLocalPoint(99, {3, 0, 0});   // clamped to the end
  region.InsertLocalPoint(1, {2, 0, 0});
  region.SetLocalPoint(7, {9, 9, 9});       // ignored
  region.RemoveLocalPointAt(-1);            // ignored
  ASSERT_EQ(region.GetLocalPoints().size(), 3u);
  EXPECT_FLOAT_EQ(region.GetLocalPoints()[1].x, 2);
  EXPECT_FLOAT_EQ(region.GetLocalPoints()[2].x, 3);

  region.RemoveLocalPointAt(0);
  // Starts with a stale vertex to show that a refusal, here for two remaining points, also empties
  // the output.
  std::vector<Vec3> vertices{{1, 1, 1}};
  EXPECT_FALSE(region.TryGetDragRegion(vertices));
  EXPECT_TRUE(vertices.empty());
}

}  // namespace
