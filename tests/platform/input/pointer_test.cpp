/*
 * Runs pointer input through whole world frames and checks what game code can read after each one.
 * A test queues input on the installed source, then steps the world; the frame takes a sample,
 * turns it into edges and a position, and press actions fire from the same frame's press edge.
 * Input given between two steps therefore shows up at the next step, not at once. The pointer
 * belongs to the world, so resetting the world also clears held state and queued input. The same
 * path is tried with scripted calls, a fixed sample source and SDL events.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/input/Pointer.h"
#include "platform/input/PressAction.h"
#include "platform/input/ScriptedPointer.h"
#include "platform/input/SdlPointer.h"
#include "platform/render/Screen.h"
#include "tests/support/LogCapture.h"
#include "tests/support/WorldFixture.h"

using namespace platform;

namespace {

// The state expected after one frame. A press frame has both began and pressed set, while a
// release frame has released set and pressed already false.
struct Reading {
  bool began, pressed, released;
  Vec2 position;
};

// Both overloads must keep the same format string, because the tests compare the two texts.
// Comparing text makes a failure print the edges and the position together.
std::string Describe(const Pointer& p) {
  return fmt::format("began={} pressed={} released={} pos=({}, {})", p.WasPressedThisFrame(), p.IsPressed(),
                     p.WasReleasedThisFrame(), p.Position().x, p.Position().y);
}
std::string Describe(const Reading& r) {
  return fmt::format("began={} pressed={} released={} pos=({}, {})", r.began, r.pressed, r.released, r.position.x,
                     r.position.y);
}

class PointerTest : public testsupport::WorldFixture {
 protected:
  // Needs a living world: without one Current() is null, so the test that drops the world calls
  // Pointer::Current() directly.
  Pointer& pointer() { return *Pointer::Current(); }
  // Usable only while a scripted source is installed; Scripted() is null once another source has
  // taken its place.
  ScriptedPointer& script() { return *Pointer::Scripted(); }
};

TEST_F(PointerTest, ScriptedCallsShowAtTheNextFramesWithEachEdgeInExactlyOneFrame) {
  const Vec2 a(100, 200), b(300, 50);
  struct Case {
    const char* name;
    // Calls made before each frame; the reading after it.
    std::vector<std::pair<std::function<void(ScriptedPointer&)>, Reading>> frames;
  };
  auto none = [](ScriptedPointer&) {};
  // A frame takes at most one edge, and calls behind it wait. Tap(a) then Tap(b) queue four edges
  // and need four frames: down at a, up at a, down at b, up at b. Press(a), MoveTo(b), Release()
  // need two: the first still reads a, and the second reads the release at b. A Press while
  // already held counts as a move, so it gives no second began.
  const Case cases[] = {
      {"press, hold, release",
       {{[&](ScriptedPointer& s) { s.Press(a); }, {true, true, false, a}},
        {none, {false, true, false, a}},
        {[](ScriptedPointer& s) { s.Release(); }, {false, false, true, a}},
        {none, {false, false, false, a}}}},
      {"press and release queued for one frame",
       {{[&](ScriptedPointer& s) { s.Press(a); s.Release(); }, {true, true, false, a}},
        {none, {false, false, true, a}},
        {none, {false, false, false, a}}}},
      {"a move between press and release lands with the release",
       {{[&](ScriptedPointer& s) { s.Press(a); s.MoveTo(b); s.Release(); }, {true, true, false, a}},
        {none, {false, false, true, b}}}},
      {"two taps in one frame give two presses",
       {{[&](ScriptedPointer& s) { s.Tap(a); s.Tap(b); }, {true, true, false, a}},
        {none, {false, false, true, a}},
        {none, {true, true, false, b}},
        {none, {false, false, true, b}}}},
      {"moves while held give no edges",
       {{[&](ScriptedPointer& s) { s.Press(a); }, {true, true, false, a}},
        {[&](ScriptedPointer& s) { s.MoveTo(b); }, {false, true, false, b}},
        {[&](ScriptedPointer& s) { s.Press(a); }, {false, true, false, a}}}},
      {"release without a press does nothing",
       {{[](ScriptedPointer& s) { s.Release(); }, {false, false, false, Vec2(0)}},
        {[&](ScriptedPointer& s) { s.MoveTo(b); }, {false, false, false, b}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Cases may end with the pointer still held, as "moves while held" does. Without a fresh world
    // the next case would start pressed and get a wrong first edge.
    ResetWorld();
    for (std::size_t i = 0; i < c.frames.size(); ++i) {
      SCOPED_TRACE("frame " + std::to_string(i + 1));
      c.frames[i].first(script());
      Step();
      // Read after the step, since the queued calls have no effect on the pointer until a frame
      // samples them.
      EXPECT_EQ(Describe(pointer()), Describe(c.frames[i].second));
    }
  }
}

// Counts the frames in which its per-frame call saw each edge.
class EdgeCounter : public Component {
  QV_COMPONENT(EdgeCounter)
 public:
  int began = 0, released = 0, pressedFrames = 0;
  // The bools add as 0 or 1, so the totals are frame counts. An edge that lasted two frames would
  // show as 2.
  void OnUpdate() override {
    Pointer* p = Pointer::Current();
    began += p->WasPressedThisFrame();
    released += p->WasReleasedThisFrame();
    pressedFrames += p->IsPressed();
  }
};

TEST_F(PointerTest, PerFrameCallsSeeTheFrameThatWasSampledBeforeThem) {
  auto& counter = world->CreateObject("counter").AddComponent<EdgeCounter>();
  script().Press({5, 5});
  Step();
  // Already 1 after a single step, which holds only if sampling comes before the per-frame calls.
  // The other order would leave it at 0 here.
  EXPECT_EQ(counter.began, 1);
  Steps(3);
  script().Release();
  Steps(5);
  EXPECT_EQ(counter.began, 1);
  EXPECT_EQ(counter.released, 1);
  // One press frame plus the three held frames give 4. The release frame reads as not pressed and
  // adds nothing, nor do the four frames after it.
  EXPECT_EQ(counter.pressedFrames, 4);
}

TEST_F(PointerTest, WithoutADeviceNothingIsPressedAndThePositionIsZero) {
  script().Press({40, 60});
  Step();
  ASSERT_TRUE(pointer().IsPressed());
  // The device goes away mid-press: one released frame, then nothing.
  script().SetPresent(false);
  Step();
  EXPECT_FALSE(pointer().IsPresent());
  EXPECT_TRUE(pointer().WasReleasedThisFrame());
  // The last position (40, 60) is not kept once the device is absent, even in the frame that
  // reports the release.
  EXPECT_EQ(pointer().Position(), Vec2(0, 0));
  script().Release();
  // Scripted calls are still accepted without a device, but the next frame shows neither their
  // edge nor their position.
  script().Press({10, 10});
  Step();
  EXPECT_FALSE(pointer().WasPressedThisFrame());
  EXPECT_FALSE(pointer().IsPressed());
  EXPECT_EQ(pointer().Position(), Vec2(0, 0));
}

// Gives the same sample in each frame until the test changes next, so a held press needs no
// further calls.
class FixedSource : public PointerSource {
 public:
  PointerSample next;
  void Sample(PointerSample& out) override { out = next; }
};

TEST_F(PointerTest, AnotherSourceDrivesTheSamePathAndNullRestoresAScriptedOne) {
  auto source = std::make_unique<FixedSource>();
  // The pointer takes ownership of the source in the next step. This raw pointer stays useful for
  // changing samples, but only until the source is replaced.
  FixedSource* fixed = source.get();
  pointer().SetSource(std::move(source));
  EXPECT_EQ(Pointer::Scripted(), nullptr);
  fixed->next = {true, true, Vec2(7, 8)};
  Step();
  EXPECT_TRUE(pointer().WasPressedThisFrame());
  // A device reporting nonsense coordinates reads as the origin, never NaN.
  fixed->next.position = Vec2(std::numeric_limits<float>::quiet_NaN(), 3);
  Step();
  // One bad coordinate discards both: (NaN, 3) reads as (0, 0), not (0, 3).
  EXPECT_EQ(pointer().Position(), Vec2(0, 0));
  // The last sample was pressed and the new scripted source is not, so the change of source itself
  // produces a release edge at the next step.
  pointer().SetSource(nullptr);
  ASSERT_NE(Pointer::Scripted(), nullptr);
  Step();
  EXPECT_TRUE(pointer().WasReleasedThisFrame());  // the fresh source is not pressed
}

TEST_F(PointerTest, WithoutAWorldThereIsNoPointer) {
  world.reset();
  EXPECT_EQ(Pointer::Current(), nullptr);
  EXPECT_EQ(Pointer::Scripted(), nullptr);
}

// ---------------------------------------------------------------- press actions

// A scene control that listens to every press through its own action.
class PressListener : public Component {
  QV_COMPONENT(PressListener)
 public:
  // May stay null, in which case presses are not recorded.
  std::vector<std::string>* log = nullptr;
  std::string label;
  bool throwOnPress = false;
  std::function<void()> onPress;
  // Held per component: an instantiated copy has its own action and does not share the one of its
  // source.
  Transient<PressAction> action;

  // Subscribes once for the component's life; OnEnable and OnDisable then decide whether the
  // action hears presses. The owner lets the action fall silent when the component dies, which
  // matters because the callback captures this.
  void OnCreate() override {
    action->SetOwner(*this);
    action->Performed.Subscribe([this] {
      // ":down" proves the callback ran in the frame of the press edge. A call in a later frame
      // would log ":late" and fail the comparison.
      if (log) log->push_back(label + (Pointer::Current()->WasPressedThisFrame() ? ":down" : ":late"));
      if (onPress) onPress();
      // Comes last, so the log already holds the entry when the exception leaves the callback.
      if (throwOnPress) throw InvalidOperation("press handler broke");
    }).Detach();
  }
  void OnEnable() override { action->Enable(); }
  void OnDisable() override { action->Disable(); }
};

class PressActionTest : public PointerTest {
 protected:
  // Listeners hear a press in the order they were created here, and the expected logs rely on
  // that. Label and log are set after the component is added, which is early enough because the
  // callback reads them at press time.
  PressListener& Listener(const std::string& label) {
    auto& obj = world->CreateObject(label);
    auto& l = obj.AddComponent<PressListener>();
    l.label = label;
    l.log = &log;
    return l;
  }
  // Two steps cover the press frame and the release frame, so the next Tap() starts from a
  // released pointer.
  void Tap() {
    script().Tap({10, 10});
    Steps(2);
  }
  std::vector<std::string> log;
  std::unique_ptr<PressAction> extra;
};

TEST_F(PressActionTest, EveryEnabledActionHearsEveryPressOnceAtPointerDown) {
  Listener("a");
  Listener("b");
  script().Press({1, 1});
  Step();
  EXPECT_EQ(log, (std::vector<std::string>{"a:down", "b:down"}));
  script().MoveTo({500, 500});
  Steps(3);
  script().Release();
  Steps(2);
  // Still 2: moving, holding and releasing notify nobody.
  EXPECT_EQ(log.size(), 2u);
  Tap();
  EXPECT_EQ(log, (std::vector<std::string>{"a:down", "b:down", "a:down", "b:down"}));
}

TEST_F(PressActionTest, DisabledOrDisposedActionsAndDeadOwnersHearNothing) {
  struct Case {
    const char* name;
    std::function<void(PressListener&, World&)> act;
  };
  // Different ways to silence one listener. Each must leave the second listener alone, so the log
  // is expected to hold "other:down" and nothing else.
  const Case cases[] = {
      {"action disabled", [](PressListener& l, World&) { l.action->Disable(); }},
      {"component disabled", [](PressListener& l, World&) { l.SetEnabled(false); }},
      {"object inactive", [](PressListener& l, World&) { l.Object().SetActive(false); }},
      {"action disposed", [](PressListener& l, World&) { l.action->Dispose(); }},
      {"object destroyed", [](PressListener& l, World& w) { w.Destroy(&l.Object()); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ResetWorld();
    log.clear();
    auto& l = Listener("x");
    Listener("other");
    // No frame runs between this and the tap. A destroyed object must therefore be deaf at once,
    // before the frame end that frees it.
    c.act(l, *world);
    Tap();
    EXPECT_EQ(log, (std::vector<std::string>{"other:down"}));
  }
}

TEST_F(PressActionTest, ADisposedActionCannotBeEnabledAgain) {
  testsupport::LogCapture logs;
  PressAction action;
  int performed = 0;
  action.Performed.Subscribe([&] { ++performed; }).Detach();
  action.Dispose();
  // Enabling after disposal does not throw; it logs a message and leaves the action disabled.
  action.Enable();
  EXPECT_FALSE(action.IsEnabled());
  EXPECT_TRUE(logs.Contains("disposed"));
  Tap();
  EXPECT_EQ(performed, 0);
}

TEST_F(PressActionTest, AThrowingCallbackIsLoggedAndTheOthersStillHearThePress) {
  testsupport::LogCapture logs;
  // The throwing listener is created first, so an exception that escaped its callback would keep
  // "b" from hearing the press.
  Listener("a").throwOnPress = true;
  Listener("b");
  Tap();
  EXPECT_EQ(log, (std::vector<std::string>{"a:down", "b:down"}));
  EXPECT_EQ(logs.Count(LogType::Exception), 1u);
  EXPECT_TRUE(logs.Contains("press handler broke"));
}

TEST_F(PressActionTest, ChangesMadeByOneActionDuringAPressAffectOnlyTheActionsChanged) {
  struct Case {
    const char* name;
    // Index into the four listeners, 0 for "a" up to 3 for "d". That listener runs act from inside
    // its own press callback.
    int actor;
    std::function<void(std::vector<PressListener*>&, World&)> act;
    std::vector<std::string> expected;
  };
  // The changes happen while the press is being handed out. When a disables b and destroys d, both
  // are still waiting for their turn and must be skipped, leaving a and c. When c disables a, a
  // has already been called, and the rest must neither shift nor lose a turn.
  const Case cases[] = {
      {"a turns off the later b and destroys d", 0,
       [](auto& l, World& w) {
         l[1]->action->Disable();
         w.Destroy(&l[3]->Object());  // freed at frame end; must not run in between
       },
       {"a:down", "c:down"}},
      {"c turns off the earlier a: d still hears it", 2, [](auto& l, World&) { l[0]->action->Disable(); },
       {"a:down", "b:down", "c:down", "d:down"}},
      {"b enables a new action: it waits for the next press", 1,
       [this](auto&, World&) {
         extra = std::make_unique<PressAction>();
         extra->Performed.Subscribe([this] { log.push_back("extra"); }).Detach();
         // Enabled in the middle of the same press; were it called at once, "extra" would appear
         // in the log.
         extra->Enable();
       },
       {"a:down", "b:down", "c:down", "d:down"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ResetWorld();
    log.clear();
    std::vector<PressListener*> l = {&Listener("a"), &Listener("b"), &Listener("c"), &Listener("d")};
    // The done flag lives inside the lambda, hence mutable, and lets act run at most once. The
    // lambda refers to c and l, which both outlive the tap.
    l[static_cast<std::size_t>(c.actor)]->onPress = [&, done = false]() mutable {
      if (!std::exchange(done, true)) c.act(l, *world);
    };
    Tap();
    EXPECT_EQ(log, c.expected);
    // Drops the action made inside a callback, so it cannot listen in on a later case.
    extra.reset();
  }
}

TEST_F(PressActionTest, AnInstantiatedCopyGetsItsOwnAction) {
  auto& source = Listener("src");
  auto& copyObj = world->Instantiate(source.Object());
  auto* copy = copyObj.GetComponent<PressListener>();
  // Only the label is changed. The copy writes to the same log because the log pointer was copied
  // along with the component.
  copy->label = "copy";
  Tap();
  EXPECT_EQ(log, (std::vector<std::string>{"src:down", "copy:down"}));
  world->Destroy(&source.Object());
  // Lets the frame end free the source object before the next tap, which shows that the copy does
  // not depend on it.
  Step();
  Tap();
  EXPECT_EQ(log, (std::vector<std::string>{"src:down", "copy:down", "copy:down"}));
}

// ---------------------------------------------------------------- SDL source

class SdlPointerTest : public PointerTest {
 protected:
  // The base set-up comes first because the source is installed on the world's pointer. The fixed
  // 800 by 600 size is what the expected coordinates are computed from.
  void SetUp() override {
    PointerTest::SetUp();
    Screen::SetSize(800, 600);
    auto s = std::make_unique<SdlPointer>();
    sdl = s.get();
    pointer().SetSource(std::move(s));
  }
  void TearDown() override {
    // The screen size is static state shared by all tests, so it has to be put back.
    Screen::ResetSize();
    PointerTest::TearDown();
  }
  // SDL keeps motion and button data in different members of the event union, so the fields filled
  // must match the type.
  static SDL_Event Mouse(Uint32 type, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
      e.motion.x = x;
      e.motion.y = y;
      e.motion.which = which;
    } else {
      e.button.x = x;
      e.button.y = y;
      e.button.button = SDL_BUTTON_LEFT;
      e.button.which = which;
    }
    return e;
  }
  // SDL gives finger positions as fractions of the window from 0 to 1, not as pixels.
  static SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
  }
  // Owned by the pointer once installed; kept here to feed it events.
  SdlPointer* sdl = nullptr;
};

TEST_F(SdlPointerTest, MouseClickBetweenFramesGivesBeganThenReleasedInScreenPixels) {
  EXPECT_TRUE(sdl->HandleEvent(Mouse(SDL_MOUSEBUTTONDOWN, 10, 20)));
  EXPECT_TRUE(sdl->HandleEvent(Mouse(SDL_MOUSEBUTTONUP, 30, 20)));
  Step();
  EXPECT_TRUE(pointer().WasPressedThisFrame());
  // Press and release keep their own positions though both came before the first step: 599 - 20 =
  // 579 in both frames, with x 10 and then 30.
  EXPECT_EQ(pointer().Position(), Vec2(10, 579));  // y flipped: the top row is 599
  Step();
  EXPECT_TRUE(pointer().WasReleasedThisFrame());
  EXPECT_EQ(pointer().Position(), Vec2(30, 579));
}

TEST_F(SdlPointerTest, OnlyTheFirstTouchCountsAndItsEmulatedMouseEventsAreIgnored) {
  EXPECT_TRUE(sdl->HandleEvent(Finger(SDL_FINGERDOWN, 7, 0.25f, 0.25f)));
  // HandleEvent returns false for events it does not use, here a mouse event that SDL derived from
  // the touch.
  EXPECT_FALSE(sdl->HandleEvent(Mouse(SDL_MOUSEBUTTONDOWN, 5, 5, SDL_TOUCH_MOUSEID)));
  EXPECT_FALSE(sdl->HandleEvent(Finger(SDL_FINGERDOWN, 8, 0.9f, 0.9f)));
  Step();
  EXPECT_TRUE(pointer().WasPressedThisFrame());
  // 0.25 * 800 = 200 across, and (1 - 0.25) * 600 = 450 up from the bottom.
  EXPECT_EQ(pointer().Position(), Vec2(200, 450));
  // Lifting a finger that was never followed must not end the press of finger 7.
  EXPECT_FALSE(sdl->HandleEvent(Finger(SDL_FINGERUP, 8, 0.9f, 0.9f)));
  Step();
  EXPECT_TRUE(pointer().IsPressed());
  EXPECT_TRUE(sdl->HandleEvent(Finger(SDL_FINGERUP, 7, 0.5f, 1.0f)));
  Step();
  EXPECT_TRUE(pointer().WasReleasedThisFrame());
  EXPECT_EQ(pointer().Position(), Vec2(400, 0));
}

TEST_F(SdlPointerTest, MouseCoordinatesScaleFromTheWindowToThePixelSize) {
  sdl->SetWindowSize(400, 300);  // a high-density display: 2 pixels per window unit
  sdl->HandleEvent(Mouse(SDL_MOUSEMOTION, 100, 0));
  Step();
  // 800 / 400 gives a factor of 2, so x 100 becomes 200. A y of 0 is the top row, 599.
  EXPECT_EQ(pointer().Position(), Vec2(200, 599));
  sdl->HandleEvent(Mouse(SDL_MOUSEBUTTONDOWN, 100, 100));
  SDL_Event lost{};
  lost.type = SDL_WINDOWEVENT;
  lost.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  sdl->HandleEvent(lost);
  // Two frames are needed: the queued press takes the first, and the release caused by the lost
  // focus takes the second.
  Steps(2);
  EXPECT_FALSE(pointer().IsPressed());  // losing focus does not leave the press stuck
}

}  // namespace
