// The end-of-level overlay: hidden with the completion text when the scene starts, its wait that
// ends with the "endGame_iris" state (or at its time limits), and the animation events that start
// the mascot's raspberry pick-up and the camera's outro.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/config/GameTextData.h"
#include "platform/render/Camera.h"
#include "presentation/camera/CameraTransitionController.h"
#include "presentation/mascot/CharacterController.h"
#include "presentation/overlays/UI_EndGameOverlay.h"
#include "tests/presentation/overlays/OverlayFixture.h"
#include "tests/support/LogCapture.h"

using platform::AnimatorController;

namespace {

// Runs the overlay's wait as the round engine does and notes when it ended.
class Waiter : public platform::Component {
  QV_COMPONENT(Waiter)
 public:
  // The routine keeps a reference to the overlay across frames, so the overlay has to outlive the
  // wait.
  platform::Routine Wait(UI_EndGameOverlay& overlay) {
    co_await overlay.WaitForAnimationsToComplete();
    endedAt = platform::Time::GameTime();
  }
  // Negative means that the wait has not ended. It is never set back, so one waiter serves one
  // wait.
  double endedAt = -1;
};

// Hidden until "playEndGameOverlay", then 1.5 s of show with the two events, then 1 s of iris.
// Without `reachesIris` the show loops and the iris never comes.
std::shared_ptr<const AnimatorController> OverlayController(bool reachesIris) {
  std::string error;
  nlohmann::json json = {
      {"name", "EndGameOverlay"},
      {"parameters", {{{"name", "playEndGameOverlay"}, {"type", "Trigger"}}}},
      {"defaultState", "Hidden"},
      {"states",
       {{{"name", "Hidden"}, {"length", 1}, {"loop", true}},
        {{"name", "endGame_show"},
         {"length", 1.5},
         {"loop", !reachesIris},
         {"events",
          {{{"time", 0.2}, {"method", "TriggerTobboRaspberryPickup"}},
           {{"time", 0.5}, {"method", "TriggerCameraOutro"}}}}},
        {{"name", "endGame_iris"}, {"length", 1}}}},
      {"transitions",
       {{{"from", "Hidden"}, {"to", "endGame_show"}, {"conditions", {{{"parameter", "playEndGameOverlay"}}}}}}}};
  // Exit time 1 is the end of the state's 1.5 s, and with no condition the iris follows by itself.
  // Added only for the variant that ends.
  if (reachesIris) json["transitions"].push_back({{"from", "endGame_show"}, {"to", "endGame_iris"}, {"exitTime", 1}});
  auto controller = AnimatorController::FromJson(json, error);
  EXPECT_TRUE(controller) << error;
  return std::make_shared<const AnimatorController>(*controller);
}

class EndGameOverlayTest : public testsupport::WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    platform::RegisterPlatformComponents();
    RegisterRoundPresentationComponents();
  }

  // None leaves the Animator out altogether, whereas NeverReachesIris has one that shows the
  // overlay but loops.
  enum class Animation { None, ReachesIris, NeverReachesIris };
  UI_EndGameOverlay& MakeOverlay(Animation animation, bool withMascot = true, bool withCamera = true) {
    platform::SceneObject& o = world->CreateObject("EndGameOverlay");
    // Inactive while the parts are built, so the overlay first runs with its references and its
    // text already assigned.
    o.SetActive(false);
    if (animation != Animation::None)
      o.AddComponent<platform::Animator>(OverlayController(animation == Animation::ReachesIris));
    container = &o.CreateChild("Container");
    top = &container->CreateChild("Top").AddComponent<platform::Text2D>();
    bottom = &container->CreateChild("Bottom").AddComponent<platform::Text2D>();
    // Both labels start with text of their own, so the completion text seen later must have been
    // written by the overlay.
    top->SetText("scene top");
    bottom->SetText("scene bottom");
    overlay = &o.AddComponent<UI_EndGameOverlay>();
    overlay->endGameOverlayMainContainer = platform::Ref<platform::SceneObject>(container);
    overlay->endGameOverlayTextTop = platform::Ref<platform::Text2D>(top);
    overlay->endGameOverlayTextBottom = platform::Ref<platform::Text2D>(bottom);
    auto text = std::make_shared<Quorvel::GameTextData>();
    text->gameCompleteText = "You did it!";
    overlay->gameTextData = text;
    if (withMascot) overlay->characterController = platform::Ref<Quorvel::Engine::CharacterController>(&MakeMascot());
    if (withCamera) overlay->cameraTransitionController = platform::Ref<CameraTransitionController>(&MakeCamera());
    o.SetActive(true);
    // The waiter sits on a separate object, so the routine that waits is not run by the overlay it
    // waits for.
    waiter = &world->CreateObject("Engine").AddComponent<Waiter>();
    Step();  // started
    return *overlay;
  }
  Quorvel::Engine::CharacterController& MakeMascot() {
    auto& o = world->CreateObject("Tobbo");
    o.SetActive(false);
    auto& animator = o.AddComponent<platform::Animator>(testsupport::ParameterOnlyController(
        {"idle", "tobboRaspberryPickup"}, {"idleRandom"}, {"singleDropZone"}));
    // Attached before the object is activated, so it is there from the mascot's first trigger.
    mascotTriggers = std::make_unique<testsupport::TriggerRecorder>(animator);
    auto& mascot = o.AddComponent<Quorvel::Engine::CharacterController>();
    o.SetActive(true);
    return mascot;
  }
  CameraTransitionController& MakeCamera() {
    auto& o = world->CreateObject("Main Camera");
    o.SetActive(false);
    o.AddComponent<platform::Camera>();
    auto& camera = o.AddComponent<CameraTransitionController>();
    // Keeps the camera from starting a sequence of its own when it is activated; an active outro
    // in the test then comes from the overlay's event.
    camera.autoStartOnEnable = false;
    camera.outroTargetObject = platform::Ref<platform::SceneObject>(&world->CreateObject("OutroTarget"));
    o.SetActive(true);
    return camera;
  }
  // Shows the overlay and runs the wait to its end (at most `limit` seconds).
  double ShowAndWait(double limit = 20) {
    const double shown = platform::Time::GameTime();
    // Shown before the wait begins, so the wait finds the show already requested.
    overlay->ShowEndGameOverlay();
    waiter->StartRoutine(waiter->Wait(*overlay));
    while (waiter->endedAt < 0 && platform::Time::GameTime() - shown < limit) {
      Step();
      // There is no recorder when the overlay was made without a mascot.
      if (mascotTriggers) mascotTriggers->Take();
    }
    return waiter->endedAt - shown;
  }

  UI_EndGameOverlay* overlay = nullptr;
  platform::SceneObject* container = nullptr;
  platform::Text2D* top = nullptr;
  platform::Text2D* bottom = nullptr;
  Waiter* waiter = nullptr;
  std::unique_ptr<testsupport::TriggerRecorder> mascotTriggers;
};

