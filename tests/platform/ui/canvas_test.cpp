/*
 * Checks the UI layer end to end: how rects map to pixels, how fade groups combine, and which
 * button a press reaches. The fixture fixes the screen at 1920 x 1080 and gives each test a world
 * with one canvas. Input goes through the world's scripted pointer and takes effect when the world
 * is stepped, so clicks are counted after a press, a step, a release and another step. Table tests
 * build a new world for each case, which keeps one case's buttons from taking the next case's
 * presses.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "platform/input/Pointer.h"
#include "platform/input/ScriptedPointer.h"
#include "platform/render/Screen.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/FadeGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiInput.h"
#include "tests/support/LogCapture.h"
#include "tests/support/WorldFixture.h"

using namespace platform;

namespace {

// Compares field by field within a thousandth of a pixel, since scaled layouts are float results,
// and prints the case name on failure.
void ExpectRect(const Rect& actual, const Rect& expected, const std::string& what) {
  EXPECT_NEAR(actual.x, expected.x, 1e-3f) << what;
  EXPECT_NEAR(actual.y, expected.y, 1e-3f) << what;
  EXPECT_NEAR(actual.width, expected.width, 1e-3f) << what;
  EXPECT_NEAR(actual.height, expected.height, 1e-3f) << what;
}

// A 1920 x 1080 screen with one screen-space canvas.
class CanvasTest : public testsupport::WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    Screen::SetSize(1920, 1080);
    NewWorldWithCanvas();
  }
  // Table tests call this once per case. Both pointers are set again because they refer to objects
  // of the world being replaced; references taken before the call must not be used after it.
  void NewWorldWithCanvas() {
    ResetWorld();
    canvasObject = &world->CreateObject("Canvas");
    canvas = &canvasObject->AddComponent<Canvas>();
  }
  // The screen size is static state shared by all tests in the process, so it is put back here.
  void TearDown() override {
    Screen::ResetSize();
    WorldFixture::TearDown();
  }

  // Leaves anchors and pivot at their defaults, which centre the element: size 100 x 50 at
  // position (0, 0) covers x 910..1010 and y 515..565 on the full screen.
  RectTransform& Element(const std::string& name, SceneObject& parent, Vec2 size, Vec2 position = {0, 0}) {
    auto& o = parent.CreateChild(name);
    auto& rt = o.AddComponent<RectTransform>();
    rt.sizeDelta = size;
    rt.anchoredPosition = position;
    return rt;
  }
  // The listener holds a reference to the caller's counter, so the counter has to outlive every
  // click. The subscription is kept in the fixture, so callers need not hold a token.
  Button& MakeButton(const std::string& name, SceneObject& parent, Vec2 size, Vec2 position, int& clicks) {
    auto& b = Element(name, parent, size, position).Object().AddComponent<Button>();
    subscriptions.Add(b.AddListener([&clicks] { ++clicks; }));
    return b;
  }
  // Looked up through the world on each call, so it follows the fixture to a new world after a
  // reset.
  ScriptedPointer& Script() { return *dynamic_cast<ScriptedPointer*>(&world->Service<Pointer>().Source()); }
  // Press at one point, release at another, and let both reach the UI.
  void PressAndRelease(Vec2 press, Vec2 release) {
    // The step between press and release lets the UI see the press as a frame of its own. The move
    // comes before the release so that the release counts at the second point.
    Script().Press(press);
    Step();
    Script().MoveTo(release);
    Script().Release();
    Step();
  }

  SceneObject* canvasObject = nullptr;
  Canvas* canvas = nullptr;
  SubscriptionSet subscriptions;
};

TEST_F(CanvasTest, RectsMapToScreenPixels) {
  struct Case {
    const char* name;
    float scaleFactor;
    Vec2 anchorMin, anchorMax, pivot, position, size;
    Vec2 parentScale;
    Rect screen;
  };
  // For "centre", the middle of the canvas is (480, 270); adding (10, 20) and taking off half the
  // size gives (440, 265), which doubles to (880, 530). For "parent scaled", the offset 10 becomes
  // 20 and the half width 50 becomes 100, so x is 960 + 20 - 100 = 880.
  const Case cases[] = {
      // Centred on a 960 x 540 canvas, each canvas unit two pixels.
      {"centre", 2, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {10, 20}, {100, 50}, {1, 1}, {880, 530, 200, 100}},
      {"bottom-left pivot", 1, {0, 0}, {0, 0}, {0, 0}, {30, 40}, {100, 50}, {1, 1}, {30, 40, 100, 50}},
      {"top-right corner", 1, {1, 1}, {1, 1}, {1, 1}, {0, 0}, {100, 50}, {1, 1}, {1820, 1030, 100, 50}},
      {"stretched with margins", 2, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -40}, {1, 1}, {20, 40, 1880, 1000}},
      {"parent scaled", 1, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {10, 0}, {100, 50}, {2, 2}, {880, 490, 200, 100}},
  };
  for (const Case& c : cases) {
    // A bare reset is enough, because each case adds its own canvas with its own scale factor.
    ResetWorld();
    auto& root = world->CreateObject("Canvas");
    root.AddComponent<Canvas>().scaleFactor = c.scaleFactor;
    // A full-canvas panel in between, scaled about its centre.
    auto& panel = root.CreateChild("Panel");
    panel.AddComponent<RectTransform>().Stretch();
    panel.GetTransform().SetLocalScale({c.parentScale.x, c.parentScale.y, 1});
    auto& rt = panel.CreateChild("Element").AddComponent<RectTransform>();
    rt.anchorMin = c.anchorMin;
    rt.anchorMax = c.anchorMax;
    rt.pivot = c.pivot;
    rt.anchoredPosition = c.position;
    rt.sizeDelta = c.size;
    ExpectRect(rt.ScreenRect(), c.screen, c.name);
  }
}

TEST_F(CanvasTest, CanvasSpansTheScreenOverItsScaleFactor) {
  canvas->scaleFactor = 2;
  EXPECT_EQ(canvas->ScreenSize(), Vec2(960, 540));
  // On the canvas object itself the rect takes its size from the canvas, with no size set on it.
  auto& rt = canvasObject->AddComponent<RectTransform>();
  EXPECT_EQ(rt.Size(), Vec2(960, 540));
  ExpectRect(rt.ScreenRect(), {0, 0, 1920, 1080}, "canvas");
  canvas->scaleFactor = 0;  // unusable: one pixel per unit
  EXPECT_EQ(canvas->ScreenSize(), Vec2(1920, 1080));
  // A screen with no height makes both dimensions zero, not just the height.
  Screen::SetSize(1920, 0);
  EXPECT_EQ(canvas->ScreenSize(), Vec2(0, 0));
  // A rect outside any canvas has no place on screen.
  auto& loose = world->CreateObject("loose").AddComponent<RectTransform>();
  ExpectRect(loose.ScreenRect(), {0, 0, 0, 0}, "loose");
}

TEST_F(CanvasTest, FadeGroupAlphaIsTheProductOverAncestors) {
  auto& panel = canvasObject->CreateChild("Panel");
  auto& outer = panel.AddComponent<FadeGroup>();
  outer.SetAlpha(0.5f);
  auto& inner = panel.CreateChild("Inner");
  inner.AddComponent<FadeGroup>().SetAlpha(0.4f);
  auto& image = inner.CreateChild("Image").AddComponent<Image>();
  image.color = Color{1, 1, 1, 0.5f};
  // 0.5 from the outer group times 0.4 from the inner one gives 0.2. The inherited alpha below
  // also multiplies in the image's own 0.5, giving 0.1.
  EXPECT_FLOAT_EQ(FadeGroup::EffectiveAlpha(image.Object()), 0.2f);
  EXPECT_FLOAT_EQ(image.InheritedAlpha(), 0.1f);
  EXPECT_FLOAT_EQ(FadeGroup::EffectiveAlpha(panel), 0.5f);
  // A disabled group counts for nothing; a group ignoring its parents ends the walk.
  outer.SetEnabled(false);
  EXPECT_FLOAT_EQ(FadeGroup::EffectiveAlpha(image.Object()), 0.4f);
  outer.SetEnabled(true);
  inner.GetComponent<FadeGroup>()->ignoreParentGroups = true;
  EXPECT_FLOAT_EQ(FadeGroup::EffectiveAlpha(image.Object()), 0.4f);
  // Alpha is clamped on the way in, so 3 is stored as 1.
  outer.SetAlpha(3);
  EXPECT_FLOAT_EQ(outer.Alpha(), 1.0f);
}

TEST_F(CanvasTest, PressAndReleaseOnTheButtonClicksOnce) {
  struct Case {
    const char* name;
    Vec2 press, release;
    int clicks;
  };
  // The button covers x 910..1010, y 515..565 (centred, 100 x 50).
  const Case cases[] = {
      {"inside", {960, 540}, {960, 540}, 1},
      {"on the edge", {910, 515}, {1010, 565}, 1},
      {"outside", {100, 100}, {100, 100}, 0},
      {"slid off before release", {960, 540}, {1200, 540}, 0},
      {"slid on before release", {1200, 540}, {960, 540}, 0},
  };
  for (const Case& c : cases) {
    NewWorldWithCanvas();
    int clicks = 0;
    MakeButton(c.name, *canvasObject, {100, 50}, {0, 0}, clicks);
    PressAndRelease(c.press, c.release);
    // Idle frames after the release show that one click is not raised again.
    Steps(3);
    EXPECT_EQ(clicks, c.clicks) << c.name;
  }
}

TEST_F(CanvasTest, ClickRaisesAtReleaseNotAtPress) {
  int clicks = 0;
  MakeButton("b", *canvasObject, {100, 100}, {0, 0}, clicks);
  Script().Press({960, 540});
  Step();
  EXPECT_EQ(clicks, 0);
  // The pressed button is remembered between frames, which lets the release be matched to it.
  EXPECT_NE(world->Service<UiInput>().PressedButton(), nullptr);
  Script().Release();
  Step();
  EXPECT_EQ(clicks, 1);
}

TEST_F(CanvasTest, FadeGroupsDecideWhetherPressesReachButtons) {
  struct Case {
    bool interactable, blocksRaycasts;
    int topClicks, bottomClicks;
  };
  // Two buttons at one place; the later one lies on top and sits in the group.
  const Case cases[] = {
      {true, true, 1, 0},
      {false, true, 0, 0},  // locked, and it still swallows the press
      {true, false, 0, 1},  // transparent to presses
      {false, false, 0, 1},
  };
  for (const Case& c : cases) {
    NewWorldWithCanvas();
    int top = 0, bottom = 0;
    MakeButton("bottom", *canvasObject, {100, 100}, {0, 0}, bottom);
    // A plain object in between leaves the layout alone.
    auto& group = canvasObject->CreateChild("Group");
    auto& fade = group.AddComponent<FadeGroup>();
    fade.interactable = c.interactable;
    fade.blocksRaycasts = c.blocksRaycasts;
    auto& topButton = MakeButton("top", group, {100, 100}, {0, 0}, top);
    // The button's own flag is untouched here, so the answer comes from the group above it.
    EXPECT_EQ(topButton.IsInteractable(), c.interactable);
    PressAndRelease({960, 540}, {960, 540});
    EXPECT_EQ(top, c.topClicks) << c.interactable << c.blocksRaycasts;
    EXPECT_EQ(bottom, c.bottomClicks) << c.interactable << c.blocksRaycasts;
  }
}

TEST_F(CanvasTest, TopmostTargetTakesThePress) {
  int low = 0, high = 0, under = 0;
  MakeButton("under", *canvasObject, {100, 100}, {0, 0}, under);
  // A graphic drawn over the button hides it from presses.
  auto& cover = Element("cover", *canvasObject, {100, 100}).Object().AddComponent<Image>();
  PressAndRelease({960, 540}, {960, 540});
  EXPECT_EQ(under, 0);
  // With the flag off the image is still drawn but no longer catches presses, so the same press
  // now reaches the button.
  cover.raycastTarget = false;
  PressAndRelease({960, 540}, {960, 540});
  EXPECT_EQ(under, 1);

  // A canvas with a higher sorting order lies on top of one added later with a lower order.
  auto& front = world->CreateObject("Front");
  front.AddComponent<Canvas>().sortingOrder = 5;
  MakeButton("high", front, {100, 100}, {0, 0}, high);
  auto& back = world->CreateObject("Back");
  back.AddComponent<Canvas>().sortingOrder = 1;
  MakeButton("low", back, {100, 100}, {0, 0}, low);
  PressAndRelease({960, 540}, {960, 540});
  EXPECT_EQ(high, 1);
  EXPECT_EQ(low, 0);
  // Still 1 from the earlier press, so the front canvas alone took this one.
  EXPECT_EQ(under, 1);
}

TEST_F(CanvasTest, LabelInsideAButtonPassesThePressToIt) {
  int clicks = 0;
  auto& button = MakeButton("button", *canvasObject, {200, 100}, {0, 0}, clicks);
  // The image lies over the button's centre and is hit first, but as a child of the button it
  // hands the press up. The sibling cover in the previous test does not.
  Element("label", button.Object(), {50, 50}).Object().AddComponent<Image>();
  PressAndRelease({960, 540}, {960, 540});
  EXPECT_EQ(clicks, 1);
}

TEST_F(CanvasTest, ListenersCanBeRemovedOneOrAll) {
  int clicks = 0;
  auto& b = MakeButton("b", *canvasObject, {100, 100}, {0, 0}, clicks);
  int other = 0;
  Subscription token = b.AddListener([&] { ++other; });
  EXPECT_TRUE(b.Click());
  // Releasing the token ends only this subscription, so the next click raises the first counter to
  // 2 and leaves this one at 1.
  token.Release();
  EXPECT_TRUE(b.Click());
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(other, 1);
  b.RemoveAllListeners();
  PressAndRelease({960, 540}, {960, 540});
  EXPECT_EQ(clicks, 2);
  // A click made from code obeys the same flag as the pointer and reports the refusal by returning
  // false.
  b.interactable = false;
  EXPECT_FALSE(b.Click());
}

TEST_F(CanvasTest, FailingListenerIsLoggedAndTheFrameGoesOn) {
  testsupport::LogCapture log;
  int clicks = 0;
  auto& b = MakeButton("b", *canvasObject, {100, 100}, {0, 0}, clicks);
  auto token = b.AddListener([] { throw std::runtime_error("listener broke"); });
  PressAndRelease({960, 540}, {960, 540});
  EXPECT_EQ(clicks, 1);
  // The exception is caught inside the step and logged once; it does not leave PressAndRelease.
  EXPECT_EQ(log.Count(LogType::Exception), 1u);
  EXPECT_TRUE(log.Contains("listener broke"));
  Step();
}

TEST_F(CanvasTest, DestroyedOrInactiveButtonsDoNotClick) {
  int clicks = 0;
  auto& b = MakeButton("b", *canvasObject, {100, 100}, {0, 0}, clicks);
  Script().Press({960, 540});
  Step();
  // Destroyed while held down, so the release must not reach the button remembered from the press.
  world->Destroy(&b.Object());
  Script().Release();
  Step();
  EXPECT_EQ(clicks, 0);

  auto& c = MakeButton("c", *canvasObject, {100, 100}, {0, 0}, clicks);
  c.Object().SetActive(false);
  PressAndRelease({960, 540}, {960, 540});
  EXPECT_EQ(clicks, 0);
  // Active again before the canvas is disabled, so that the canvas alone accounts for the missing
  // click.
  c.Object().SetActive(true);
  canvas->SetEnabled(false);
  PressAndRelease({960, 540}, {960, 540});
  EXPECT_EQ(clicks, 0);
}

TEST_F(CanvasTest, CopiedButtonStartsWithoutListeners) {
  int clicks = 0;
  auto& b = MakeButton("b", *canvasObject, {100, 100}, {0, 0}, clicks);
  b.interactable = false;
  auto& copy = world->Instantiate(b.Object(), canvasObject);
  auto* cb = copy.GetComponent<Button>();
  ASSERT_NE(cb, nullptr);
  EXPECT_FALSE(cb->interactable);
  // Plain fields are copied but listeners are not; otherwise a click on the copy would also raise
  // the original's counter.
  EXPECT_EQ(cb->OnClick.ListenerCount(), 0u);
}

}  // namespace
