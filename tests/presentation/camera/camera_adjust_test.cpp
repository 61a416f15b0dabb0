/*
 * Drives CameraAdjust frame by frame and checks which field of view and position it gives the
 * camera for a screen size. Typically a test sets the screen, builds the camera with
 * MakeFramedCamera, steps the world, then reads the camera or the captured log. Some tests cover
 * the times when the framing has to wait: a counting phase, a mode camera over the zones, and a
 * screen with no height. Screen size and both hold flags are static state shared between tests, so
 * the fixture resets them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "core/modes/CountingPhaseState.h"
#include "core/modes/GameModeCameraController.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderComponents.h"
#include "platform/render/Screen.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"
#include "playspace/DropZone.h"
#include "presentation/camera/CameraAdjust.h"
#include "tests/support/LogCapture.h"
#include "tests/support/WorldFixture.h"

using platform::Vec3;
using Quorvel::Engine::Modes::GameModeCameraController;

namespace {

class CameraAdjustTest : public testsupport::WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    platform::RegisterRenderComponents();
    // A flag left on by an earlier test would hold back the framing that these tests expect.
    CountingPhaseState::SetActive(false);
    GameModeCameraController::ClearTransitionFlag();
  }
  void TearDown() override {
    platform::Screen::ResetSize();
    CountingPhaseState::SetActive(false);
    GameModeCameraController::ClearTransitionFlag();
    WorldFixture::TearDown();
  }

  // A camera whose four records the scene left unset, so the built-in framings apply.
  CameraAdjust& MakeFramedCamera() {
    auto& object = world->CreateObject("Main Camera");
    // Differs from every framing expected below, so a position check passes only if a framing was
    // really applied.
    object.GetTransform().SetPosition({5, 5, 5});
    camera = &object.AddComponent<platform::Camera>();
    auto& framing = object.AddComponent<CameraAdjust>();
    // A field of view of 0 marks a record as unset; the positions need no clearing.
    for (CameraSettings* s : {&framing.defaultSettings, &framing.ratio4x3Settings, &framing.ratio16x10Settings,
                              &framing.superWideSettings})
      s->fieldOfView = 0;
    return framing;
  }
  Vec3 Position() const { return camera->GetTransform().Position(); }

  // Set by MakeFramedCamera and owned by the world, so Position() needs that call first, and again
  // after ResetWorld.
  platform::Camera* camera = nullptr;
};

TEST_F(CameraAdjustTest, TheRatioPicksTheFraming) {
  struct Case {
    int width, height;
    const char* line;
    float fieldOfView;
    Vec3 position;
  };
  // The rows pin the limits: 1.35 still counts as 4:3 and 1.65 still as 16:10, while 2.1 already
  // counts as super wide. 1920 / 1080 = 1.778 lies between the last two limits and gets the
  // default.
  const Case cases[] = {
      {1024, 768, "Using 4:3 settings", 14, {0, 21, -17}},
      {1350, 1000, "Using 4:3 settings", 14, {0, 21, -17}},  // 1.35 itself
      {1280, 800, "Using 16:10 settings", 12.6f, {0, 20.5f, -17}},
      {1650, 1000, "Using 16:10 settings", 12.6f, {0, 20.5f, -17}},  // 1.65 itself
      {1920, 1080, "Using 16:9 default settings", 12, {0, 20.5f, -16.8f}},
      {2100, 1000, "Using super wide settings", 12, {0, 20.5f, -16.75f}},  // 2.1 itself
      {2400, 1080, "Using super wide settings", 12, {0, 20.5f, -16.75f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    ResetWorld();
    platform::Screen::SetSize(c.width, c.height);
    // A fresh capture per case, because neighbouring rows expect the same line and an earlier one
    // must not satisfy them.
    testsupport::LogCapture log;
    MakeFramedCamera();
    Step();
    // The log line tells the branches apart more clearly than the pose: 16:9 and super wide share
    // a field of view of 12 and differ by only 0.05 in z.
    EXPECT_TRUE(log.Contains(c.line));
    EXPECT_TRUE(log.Contains("Current aspect ratio: "));
    EXPECT_FLOAT_EQ(camera->fieldOfView, c.fieldOfView);
    EXPECT_EQ(Position(), c.position);
  }
}

TEST_F(CameraAdjustTest, AFramingTheSceneSetIsKept) {
  auto& framing = MakeFramedCamera();
  framing.defaultSettings = CameraSettings{20, {1, 30, -20}};
  Step();
  EXPECT_FLOAT_EQ(camera->fieldOfView, 20);
  EXPECT_EQ(Position(), Vec3(1, 30, -20));
  // Compares addresses: the getter hands out the record itself, not a copy with equal values.
  EXPECT_EQ(&framing.GetCurrentAspectRatioSettings(), &framing.defaultSettings);
}

TEST_F(CameraAdjustTest, ARatioChangedWhileHeldIsAppliedOnTheFirstFreeFrame) {
  auto& zone = world->CreateObject("Zone").AddComponent<DropZone>();
  GameModeCameraController mover(nullptr);  // without a camera its move ends at once, the flag set
  struct Case {
    const char* hold;
    std::function<void()> start, end;
  };
  const Case cases[] = {
      {"counting phase", [] { CountingPhaseState::SetActive(true); }, [] { CountingPhaseState::SetActive(false); }},
      {"mode camera over the zones",
       [&] { zone.StartRoutine(mover.TransitionToDropZones({platform::Ref<DropZone>(&zone)}, 26, -10.5f, 68, 1)); },
       [] { GameModeCameraController::ClearTransitionFlag(); }},
  };
  MakeFramedCamera();
  Step();
  // The cases share one camera, so each must begin and end framed for 16:9.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hold);
    c.start();
    platform::Screen::SetSize(1024, 768);
    Steps(5);
    EXPECT_FLOAT_EQ(camera->fieldOfView, 12) << "held at 16:9";
    EXPECT_EQ(Position(), Vec3(0, 20.5f, -16.8f));
    c.end();
    Step();
    EXPECT_FLOAT_EQ(camera->fieldOfView, 14) << "4:3 on the first free frame";
    EXPECT_EQ(Position(), Vec3(0, 21, -17));
    // Back to 16:9 for the next case. This is an ASSERT because a wrong start would make that
    // case's held values meaningless.
    platform::Screen::SetSize(1920, 1080);
    Step();
    ASSERT_FLOAT_EQ(camera->fieldOfView, 12);
  }
}

TEST_F(CameraAdjustTest, AScreenWithoutHeightLeavesTheFramingAndTheRecordedRatioAlone) {
  MakeFramedCamera();
  Step();  // framed for 1920 x 1080, and the ratio recorded
  // With no height there is no usable ratio: 1920 / 0 is not finite and 0 / 0 is undefined.
  for (const auto& size : {std::pair{1920, 0}, std::pair{0, 0}}) {
    SCOPED_TRACE(std::to_string(size.first) + "x" + std::to_string(size.second));
    testsupport::LogCapture log;
    platform::Screen::SetSize(size.first, size.second);
    Steps(3);
    EXPECT_FALSE(log.Contains("Current aspect ratio: ")) << "no framing while minimised";
    EXPECT_FLOAT_EQ(camera->fieldOfView, 12);
    EXPECT_EQ(Position(), Vec3(0, 20.5f, -16.8f));

    // Back at the size it had: the ratio recorded before is still the one applied.
    platform::Screen::SetSize(1920, 1080);
    Steps(3);
    EXPECT_FALSE(log.Contains("Current aspect ratio: "));
  }
  testsupport::LogCapture log;
  // The width alone changes nothing. Once the height returns, 1024 / 768 = 1.333 differs from the
  // recorded 1.778, so a single frame applies it.
  platform::Screen::SetSize(1024, 0);
  Step();
  platform::Screen::SetSize(1024, 768);
  Step();
  EXPECT_TRUE(log.Contains("Using 4:3 settings")) << "a new ratio after the pause is applied";
}

TEST_F(CameraAdjustTest, TheHeadlessScreenIsFramedAs16By9) {
  platform::Screen::ResetSize();
  testsupport::LogCapture log;
  MakeFramedCamera();
  Step();
  EXPECT_TRUE(log.Contains("Current aspect ratio: 1.778 (Screen: 1920x1080)"));
  EXPECT_TRUE(log.Contains("Using 16:9 default settings"));
}

TEST_F(CameraAdjustTest, WithoutACameraItOnlyReportsIt) {
  testsupport::LogCapture log;
  auto& object = world->CreateObject("Not a camera");
  object.AddComponent<CameraAdjust>();
  Step();
  // The second frame shows that the error is reported once and not on each update.
  Step();
  EXPECT_EQ(log.Count(platform::LogType::Error, "CameraAdjust: requires a Camera component on the same object."), 1);
  EXPECT_EQ(object.GetTransform().Position(), Vec3(0));
}

}  // namespace