TEST_F(EndGameOverlayTest, WhenTheSceneStartsTheOverlayIsHiddenAndBothTextsShowTheCompletionText) {
  MakeOverlay(Animation::ReachesIris);
  EXPECT_FALSE(container->ActiveSelf());
  EXPECT_EQ(top->Text(), "You did it!");
  EXPECT_EQ(bottom->Text(), "You did it!");
}

TEST_F(EndGameOverlayTest, TheWaitEndsWhenTheIrisHasPlayedAndTheEventsStartTheMascotAndTheCamera) {
  testsupport::LogCapture log;
  MakeOverlay(Animation::ReachesIris);
  auto* camera = world->FindFirst<CameraTransitionController>();
  double waited = ShowAndWait();
  EXPECT_TRUE(container->ActiveSelf());
  // The three frames of slack cover the frames spent on noticing the trigger, the change of state
  // and the end of the iris.
  EXPECT_NEAR(waited, 1.5 + 1.0, 3 * kFrame) << "show, then the iris to its end";
  EXPECT_TRUE(log.Contains("UI_EndGameOverlay: All animations completed"));
  EXPECT_TRUE(log.Contains("UI_EndGameOverlay: Triggering TobboRaspberryPickup animation"));
  EXPECT_TRUE(log.Contains("UI_EndGameOverlay: Triggering camera outro sequence"));
  // TimeOf gives -1 for a trigger that was not recorded.
  EXPECT_NE(mascotTriggers->TimeOf("tobboRaspberryPickup"), -1);
  EXPECT_TRUE(camera->IsOutroActive()) << "the outro runs on past the wait";
  EXPECT_TRUE(container->ActiveSelf()) << "the overlay stays on screen";
}

// The wait must end even when the iris can't come, or whoever awaits it would hang: after 5 s
// without an Animator, after 12 s when the show loops. Both lie below the 20 s limit of
// ShowAndWait, so a result near them is the overlay's own doing.
TEST_F(EndGameOverlayTest, WithoutItsAnimationOrItsEndTheWaitStopsAtItsTimeLimits) {
  struct Case {
    const char* name;
    Animation animation;
    double waited;
    const char* warning;
  };
  const Case cases[] = {
      {"no state machine", Animation::None, 5, "UI_EndGameOverlay: Animator is null, waiting default duration"},
      {"never reaches the iris", Animation::NeverReachesIris, 12,
       "UI_EndGameOverlay: Animation wait timeout reached, waiting additional time"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ResetWorld();
    RegisterRoundPresentationComponents();
    testsupport::LogCapture log;
    MakeOverlay(c.animation);
    EXPECT_NEAR(ShowAndWait(), c.waited, 3 * kFrame);
    EXPECT_TRUE(log.Contains(c.warning));
    // Giving up at a limit must not be reported as a completed animation.
    EXPECT_FALSE(log.Contains("UI_EndGameOverlay: All animations completed"));
    EXPECT_TRUE(container->ActiveSelf());
  }
}

TEST_F(EndGameOverlayTest, AnEventWithoutItsMascotOrCameraWarnsAndDoesNothingElse) {
  testsupport::LogCapture log;
  MakeOverlay(Animation::ReachesIris, false, false);
  // The same 2.5 s as with both references: the wait depends on the overlay's own animation, not
  // on what its events start.
  EXPECT_NEAR(ShowAndWait(), 2.5, 3 * kFrame);
  EXPECT_TRUE(log.Contains("UI_EndGameOverlay: CharacterController reference is not assigned!"));
  EXPECT_TRUE(log.Contains("UI_EndGameOverlay: CameraTransitionController reference is not assigned!"));
  // This shared prefix covers both the pick-up and the outro message, so neither may be logged
  // when its target is absent.
  EXPECT_FALSE(log.Contains("UI_EndGameOverlay: Triggering"));
}

}  // namespace
