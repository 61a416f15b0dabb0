/*
 * Checks that a camera's conversions between world, viewport and screen agree with each other and
 * with plain trigonometry, and which camera counts as the main one. The fixture fixes the screen
 * at 1920 x 1080 and tests place cameras in its world, then send points through a ray and back.
 * Screen size and running platform are static settings, so they are reset after use, while ambient
 * light goes with the world. Screen pixels count from the bottom left, and angles are in degrees.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <fmt/format.h>

#include "platform/render/Camera.h"
#include "platform/render/PlatformInfo.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/Screen.h"
#include "tests/support/WorldFixture.h"

using namespace platform;

namespace {

constexpr float kEps = 1e-3f;

void ExpectNear(Vec3 actual, Vec3 expected, float eps = kEps) {
  EXPECT_NEAR(actual.x, expected.x, eps);
  EXPECT_NEAR(actual.y, expected.y, eps);
  EXPECT_NEAR(actual.z, expected.z, eps);
}

// Gives each test a world and a known screen size, on which the written-out pixel numbers depend.
class CameraTest : public testsupport::WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    Screen::SetSize(1920, 1080);
  }
  // Undoes SetUp in reverse, so the changed size does not reach tests outside this suite.
  void TearDown() override {
    Screen::ResetSize();
    WorldFixture::TearDown();
  }
  // The camera sits on a new object of the current world, so after ResetWorld a test has to make
  // another one instead of keeping the old reference.
  Camera& MakeCamera(Vec3 position, Vec3 euler, float fov = 60.0f, std::string name = "cam") {
    auto& o = world->CreateObject(std::move(name));
    o.GetTransform().SetPosition(position);
    o.GetTransform().SetRotation(Euler(euler));
    auto& c = o.AddComponent<Camera>();
    c.fieldOfView = fov;
    return c;
  }
};

// Goes from pixel to ray, to a point on that ray, to the screen and back to the world. A slip in
// one direction alone breaks the loop, and the turned poses bring in the rotation as well.
TEST_F(CameraTest, ScreenRaysAndWorldToScreenAgreeForEveryPose) {
  struct Pose {
    const char* name;
    Vec3 position, euler;
    float fov;
  };
  const Pose poses[] = {
      {"identity", {0, 0, 0}, {0, 0, 0}, 60},
      {"mode camera", {0, 20.5f, -16.8f}, {68, 0, 0}, 12},
      {"yawed and tilted up", {3, 1, 2}, {-10, 30, 0}, 45},
      {"rolled", {-4, 2, 7}, {20, -60, 15}, 90},
  };
  // The four corners, the centre, and two lopsided pixels that would give away swapped or mirrored
  // axes.
  const Vec2 pixels[] = {{0, 0}, {1920, 0}, {1920, 1080}, {0, 1080}, {960, 540}, {123, 987}, {1700, 40}};
  for (const auto& pose : poses) {
    SCOPED_TRACE(pose.name);
    ResetWorld();
    Camera& cam = MakeCamera(pose.position, pose.euler, pose.fov);
    const Vec3 forward = cam.GetTransform().Forward();
    for (Vec2 px : pixels) {
      SCOPED_TRACE(fmt::format("pixel ({}, {})", px.x, px.y));
      const Ray ray = cam.ScreenPointToRay(px);
      EXPECT_NEAR(glm::length(ray.direction), 1.0f, 1e-5f);
      // The origin lies on the near plane.
      EXPECT_NEAR(glm::dot(ray.origin - pose.position, forward), cam.nearClipPlane, 1e-4f);
      // Measured along the ray from the near plane, not from the camera.
      for (float distance : {1.0f, 40.0f}) {
        const Vec3 world = ray.GetPoint(distance);
        const Vec3 screen = cam.WorldToScreenPoint(world);
        EXPECT_NEAR(screen.x, px.x, 0.05f);
        EXPECT_NEAR(screen.y, px.y, 0.05f);
        // The z of a screen point is the depth along the camera's forward direction, not the
        // straight distance; ScreenToWorldPoint needs that same depth to find the point again.
        EXPECT_NEAR(screen.z, glm::dot(world - pose.position, forward), 1e-3f);
        ExpectNear(cam.ScreenToWorldPoint(screen), world, 2e-3f);
      }
    }
  }
}

TEST_F(CameraTest, TheFrustumEdgesFollowTheVerticalFieldOfViewAndTheAspect) {
  Camera& cam = MakeCamera({0, 0, 0}, {0, 0, 0}, 60);
  // Half of the 60 degree field of view at depth 10, about 5.77. Multiplied by the aspect it gives
  // a half width of about 10.26, so the field of view is the vertical one.
  const float up = 10 * std::tan(glm::radians(30.0f));
  const float right = up * 1920.0f / 1080.0f;
  ExpectNear(cam.WorldToScreenPoint({0, 0, 10}), {960, 540, 10});
  ExpectNear(cam.WorldToScreenPoint({0, up, 10}), {960, 1080, 10});
  ExpectNear(cam.WorldToScreenPoint({right, 0, 10}), {1920, 540, 10});
  ExpectNear(cam.WorldToScreenPoint({-right, -up, 10}), {0, 0, 10});
  // Behind the camera the depth is negative.
  EXPECT_LT(cam.WorldToScreenPoint({0, 0, -5}).z, 0.0f);
}

TEST_F(CameraTest, ViewportCornersMatchTheScreenCorners) {
  Camera& cam = MakeCamera({1, 2, 3}, {15, 40, 0}, 50);
  // Half of 50 degrees gives 0.466, and the aspect is 1.778, so the top right corner points along
  // (0.829, 0.466, 1) in camera space.
  const float th = std::tan(glm::radians(25.0f)), a = 1920.0f / 1080.0f;
  const Quat q = cam.GetTransform().Rotation();
  struct Corner {
    Vec2 viewport, pixels, local;  // local: camera-space x, y of the direction at depth 1
  };
  const Corner corners[] = {
      {{0, 0}, {0, 0}, {-th * a, -th}},
      {{1, 0}, {1920, 0}, {th * a, -th}},
      {{1, 1}, {1920, 1080}, {th * a, th}},
      {{0, 1}, {0, 1080}, {-th * a, th}},
  };
  for (const auto& c : corners) {
    SCOPED_TRACE(fmt::format("viewport ({}, {})", c.viewport.x, c.viewport.y));
    const Ray byViewport = cam.ViewportPointToRay(c.viewport);
    const Ray byScreen = cam.ScreenPointToRay(c.pixels);
    ExpectNear(byViewport.origin, byScreen.origin, 1e-5f);
    ExpectNear(byViewport.direction, byScreen.direction, 1e-5f);
    // An answer worked out without the camera's own conversions, so two rays that are wrong in the
    // same way would still fail.
    ExpectNear(byViewport.direction, glm::normalize(q * Vec3(c.local, 1.0f)), 1e-5f);
    const Vec3 back = cam.WorldToViewportPoint(byViewport.GetPoint(5));
    EXPECT_NEAR(back.x, c.viewport.x, 1e-5f);
    EXPECT_NEAR(back.y, c.viewport.y, 1e-5f);
  }
}

TEST_F(CameraTest, ModeCameraCentreRayGoesDownAndForwardOntoTheZones) {
  Camera& cam = MakeCamera({0, 20.5f, -16.8f}, {68, 0, 0}, 12);
  const Ray centre = cam.ScreenPointToRay(Vec2(960, 540));
  ExpectNear(centre.direction, {0, -std::sin(glm::radians(68.0f)), std::cos(glm::radians(68.0f))}, 1e-5f);
  // It meets the floor in front of the camera, near the play area.
  const float t = -centre.origin.y / centre.direction.y;
  const Vec3 floor = centre.GetPoint(t);
  EXPECT_NEAR(floor.x, 0.0f, 1e-4f);
  // The near-plane start lies on the same line through the camera, so plain trigonometry holds:
  // 20.5 / tan 68° is about 8.28, which puts the hit at z = -8.52.
  EXPECT_NEAR(floor.z, -16.8f + 20.5f / std::tan(glm::radians(68.0f)), 1e-3f);
  // The bottom of the screen hits the floor nearer the camera than the top.
  const Ray bottom = cam.ScreenPointToRay(Vec2(960, 0)), top = cam.ScreenPointToRay(Vec2(960, 1080));
  // With 12 degrees of view the bottom ray dips 74 degrees and the top ray 62, so they land about
  // 5.9 and 10.9 in front of the camera.
  EXPECT_LT(bottom.GetPoint(-bottom.origin.y / bottom.direction.y).z, top.GetPoint(-top.origin.y / top.direction.y).z);
}

TEST_F(CameraTest, AZeroScreenSizeDividesByNothing) {
  Camera& cam = MakeCamera({0, 5, 0}, {30, 0, 0});
  // Either side may be zero on its own. A plain width / height would give infinity, zero or no
  // number at all for these three.
  for (auto [w, h] : {std::pair{1920, 0}, std::pair{0, 1080}, std::pair{0, 0}}) {
    SCOPED_TRACE(fmt::format("{}x{}", w, h));
    Screen::SetSize(w, h);
    // The aspect falls back to 1 when either side is zero.
    EXPECT_EQ(cam.Aspect(), 1.0f);
    const Ray r = cam.ScreenPointToRay(Vec2(100, 100));
    EXPECT_FALSE(IsNaN(r.origin) || IsNaN(r.direction));
    const Vec3 s = cam.WorldToScreenPoint({0, 0, 10});
    EXPECT_TRUE(std::isfinite(s.x) && std::isfinite(s.y) && std::isfinite(s.z));
  }
  // A point on the camera plane gives a finite answer too.
  const Vec3 onPlane = cam.WorldToViewportPoint(cam.GetTransform().Position() + cam.GetTransform().Right());
  EXPECT_TRUE(std::isfinite(onPlane.x) && std::isfinite(onPlane.y));
}

TEST_F(CameraTest, MainIsTheFirstEnabledTaggedCameraElseTheFirstCamera) {
  EXPECT_EQ(Camera::Main(), nullptr);
  Camera& plain = MakeCamera({}, {}, 60, "plain");
  EXPECT_EQ(Camera::Main(), &plain);

  // Two tagged cameras that must not count: this one is on an inactive object, the next is itself
  // disabled.
  Camera& hidden = MakeCamera({}, {}, 60, "hidden");
  hidden.Object().SetTag(Camera::kMainCameraTag);
  hidden.Object().SetActive(false);
  Camera& off = MakeCamera({}, {}, 60, "off");
  off.Object().SetTag(Camera::kMainCameraTag);
  off.SetEnabled(false);
  EXPECT_EQ(Camera::Main(), &plain);

  Camera& main = MakeCamera({}, {}, 60, "main");
  main.Object().SetTag(Camera::kMainCameraTag);
  EXPECT_EQ(Camera::Main(), &main);
  // Only cameras in use are listed, in the order they were made.
  EXPECT_EQ(Camera::AllCameras(), (std::vector<Camera*>{&plain, &main}));

  world->Destroy(&main.Object());
  EXPECT_EQ(Camera::Main(), &plain);  // a destroyed camera reads as gone at once
}

TEST_F(CameraTest, AmbientLightBelongsToTheWorld) {
  const Color teal{0.1f, 0.5f, 0.5f, 1};
  RenderSettings::SetAmbientLight(teal);
  EXPECT_EQ(RenderSettings::AmbientLight(), teal);
  ResetWorld();
  // The colour was set on the old world, so the new one starts from the default.
  EXPECT_EQ(RenderSettings::AmbientLight(), RenderSettings::kDefaultAmbientLight);
}

TEST(PlatformInfoTest, TheRunningPlatformCanBeSetAndNamed) {
  EXPECT_EQ(Platform::Current(), Platform::BuildPlatform());
  Platform::SetCurrent(RuntimePlatform::Android);
  EXPECT_EQ(Platform::Name(), "Android");
  EXPECT_TRUE(Platform::IsMobile(Platform::Current()));
  // The override is static and would otherwise stay Android for later tests.
  Platform::ResetCurrent();
#if defined(__linux__) && !defined(__ANDROID__)
  EXPECT_EQ(Platform::Name(), "LinuxPlayer");
#endif
}

}  // namespace
