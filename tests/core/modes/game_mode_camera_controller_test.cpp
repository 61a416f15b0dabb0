/*
 * Steps camera moves frame by frame and compares the camera with positions worked out by hand. The
 * usual order is CaptureCurrentPosition, then TransitionToDropZones, then ResetToPosition or
 * ForceAdjustCamera; the capture comes first because the offsets and the way back are based on it.
 * IsAnyInTransitionPosition reads a static flag shared by all controllers, which goes up when a
 * move to the zones starts and down when the move back ends. The fixture's camera starts at (0,
 * 20.5, -16.8).
 */
#include <gtest/gtest.h>

#include <string>

#include "core/modes/GameModeCameraController.h"
#include "platform/base/TextForms.h"
#include "presentation/camera/CameraAdjust.h"
#include "tests/core/modes/ModeTestSupport.h"

using platform::Quat;
using platform::Vec3;
using Quorvel::Engine::Modes::GameModeCameraController;

namespace {

class ModeCameraTest : public modetest::ModeFixture {
 protected:
  Vec3 CameraPosition() const { return camera->GetTransform().Position(); }
};

// Compares axis by axis, so a failure shows which one is off. Failures are reported at these lines
// and not at the caller's, which is why the looped tests set a trace.
void ExpectNear(Vec3 a, Vec3 b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

TEST_F(ModeCameraTest, MoveFollowsSmoothstepAndLandsExactly) {
  struct Case {
    int frames;       // frames after the start frame, at 1/64 s each
    float expectedS;  // smoothstep of the elapsed fraction of 1 s
  };
  // The first step is taken in the start frame, so after n more frames (n + 1) / 64 s have passed.
  const Case cases[] = {{15, 0.15625f}, {31, 0.5f}, {47, 0.84375f}, {63, 1.0f}, {80, 1.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frames);
    // Starting from the origin without rotation makes the expected pose simply the target times s:
    // at s = 0.15625 the pitch is 9.375 degrees.
    camera->GetTransform().SetPosition({0, 0, 0});
    camera->GetTransform().SetRotation(Quat(1, 0, 0, 0));
    Step();  // one frame of 1/64 s, so the start frame's step is known
    GameModeCameraController controller(camera);
    const Vec3 target(8, 4, -2);
    const Quat rotation = platform::Euler(60, 0, 0);
    host->StartRoutine(controller.TransitionCamera(target, rotation, 1.0f));
    Steps(c.frames);
    ExpectNear(CameraPosition(), target * c.expectedS);
    Vec3 pitch = platform::EulerAngles(camera->GetTransform().Rotation());
    EXPECT_NEAR(pitch.x, 60.0f * c.expectedS, 0.05f);
    host->StopAllRoutines();  // the controller must outlive its moves
  }
}

// No frame is stepped here: StartRoutine runs the routine up to its first wait, and by then the
// camera must already be at the target.
TEST_F(ModeCameraTest, ZeroDurationTakesTheTargetInItsFirstStep) {
  GameModeCameraController controller(camera);
  host->StartRoutine(controller.TransitionCamera(Vec3(1, 2, 3), Quat(1, 0, 0, 0), 0.0f));
  ExpectNear(CameraPosition(), Vec3(1, 2, 3));
}

TEST_F(ModeCameraTest, OverTheZonesSetsTheFlagUntilTheMoveBackEnds) {
  MakeZone("left", {-2, 1, 4});
  MakeZone("right", {2, 3, 8});
  GameModeCameraController controller(camera);
  controller.CaptureCurrentPosition();
  // The flag is up from the start of the move, not from the arrival. 40 frames of 1/64 s make
  // 0.625 s, enough for the 0.5 s move.
  auto there = host->StartRoutine(controller.TransitionToDropZones(zones, 26, -10.5f, 68, 0.5f));
  EXPECT_TRUE(GameModeCameraController::IsAnyInTransitionPosition());
  Steps(40);
  EXPECT_FALSE(there.IsRunning());
  // Unscaled offsets above the zones' mean (y 2, z 6), at the captured x.
  ExpectNear(CameraPosition(), Vec3(0, 28, -4.5f));
  EXPECT_NEAR(platform::EulerAngles(camera->GetTransform().Rotation()).x, 68.0f, 0.05f);

  auto back = host->StartRoutine(
      controller.ResetToPosition(controller.GetCapturedPosition(), controller.GetCapturedRotation(), 0.5f));
  // The flag stays up on the way back too and drops when that move ends.
  EXPECT_TRUE(GameModeCameraController::IsAnyInTransitionPosition());
  Steps(40);
  EXPECT_FALSE(back.IsRunning());
  EXPECT_FALSE(GameModeCameraController::IsAnyInTransitionPosition());
  ExpectNear(CameraPosition(), Vec3(0, 20.5f, -16.8f));
}

TEST_F(ModeCameraTest, WithoutZonesNothingMovesAndNothingDivides) {
  GameModeCameraController controller(camera);
  controller.CaptureCurrentPosition();
  // With no zones there is no mean to take, so the captured position is returned.
  EXPECT_EQ(controller.CalculateOptimalCameraPosition({}, 26, -10.5f), Vec3(0, 20.5f, -16.8f));
  auto& gone = MakeZone("gone", {5, 5, 5});
  world->Destroy(&gone.Object());
  // The list still has an entry, but its zone is destroyed; it must count as no zone at all.
  EXPECT_EQ(controller.CalculateOptimalCameraPosition(zones, 26, -10.5f), Vec3(0, 20.5f, -16.8f));

  // The routine ends within StartRoutine and leaves the flag down, as the camera has not left its
  // place.
  auto move = host->StartRoutine(controller.TransitionToDropZones({}, 26, -10.5f, 68, 1.0f));
  EXPECT_FALSE(move.IsRunning());
  EXPECT_FALSE(GameModeCameraController::IsAnyInTransitionPosition());
  ExpectNear(CameraPosition(), Vec3(0, 20.5f, -16.8f));
}

TEST_F(ModeCameraTest, WithoutACameraTheMovesWarnAndTheFlagStaysSet) {
  testsupport::LogCapture log;
  GameModeCameraController controller(nullptr);
  // A live zone is needed, or the move would end early for want of zones before the missing camera
  // mattered.
  MakeZone("zone", {0, 0, 0});
  host->StartRoutine(controller.TransitionToDropZones(zones, 26, -10.5f, 68, 1.0f));
  EXPECT_TRUE(GameModeCameraController::IsAnyInTransitionPosition());
  // The move out raises the flag even without a camera, and this move back gives up without
  // lowering it.
  host->StartRoutine(controller.ResetToPosition(Vec3(0), Quat(1, 0, 0, 0), 1.0f));
  EXPECT_TRUE(GameModeCameraController::IsAnyInTransitionPosition());
  EXPECT_EQ(log.Count(platform::LogType::Warning, "Cannot transition camera - no camera reference"), 1);
  EXPECT_EQ(log.Count(platform::LogType::Warning, "Cannot reset camera - no camera reference"), 1);
}

TEST_F(ModeCameraTest, WithTheFramingTheOffsetsScaleByTheCapturedPose) {
  MakeZone("left", {-2, 1, 4});
  MakeZone("right", {2, 3, 8});  // mean y 2, z 6
  struct Case {
    Vec3 captured;
    bool framing;
    float height, depth;  // the offsets 26 and -10.5 as applied
  };
  const Case cases[] = {
      {{1.5f, 20.5f, -16.8f}, true, 26, -10.5f},   // the pose they were tuned for
      {{1.5f, 41, -16.8f}, true, 52, -10.5f},      // twice as high
      {{1.5f, 20.5f, -33.6f}, true, 26, -21},      // twice as far back
      {{1.5f, 10.25f, -8.4f}, true, 13, -5.25f},   // half of both
      {{1.5f, 41, -33.6f}, false, 26, -10.5f},     // no framing: as given
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(platform::ToText(c.captured) + (c.framing ? " framed" : " unframed"));
    auto& object = world->CreateObject("Camera " + std::to_string(++n));
    // Each case has its own camera, so a CameraAdjust added for one case does not switch on the
    // scaling in the next.
    auto& caseCamera = object.AddComponent<platform::Camera>();
    if (c.framing) object.AddComponent<CameraAdjust>();
    object.GetTransform().SetPosition(c.captured);
    GameModeCameraController controller(&caseCamera);
    // No frame runs between adding the framing and this capture, so the framing has not yet moved
    // the camera away from the case's pose.
    controller.CaptureCurrentPosition();
    ExpectNear(controller.CalculateOptimalCameraPosition(zones, 26, -10.5f), Vec3(1.5f, 2 + c.height, 6 + c.depth));
  }
}

TEST_F(ModeCameraTest, WithTheFramingTheMoveStartsFramedAndTheCleanUpReframes) {
  MakeZone("left", {-2, 1, 4});
  MakeZone("right", {2, 3, 8});
  auto& framing = camera->Object().AddComponent<CameraAdjust>();
  framing.defaultSettings = CameraSettings{10, {0, 20.5f, -16.8f}};
  Step();  // the framing starts and frames the camera once
  // Twice the tuned height doubles the height offset to 52, and the changed field of view makes
  // the next framing visible. The framing before the move must not alter the scale, which rests on
  // the captured pose.
  camera->GetTransform().SetPosition({0, 41, -16.8f});
  camera->fieldOfView = 30;
  GameModeCameraController controller(camera);
  controller.CaptureCurrentPosition();

  auto there = host->StartRoutine(controller.TransitionToDropZones(zones, 26, -10.5f, 68, 0.5f));
  EXPECT_EQ(camera->fieldOfView, 10) << "framed before the move";
  Steps(40);
  EXPECT_FALSE(there.IsRunning());
  ExpectNear(CameraPosition(), Vec3(0, 2 + 52, 6 - 10.5f));

  // Spoiled again, so that the 10 below can come only from ForceAdjustCamera.
  camera->fieldOfView = 30;
  controller.ForceAdjustCamera();
  ExpectNear(CameraPosition(), Vec3(0, 20.5f, -16.8f));
  EXPECT_EQ(camera->fieldOfView, 10) << "the framing, not the captured pose";
}

}  // namespace
