// The push button: presses through the pointer path, the 0.1 s press animation lock, and the
// set-up failures it reports.
#include <nlohmann/json.hpp>

#include "platform/anim/Animator.h"
#include "platform/anim/StateMachine.h"
#include "tests/presentation/ui/AnswerInputFixture.h"

using namespace platform;
using namespace answertest;

namespace {

// No transition leads back to Idle, so once a trigger has fired a test can read Pressed or Gone
// without racing a return to the default state.
std::shared_ptr<const AnimatorController> ButtonController() {
  std::string error;
  auto c = AnimatorController::FromJson(nlohmann::json::parse(R"({
    "parameters": [{"name": "submitButtonPressed", "type": "Trigger"},
                   {"name": "submitButtonDisappear", "type": "Trigger"}],
    "defaultState": "Idle",
    "states": [{"name": "Idle", "length": 1, "loop": true}, {"name": "Pressed", "length": 0.3},
               {"name": "Gone", "length": 0.3}],
    "transitions": [{"from": "*", "to": "Pressed", "conditions": [{"parameter": "submitButtonPressed"}]},
                    {"from": "*", "to": "Gone", "conditions": [{"parameter": "submitButtonDisappear"}]}]
  })"),
                                        error);
  EXPECT_TRUE(c) << error;
  return std::make_shared<const AnimatorController>(std::move(*c));
}

class SubmitButtonTest : public AnswerInputFixture {
 protected:
  // The object stays inactive until its collider, button and animator reference are in place, so
  // whatever set-up runs on activation sees the finished button.
  UI_SubmitButton& MakeButton(bool withAnimator, bool withCollider = true) {
    auto& o = world->CreateObject("Confirm");
    o.SetActive(false);
    o.GetTransform().SetPosition(Vec3(2, -1, 0));
    if (withCollider) o.AddComponent<BoxCollider>();
    auto& b = o.AddComponent<UI_SubmitButton>();
    if (withAnimator) b.buttonAnimator = Ref<Animator>(&o.AddComponent<Animator>(ButtonController()));
    o.SetActive(true);
    subs += b.OnButtonClicked->Subscribe([this] { ++clicks; });
    return b;
  }
  int clicks = 0;
  // Declared after clicks, so it is destroyed before the counter that its callback increments.
  SubscriptionSet subs;
};

TEST_F(SubmitButtonTest, AnAnimatedButtonTakesOnePressPerTenthOfASecond) {
  auto& b = MakeButton(true);
  Press(b.Object());
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(b.buttonAnimator->CurrentStateName(), "Pressed");
  Press(b.Object());  // 2 frames later: still animating
  EXPECT_EQ(clicks, 1);
  Wait(0.1);
  Press(b.Object());
  EXPECT_EQ(clicks, 2);
  PressAt(Vec2(10, 10));  // elsewhere
  // Longer than the 0.1 s lock, so the next press can only be ignored because of where it lands.
  Wait(0.2);
  PressAt(Vec2(10, 10));
  EXPECT_EQ(clicks, 2);
}

TEST_F(SubmitButtonTest, WithoutAnAnimatorEveryPressCountsAndItSaysSo) {
  // Has to exist before MakeButton, because the message is raised while the button is being set
  // up.
  testsupport::LogCapture log;
  auto& b = MakeButton(false);
  EXPECT_TRUE(log.Contains("UI_SubmitButton on Confirm: buttonAnimator reference is not assigned!"));
  Press(b.Object());
  // Comes straight after the first press: the lock belongs to the press animation, so without an
  // animator both count.
  Press(b.Object());
  EXPECT_EQ(clicks, 2);
  b.TriggerDisappearAnimation();  // nothing to animate: no failure
}

TEST_F(SubmitButtonTest, WithoutAColliderTheButtonNeverReacts) {
  testsupport::LogCapture log;
  auto& b = MakeButton(false, false);
  // This button has no animator either, so the check counts one particular message instead of
  // expecting a single error overall.
  EXPECT_EQ(log.Count(LogType::Error, "UI_SubmitButton on Confirm requires a Collider component!"), 1);
  Press(b.Object());
  EXPECT_EQ(clicks, 0);
}

TEST_F(SubmitButtonTest, TheDisappearTriggerReachesTheAnimator) {
  auto& b = MakeButton(true);
  b.TriggerDisappearAnimation();
  // A frame has to run for the animator to act on the trigger before its state is read.
  Step();
  EXPECT_EQ(b.buttonAnimator->CurrentStateName(), "Gone");
}

}  // namespace
