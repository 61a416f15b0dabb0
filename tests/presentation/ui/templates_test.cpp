// The shipped number pad and push button templates read, wake and answer presses.
#include <fstream>
#include <sstream>

#include "platform/anim/Animator.h"
#include "platform/content/SceneFile.h"
#include "tests/presentation/ui/AnswerInputFixture.h"

using namespace platform;
using namespace answertest;

namespace {

class TemplatesTest : public AnswerInputFixture {
 protected:
  // Reads a template by file name and returns a live copy at the origin. A template that can't be
  // read is reported with the reader's error.
  SceneObject& Load(const char* file) {
    std::ifstream in(std::string(QUORVEL_SOURCE_DIR) + "/assets/Prefabs/ui/" + file);
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    templates.push_back(ReadTemplateFile(text.str(), file, error));
    EXPECT_TRUE(templates.back()) << error;
    return InstantiateTemplate(*world, *templates.back(), Vec3(0, 0, 0), Quat(1, 0, 0, 0));
  }
  // Keeps the templates for the length of the test, apart from the live copies made from them.
  std::vector<std::unique_ptr<SceneObject>> templates;
};

// The tile at position i must carry the number i and show it, since other code picks tiles by
// position.
TEST_F(TemplatesTest, TheNumberPadHasTenTilesInOrderAndTakesAPress) {
  auto& pad = *Load("NumberPad.prefab").GetComponent<UI_NumberSelection>();
  auto tiles = pad.GetNumberButtons();
  ASSERT_EQ(tiles.size(), 10u);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(tiles[i]->GetButtonNumber(), i);
    EXPECT_EQ(tiles[i]->numberText->Text(), std::to_string(i));
  }
  std::vector<int> pressed;
  auto sub = pad.OnButtonClicked->Subscribe([&](int n) { pressed.push_back(n); });
  pad.Initialize(3, nullptr, true, false);
  // Presses made while the tiles are still scaling in are ignored, so the test waits for the entry
  // to end.
  WaitUntilShown(pad);
  // The input blocker is active here, and the press on tile 7 must still get through.
  EXPECT_TRUE(pad.inputBlocker->ActiveSelf());
  Press(tiles[7]->Object());
  EXPECT_EQ(pressed, std::vector<int>{7});
}

TEST_F(TemplatesTest, TheSubmitButtonAnimatesAndClicks) {
  auto& button = *Load("SubmitButton.prefab").GetComponent<UI_SubmitButton>();
  int clicks = 0;
  auto sub = button.OnButtonClicked->Subscribe([&] { ++clicks; });
  Press(button.Object());
  EXPECT_EQ(clicks, 1);
  // The click is raised before the press animation ends, so callers need not wait for it.
  EXPECT_TRUE(button.IsAnimating());
  Animator& animator = *button.buttonAnimator;
  // The animator may still be blending into the pressed state, in which case it shows up as the
  // next state and not the current one.
  EXPECT_TRUE(animator.CurrentStateName() == "Pressed" || animator.NextStateName() == "Pressed");
  Wait(0.125);
  EXPECT_FALSE(button.IsAnimating());
}

}  // namespace
