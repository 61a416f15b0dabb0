/*
 * Checks the intro and outro moves of CameraTransitionController on a small scene built by hand.
 * The intro cuts to a close view, holds it and eases back; the outro eases to a close view and
 * stays there. MakeCamera builds and starts the camera, RecordHooks then notes the order and time
 * of the callbacks, and the step helpers advance the game. Expected poses are computed from
 * FocusPosition, Ease and Slerp. CameraAdjust shares the object: its enabled flag goes off for a
 * move, comes back after the intro and stays off after the outro.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/base/Time.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderComponents.h"
#include "platform/render/Screen.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"
#include "presentation/camera/CameraAdjust.h"
#include "presentation/camera/CameraTransitionController.h"
#include "tests/support/LogCapture.h"
#include "tests/support/WorldFixture.h"

using platform::Quat;
using platform::Vec3;

namespace {

void ExpectNear(Vec3 a, Vec3 b, float eps = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

// Same rotation: the quaternions are equal up to sign.
void ExpectSameRotation(Quat a, Quat b) { EXPECT_NEAR(std::abs(glm::dot(a, b)), 1.0f, 1e-5f); }

// The expected shape of the default curves. Ease(0.25) = 0.0625 * 2.5 = 0.15625, well apart from a
// linear 0.25, while Ease(0.5) = 0.5 matches a straight line, so the quarter point is the one that
// proves the easing.
float Ease(float t) { return t * t * (3 - 2 * t); }

const Vec3 kFramed{0, 20.5f, -16.8f};  // the 16:9 framing of the default 1920 x 1080 screen
// A pitch of 50 is far from the close view's 15, so a rotation that was not restored shows up.
const Quat kSceneRotation = platform::Euler(50, 0, 0);

class CameraTransitionTest : public testsupport::WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    platform::RegisterRenderComponents();
    // kFramed holds only for the default screen size, so this has to come before the framing is
    // applied.
    platform::Screen::ResetSize();
  }
  void TearDown() override {
    platform::Screen::ResetSize();
    WorldFixture::TearDown();
  }

  // The main camera as the scene has it: camera, framing and moves on one object, the moves not
  // started by themselves unless asked. The object is activated once everything is set.
  CameraTransitionController& MakeCamera(bool withFraming = true, bool autoStart = false) {
    auto& object = world->CreateObject("Main Camera");
    object.SetActive(false);
    // With a framing this position is replaced in the first step. Without one it is the pose that
    // the intro has to return to.
    object.GetTransform().SetPosition({3, 9, -4});
    object.GetTransform().SetRotation(kSceneRotation);
    camera = &object.AddComponent<platform::Camera>();
    if (withFraming) framing = &object.AddComponent<CameraAdjust>();
    moves = &object.AddComponent<CameraTransitionController>();
    // Auto-start is on by default, so it has to be switched off before the object becomes active.
    moves->autoStartOnEnable = autoStart;
    moves->introTargetObject = &world->CreateObject("Mascot");
    moves->introTargetObject->GetTransform().SetPosition(kMascot);
    moves->outroTargetObject = &world->CreateObject("Stage");
    moves->outroTargetObject->GetTransform().SetPosition(kStage);
    object.SetActive(true);
    Step();  // started: the framing applied
    return *moves;
  }

  // Records each hook as it is called, with the game time.
  void RecordHooks() {
    // The returned callback copies this and the name pointer, so it outlives the local factory.
    // The names are string literals, which last for the whole program.
    auto record = [this](const char* name) {
      return [this, name] { hooks.push_back({name, platform::Time::GameTime()}); };
    };
    // Writes into the current component, so MakeCamera has to come first.
    moves->OnIntroStarted = record("IntroStarted");
    moves->OnIntroCompleted = record("IntroCompleted");
    moves->OnHoldStarted = record("HoldStarted");
    moves->OnHoldCompleted = record("HoldCompleted");
    moves->OnReturnStarted = record("ReturnStarted");
    moves->OnReturnCompleted = record("ReturnCompleted");
    moves->OnOutroStarted = record("OutroStarted");
    moves->OnOutroCompleted = record("OutroCompleted");
  }
  std::vector<std::string> HookNames() const {
    std::vector<std::string> names;
    for (const auto& h : hooks) names.push_back(h.name);
    return names;
  }
  // Gives the time of the first call. A hook that never ran adds a failure and yields -1, so the
  // caller carries on with a value that no game time matches.
  double HookTime(const std::string& name) const {
    for (const auto& h : hooks)
      if (h.name == name) return h.time;
    ADD_FAILURE() << name << " never called";
    return -1;
  }
  // Searches all recorded hooks, so a name recorded earlier satisfies the wait at once. The step
  // limit keeps a hook that never comes from hanging the test.
  bool StepUntilHook(const std::string& name) {
    return StepUntil([&] {
      for (const auto& h : hooks)
        if (h.name == name) return true;
      return false;
    }, 2000);
  }

  Vec3 Position() const { return camera->GetTransform().Position(); }
  Quat Rotation() const { return camera->GetTransform().Rotation(); }

  static constexpr Vec3 kMascot{6, 0, 8};
  static constexpr Vec3 kStage{-2, 1, 4};

  struct Hook {
    std::string name;
    double time;
  };
  std::vector<Hook> hooks;
  platform::Camera* camera = nullptr;
  // Assigned only when MakeCamera is asked for a framing, so tests that build the camera without
  // one must not use it.
  CameraAdjust* framing = nullptr;
  CameraTransitionController* moves = nullptr;
};

TEST(CameraFocusPosition, LiftsTheDirectionBeforeTakingItsHorizontalParts) {
  struct Case {
    const char* what;
    Vec3 target, reference;
    float distance, height;
    Vec3 focus;
  };
  // The direction from target to reference is normalised, its y is replaced by 0.3, and it is
  // normalised again. For the first row that is (1, 0.3, 0) / sqrt(1.09), so a distance of 5 moves
  // the camera about 4.79 along x.
  const float flat = 1 / std::sqrt(1.09f);  // (1, 0.3, 0) normalised
  const float diagonal = std::sqrt(0.5f) / std::sqrt(1.09f);  // each horizontal part of (-0.707, 0.3, -0.707) normalised
  // The second row shows that y is replaced, not added to: (0, 10, -10) becomes (0, 0.707,
  // -0.707), then (0, 0.3, -0.707) with a squared length of 0.59, giving z = 1 - 4.60 = -3.60. The
  // height is added to the target's y. The last two rows have no horizontal part, and the result
  // must still be a finite point above the target.
  const Case cases[] = {
      {"level with the target", {0, 0, 0}, {10, 0, 0}, 5, 2, {5 * flat, 2, 0}},
      {"from above and behind", {1, 0, 1}, {1, 10, -9}, 5, 2, {1, 2, 1 - 5 * std::sqrt(0.5f) / std::sqrt(0.59f)}},
      {"diagonal", {0, 0, 0}, {-3, 0, -3}, 4, 1, {-4 * diagonal, 1, -4 * diagonal}},
      {"straight above: only the lift is left", {2, 1, 3}, {2, 11, 3}, 5, 2, {2, 3, 3}},
      {"at the target itself", {2, 1, 3}, {2, 1, 3}, 5, 2, {2, 3, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectNear(CameraTransitionController::FocusPosition(c.target, c.reference, c.distance, c.height), c.focus);
  }
}

// Scene files set every setting, the curves included; a curve left out keeps its ease.
TEST(CameraTransitionFields, TheSceneSetsEverySettingByItsName) {
  // The lookup by name below finds the type only once it is registered.
  CameraTransitionController::Register();
  const platform::ComponentType* type = platform::ComponentRegistry::Instance().Find("CameraTransitionController");
  ASSERT_NE(type, nullptr);
  const nlohmann::json fields = {
      {"focusDistance", 7},       {"focusHeight", 3},          {"xRotation", 10},          {"useCameraAdjustPosition", false},
      {"useCameraAdjustFOV", false}, {"customZoomFOV", 25},    {"holdDuration", 1},        {"returnDuration", 1.5},
      {"returnCurve", {{0, 0, 1, 1}, {1, 1, 1, 1}}}, {"outroDuration", 4}, {"outroFocusDistance", 6}, {"outroFocusHeight", 2.5},
      {"outroXRotation", 20},     {"outroMovementCurve", {{0, 0}, {0.5, 1}}}, {"outroCustomZoomFOV", 35},
      {"autoStartOnEnable", false}, {"autoStartDelay", 1},
  };
  // None of the values read here is an object reference, so this reader can answer such a request
  // with no object.
  struct NoReferences : platform::FieldReader {
    void DeferObjectReference(const nlohmann::json&, std::function<void(platform::SceneObject*)> assign) override {
      assign(nullptr);
    }
  } reader;
  auto component = type->create();
  for (const auto& [name, value] : fields.items()) {
    const platform::FieldInfo* field = type->FindField(name);
    // Stops at an unknown name, because the next use of the field would dereference null.
    ASSERT_NE(field, nullptr) << name;
    std::string error;
    EXPECT_TRUE(field->read(*component, value, reader, error)) << name << ": " << error;
  }
  // Only the presence of the two references is checked, since giving them a value takes objects
  // from a scene.
  for (const char* reference : {"introTargetObject", "outroTargetObject"}) EXPECT_NE(type->FindField(reference), nullptr);
  const auto& moves = static_cast<const CameraTransitionController&>(*component);
  EXPECT_FLOAT_EQ(moves.focusDistance, 7);
  EXPECT_FALSE(moves.useCameraAdjustFOV);
  EXPECT_FLOAT_EQ(moves.outroCustomZoomFOV, 35);
  // Slopes of 1 at both keys make a straight line. The default ease would give 0.15625 here, so
  // the value shows that the curve was replaced.
  EXPECT_FLOAT_EQ(moves.returnCurve.Evaluate(0.25f), 0.25f) << "the scene's straight line";
  EXPECT_FLOAT_EQ(moves.outroMovementCurve.Evaluate(0.5f), 1);
  EXPECT_FLOAT_EQ(moves.outroZoomCurve.Evaluate(0.25f), Ease(0.25f)) << "left out: the ease";
}

TEST_F(CameraTransitionTest, TheIntroCutsHoldsAndEasesBackToTheFraming) {
  MakeCamera();
  RecordHooks();
  // With the framing's own field of view the zoom would stay at 12 throughout. The custom 30 makes
  // both the cut and the return visible.
  moves->useCameraAdjustFOV = false;
  ExpectNear(Position(), kFramed);
  const double start = platform::Time::GameTime();

  // The cut happens inside this call, so the checks below need no step in between.
  moves->StartIntroSequence();
  // The close view, in the call: from the framing's position toward the mascot.
  const Vec3 focus = CameraTransitionController::FocusPosition(kMascot, kFramed, 5, 2);
  ExpectNear(Position(), focus);
  const Vec3 angles = platform::EulerAngles(Rotation());
  EXPECT_NEAR(angles.x, 15, 1e-3f) << "the pitch is the component's";
  const Vec3 look = platform::EulerAngles(platform::LookRotation(kMascot - focus));
  EXPECT_NEAR(angles.y, look.y, 1e-3f) << "the yaw looks at the target";
  EXPECT_FLOAT_EQ(camera->fieldOfView, 30);
  EXPECT_TRUE(moves->IsTransitionActive());
  EXPECT_FALSE(framing->Enabled()) << "the framing keeps still during the intro";
  // IntroCompleted marks the end of the cut, not of the sequence: the hold and the return are
  // still to come.
  EXPECT_EQ(HookNames(), (std::vector<std::string>{"IntroStarted", "IntroCompleted", "HoldStarted"}));

  ASSERT_TRUE(StepUntilHook("ReturnStarted"));
  // The hold can only end on a frame, so it may be up to one frame late; the tiny extra term
  // absorbs rounding.
  EXPECT_NEAR(HookTime("HoldCompleted") - start, 2, kFrame + 1e-9);
  ExpectNear(Position(), focus);  // the return's first frame shows where it starts

  // A quarter and a half of the 2 s return: eased, not linear.
  const Quat closeRotation = platform::Euler(angles);
  // The points lie 0.5 s and 1 s into the return. At the first, e = 0.15625 gives a field of view
  // of 30 - 18 * 0.15625 = 27.1875; at the second it is 21.
  for (float t : {0.25f, 0.5f}) {
    SCOPED_TRACE(t);
    while (platform::Time::GameTime() - HookTime("ReturnStarted") < 2 * t - 1e-9) Step();
    const float e = Ease(t);
    ExpectNear(Position(), focus + (kFramed - focus) * e);
    EXPECT_NEAR(camera->fieldOfView, 30 + (12 - 30) * e, 1e-3f);
    ExpectSameRotation(Rotation(), platform::Slerp(closeRotation, kSceneRotation, e));
  }

  ASSERT_TRUE(StepUntilHook("ReturnCompleted"));
  EXPECT_NEAR(HookTime("ReturnCompleted") - HookTime("ReturnStarted"), 2, kFrame + 1e-9);
  EXPECT_FALSE(moves->IsTransitionActive());
  // Compared exactly: the return has to end on the framing itself, not merely close to it.
  EXPECT_EQ(Position(), kFramed);
  EXPECT_FLOAT_EQ(camera->fieldOfView, 12);
  ExpectSameRotation(Rotation(), kSceneRotation);
  EXPECT_TRUE(framing->Enabled()) << "the framing has its flag back";
  EXPECT_EQ(HookNames(), (std::vector<std::string>{"IntroStarted", "IntroCompleted", "HoldStarted", "HoldCompleted",
                                                   "ReturnStarted", "ReturnCompleted"}));
}

TEST_F(CameraTransitionTest, TheIntroTakesTheFramingsFieldOfViewAndPositionByItsFlags) {
  struct Case {
    const char* what;
    bool withFraming, usePosition, useFieldOfView;
    Vec3 reference;
    float fieldOfView;
  };
  // Without a framing component both flags have no effect: the camera's own position is the
  // reference and the custom zoom of 30 applies.
  const Case cases[] = {
      {"framing position and field of view", true, true, true, kFramed, 12},
      {"custom zoom", true, true, false, kFramed, 30},
      {"from where the camera is", true, false, true, kFramed, 12},
      {"no framing component", false, true, true, {3, 9, -4}, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetWorld();
    MakeCamera(c.withFraming);
    // Moves the camera off the framing so that the two possible references give different close
    // views. No step follows before the intro, so the framing cannot interfere.
    if (!c.usePosition) camera->GetTransform().SetPosition(kFramed + Vec3(0, 0, -30));
    // When the position flag is off, the row's own reference is ignored in favour of the camera's
    // current position.
    const Vec3 reference = c.usePosition ? c.reference : Position();
    moves->useCameraAdjustPosition = c.usePosition;
    moves->useCameraAdjustFOV = c.useFieldOfView;
    moves->StartIntroSequence();
    ExpectNear(Position(), CameraTransitionController::FocusPosition(kMascot, reference, 5, 2));
    EXPECT_FLOAT_EQ(camera->fieldOfView, c.fieldOfView);
  }
}

TEST_F(CameraTransitionTest, WithoutTheFramingTheIntroReturnsToTheCamerasOwnPose) {
  // Has to exist before MakeCamera, since the message appears while the camera is being built and
  // started.
  testsupport::LogCapture log;
  MakeCamera(false);
  EXPECT_TRUE(log.Contains(
      "CameraTransitionController: No CameraAdjust component found. Camera settings will use current transform "
      "values."));
  // Changed after the camera has started, so the return to 40 shows that the pose is taken when
  // the intro begins, not at start-up.
  camera->fieldOfView = 40;
  moves->holdDuration = 0.5f;
  moves->returnDuration = 0.5f;
  moves->StartIntroSequence();
  // Proves that the camera left its pose; otherwise the checks after the return would pass without
  // any move.
  ASSERT_NE(Position(), Vec3(3, 9, -4));
  ASSERT_TRUE(StepUntil([&] { return !moves->IsTransitionActive(); }, 500));
  EXPECT_EQ(Position(), Vec3(3, 9, -4));
  EXPECT_FLOAT_EQ(camera->fieldOfView, 40);
  ExpectSameRotation(Rotation(), kSceneRotation);
}

TEST_F(CameraTransitionTest, WithoutAHoldTheReturnStartsInTheStepOfTheCut) {
  MakeCamera();
  RecordHooks();
  moves->holdDuration = 0;
  moves->StartIntroSequence();
  // A hold of zero skips both hold hooks, so code waiting for HoldCompleted is not called in that
  // case.
  EXPECT_EQ(HookNames(), (std::vector<std::string>{"IntroStarted", "IntroCompleted", "ReturnStarted"}));
  // The return has begun but its first frame still shows the close view, so there is no jump.
  ExpectNear(Position(), CameraTransitionController::FocusPosition(kMascot, kFramed, 5, 2));
  ASSERT_TRUE(StepUntilHook("ReturnCompleted"));
  EXPECT_EQ(Position(), kFramed);
}

TEST_F(CameraTransitionTest, TheOutroEasesToTheCloseViewAndTheFramingStopsFollowingTheScreen) {
  MakeCamera();
  RecordHooks();
  moves->useCameraAdjustFOV = false;
  moves->RunCameraOutroSequence();
  const double start = platform::Time::GameTime();
  EXPECT_FALSE(framing->Enabled());
  EXPECT_TRUE(moves->IsTransitionActive());
  const Vec3 focus = CameraTransitionController::FocusPosition(kStage, kFramed, 5, 2);
  Vec3 endAngles = platform::EulerAngles(platform::LookRotation(kStage - focus));
  // Only the yaw comes from looking at the target; the pitch is the component's fixed 15.
  endAngles.x = 15;
  const Quat endRotation = platform::Euler(endAngles);

  // The points lie 0.75 s and 1.5 s into the 3 s move. The field of view runs the other way from
  // the intro's return: 12 + 18 * 0.15625 = 14.8125 and then 21.
  for (float t : {0.25f, 0.5f}) {
    SCOPED_TRACE(t);
    while (platform::Time::GameTime() - start < 3 * t - 1e-9) Step();
    const float e = Ease(t);
    ExpectNear(Position(), kFramed + (focus - kFramed) * e);
    EXPECT_NEAR(camera->fieldOfView, 12 + (30 - 12) * e, 1e-3f);
    ExpectSameRotation(Rotation(), platform::Slerp(kSceneRotation, endRotation, e));
  }
  ASSERT_TRUE(StepUntilHook("OutroCompleted"));
  EXPECT_NEAR(HookTime("OutroCompleted") - start, 3, 2 * kFrame);
  EXPECT_EQ(Position(), focus);
  EXPECT_FLOAT_EQ(camera->fieldOfView, 30);
  ExpectSameRotation(Rotation(), endRotation);
  EXPECT_FALSE(moves->IsTransitionActive());
  EXPECT_EQ(HookNames(), (std::vector<std::string>{"OutroStarted", "OutroCompleted"}));

  // A framing that still followed the screen would switch to its 4:3 values, a field of view of 14
  // at (0, 21, -17).
  platform::Screen::SetSize(1024, 768);
  Steps(3);
  EXPECT_FALSE(framing->Enabled());
  EXPECT_EQ(Position(), focus) << "the camera keeps the outro view";
  EXPECT_FLOAT_EQ(camera->fieldOfView, 30);
}

TEST_F(CameraTransitionTest, RefusedAndTargetlessRequestsSayWhy) {
  struct Case {
    const char* what;
    std::function<void(CameraTransitionController&)> first, second;
    platform::LogType type;
    const char* line;
  };
  // The first action sets up the situation and the second is the request that must be refused. In
  // the last two rows the first only clears the target, so no move is running.
  const Case cases[] = {
      {"intro during the intro", [](auto& m) { m.StartIntroSequence(); }, [](auto& m) { m.StartIntroSequence(); },
       platform::LogType::Warning, "CameraTransitionController: Intro sequence is already active."},
      {"outro during the intro", [](auto& m) { m.StartIntroSequence(); }, [](auto& m) { m.RunCameraOutroSequence(); },
       platform::LogType::Warning, "CameraTransitionController: Intro sequence is active. Cannot start outro."},
      {"outro during the outro", [](auto& m) { m.RunCameraOutroSequence(); },
       [](auto& m) { m.RunCameraOutroSequence(); }, platform::LogType::Warning,
       "CameraTransitionController: Outro sequence is already active."},
      {"intro without a target", [](auto& m) { m.introTargetObject = {}; }, [](auto& m) { m.StartIntroSequence(); },
       platform::LogType::Error, "CameraTransitionController: No target object specified for intro sequence."},
      {"outro without a target", [](auto& m) { m.outroTargetObject = {}; },
       [](auto& m) { m.RunCameraOutroSequence(); }, platform::LogType::Error,
       "CameraTransitionController: No target object specified for outro sequence."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetWorld();
    MakeCamera();
    c.first(*moves);
    Steps(3);
    // Read after the last step, so even an outro in mid-move has to show the same position
    // straight after the refused call.
    const Vec3 before = Position();
    const bool wasActive = moves->IsTransitionActive();
    // Opened after the first action, so only lines from the refused request are counted.
    testsupport::LogCapture log;
    c.second(*moves);
    EXPECT_EQ(log.Count(c.type, c.line), 1);
    EXPECT_EQ(Position(), before) << "nothing new started";
    EXPECT_EQ(moves->IsTransitionActive(), wasActive);
  }
}

TEST_F(CameraTransitionTest, AnOutroDuringTheIntroIsRefusedButAnIntroDuringTheOutroRuns) {
  MakeCamera();
  // The refusal is covered by the table in the previous test; here the outro is the running move
  // and the intro takes the camera over.
  moves->RunCameraOutroSequence();
  Steps(10);
  moves->StartIntroSequence();
  EXPECT_TRUE(moves->IsIntroActive());
  // The reference is the framing's position, although the outro has already moved the camera away
  // from it.
  ExpectNear(Position(), CameraTransitionController::FocusPosition(kMascot, kFramed, 5, 2));
}

TEST_F(CameraTransitionTest, StoppingEndsTheMoves) {
  struct Case {
    const char* what;
    bool outro;
    std::function<void(CameraTransitionController&)> stop;
    bool backAtTheFraming;
  };
  // A forced return or disabling during the intro puts the camera back in its framing at once.
  // Disabling during the outro, or stopping the routines directly, leaves it where it was.
  const Case cases[] = {
      {"forced return during the intro", false, [](auto& m) { m.ForceReturnToOriginal(); }, true},
      {"disabled during the intro", false, [](auto& m) { m.SetEnabled(false); }, true},
      {"disabled during the outro", true, [](auto& m) { m.SetEnabled(false); }, false},
      {"every routine stopped during the outro", true, [](auto& m) { m.StopAllRoutines(); }, false},
      {"every routine stopped during the intro", false, [](auto& m) { m.StopAllRoutines(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetWorld();
    MakeCamera();
    RecordHooks();
    if (c.outro)
      moves->RunCameraOutroSequence();
    else
      moves->StartIntroSequence();
    Steps(20);
    c.stop(*moves);
    // Read before any further step, so for the first two rows the jump back must have happened
    // inside the stop call itself.
    const Vec3 stoppedAt = Position();
    Steps(400);  // long past every move's end
    EXPECT_EQ(Position(), stoppedAt) << "nothing moves the camera any more";
    if (c.backAtTheFraming) {
      EXPECT_EQ(Position(), kFramed);
      ExpectSameRotation(Rotation(), kSceneRotation);
      EXPECT_FLOAT_EQ(camera->fieldOfView, 12);
      EXPECT_TRUE(framing->Enabled());
      EXPECT_FALSE(moves->IsTransitionActive());
      // The return hook fires on an early stop too, so code waiting for the end of the intro is
      // still told.
      EXPECT_EQ(HookNames().back(), "ReturnCompleted");
    } else {
      EXPECT_NE(Position(), kFramed);
    }
    if (c.outro) {
      // A stopped outro gives no completion call, so nothing that waits for OutroCompleted will
      // run.
      EXPECT_EQ(HookNames().back(), "OutroStarted") << "the outro never completes";
    }
  }
}

TEST_F(CameraTransitionTest, DestroyingTheComponentStopsItsMoves) {
  MakeCamera();
  moves->RunCameraOutroSequence();
  Steps(20);
  const Vec3 stoppedAt = Position();
  // Only the moves component goes. The camera survives and can still be read, but the moves
  // pointer must not be used after this.
  world->Destroy(moves);
  Steps(300);
  EXPECT_EQ(Position(), stoppedAt);
}

TEST_F(CameraTransitionTest, EnablingStartsTheIntroAfterTheDelay) {
  MakeCamera(true, true);  // enabled at the start of the first step
  // MakeCamera has already made one step, so the delay began one frame before the current time.
  const double enabledAt = platform::Time::GameTime() - kFrame;
  EXPECT_FALSE(moves->IsIntroActive());
  ASSERT_TRUE(StepUntil([&] { return moves->IsIntroActive(); }, 200));
  // The default delay is 0.5 s, again with up to one frame of lateness.
  EXPECT_NEAR(platform::Time::GameTime() - enabledAt, 0.5, kFrame + 1e-9);
  ExpectNear(Position(), CameraTransitionController::FocusPosition(kMascot, kFramed, 5, 2));
}

TEST_F(CameraTransitionTest, EnablingWithoutAnIntroTargetWarns) {
  testsupport::LogCapture log;
  auto& object = world->CreateObject("Main Camera");
  object.AddComponent<platform::Camera>();
  // Auto-start is left at its default and no target is given, which is the combination that warns.
  auto& lone = object.AddComponent<CameraTransitionController>();
  Steps(40);
  EXPECT_FALSE(lone.IsTransitionActive());
  EXPECT_EQ(log.Count(platform::LogType::Warning,
                      "CameraTransitionController: No intro target object assigned for auto-start intro."),
            1);
}

TEST_F(CameraTransitionTest, WithoutACameraItOnlyReportsIt) {
  testsupport::LogCapture log;
  auto& object = world->CreateObject("Not a camera");
  auto& lone = object.AddComponent<CameraTransitionController>();
  lone.autoStartOnEnable = false;
  // With a target set and auto-start off, the missing camera is the only thing left to stop the
  // intro.
  lone.introTargetObject = &world->CreateObject("Target");
  Step();
  lone.StartIntroSequence();
  Steps(3);
  // Counted across start-up and the explicit request: the request adds no second error.
  EXPECT_EQ(log.Count(platform::LogType::Error,
                      "CameraTransitionController: requires a Camera component on the same object."),
            1);
  EXPECT_FALSE(lone.IsTransitionActive());
  EXPECT_EQ(object.GetTransform().Position(), Vec3(0));
}

TEST_F(CameraTransitionTest, TheFramingKeepsStillWhileAMoveRuns) {
  MakeCamera();
  moves->StartIntroSequence();
  const Vec3 closeView = Position();
  framing->SetEnabled(true);  // even enabled, it leaves a running move alone
  // At 1.333 a free framing would set the field of view to 14. The close view keeps the 12 it took
  // from the 16:9 framing.
  platform::Screen::SetSize(1024, 768);
  Steps(5);
  EXPECT_EQ(Position(), closeView) << "held at the close view";
  EXPECT_FLOAT_EQ(camera->fieldOfView, 12);
}

}  // namespace
