/*
 * Runs tweens frame by frame in a test world and checks the values they write, when their
 * callbacks run and how they end. A tween is made through Tweens, which returns a handle for
 * chaining options, and later frames advance it until it completes, is killed or loses its owner.
 * Times are multiples of the fixture's frame length, so the tests can name the exact frame in
 * which something happens. Many end values are compared exactly, because a finished tween has to
 * land on its target without rounding. Callbacks capture local variables by reference, so those
 * must outlive the frames in which the tween runs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/anim/TweenManager.h"
#include "platform/anim/Tweens.h"
#include "platform/base/Log.h"
#include "platform/base/Random.h"
#include "platform/base/Time.h"
#include "tests/support/LogCapture.h"
#include "tests/support/WorldFixture.h"

namespace platform {
namespace {

// Runs a function in the Update phase of its first frame, before the tweens of that frame.
class OnFirstUpdate : public Component {
  QV_COMPONENT(OnFirstUpdate)
 public:
  std::function<void()> fn;
  void OnUpdate() override {
    // Empties fn before calling it, so it runs once, and a function that assigns fn again during
    // the call does not have its new value wiped out.
    if (fn) std::exchange(fn, nullptr)();
  }
};

// Compares each axis on its own with an absolute tolerance, for values in mid-course where float
// rounding is expected.
void ExpectNear(Vec3 actual, Vec3 expected, float tol = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tol);
  EXPECT_NEAR(actual.y, expected.y, tol);
  EXPECT_NEAR(actual.z, expected.z, tol);
}

// Offers object creation and running by game time. Run rounds to the nearest whole frame, since a
// division that comes out just under a whole number would otherwise lose a frame.
class TweenTest : public testsupport::WorldFixture {
 protected:
  SceneObject& Make(const char* name = "box") { return world->CreateObject(name); }
  // Frames of kFrame until `seconds` of game time have passed.
  void Run(double seconds) { Steps(static_cast<int>(std::lround(seconds / kFrame))); }
};

TEST_F(TweenTest, MoveFollowsItsEaseAndEndsExactlyOnTarget) {
  for (Ease ease : {Ease::Linear, Ease::OutCubic, Ease::InOutQuad, Ease::OutQuad, Ease::InBack, Ease::OutBack,
                    Ease::InOutSine}) {
    SCOPED_TRACE(std::string(EaseName(ease)));
    // Comes before Make, so the box belongs to the new world and nothing of the previous ease is
    // still running.
    ResetWorld();
    SceneObject& box = Make();
    box.GetTransform().SetPosition(Vec3(1, 2, 3));
    int completions = 0;
    const Vec3 to(9.3f, -4.1f, 0.7f);
    Tween t = Tweens::Move(box, to, 0.5f).SetEase(ease).OnComplete([&] { ++completions; });
    Run(0.25);
    // After 0.25 s of 0.5 s the tween is halfway in time, so the distance covered is the ease's
    // value at 0.5.
    const float e = EvaluateEase(ease, 0.5f);
    ExpectNear(box.GetTransform().Position(), Vec3(1, 2, 3) + (to - Vec3(1, 2, 3)) * e);
    EXPECT_TRUE(t.IsActive());
    Run(0.25);
    // Compared exactly: the last write must be the target itself, as start plus difference could
    // be off by a rounding error.
    EXPECT_EQ(box.GetTransform().Position(), to);
    EXPECT_FALSE(t.IsActive());
    EXPECT_EQ(completions, 1);
  }
}

TEST_F(TweenTest, EachTransformKindLandsOnItsTarget) {
  // One kind of tween with the check for its result. Each is made on a child object, so that world
  // and local values differ.
  struct Case {
    const char* name;
    std::function<Tween(SceneObject&)> make;
    std::function<void(SceneObject&)> check;
  };
  const Case cases[] = {
      {"MoveY", [](SceneObject& o) { return Tweens::MoveY(o, 7, 0.25f); },
       [](SceneObject& o) { ExpectNear(o.GetTransform().Position(), Vec3(1, 7, 3), 1e-5f); }},
      {"LocalMove", [](SceneObject& o) { return Tweens::LocalMove(o, Vec3(0, 0, 5), 0.25f); },
       [](SceneObject& o) { EXPECT_EQ(o.GetTransform().LocalPosition(), Vec3(0, 0, 5)); }},
      {"LocalMoveY", [](SceneObject& o) { return Tweens::LocalMoveY(o, -2, 0.25f); },
       [](SceneObject& o) { EXPECT_EQ(o.GetTransform().LocalPosition(), Vec3(1, -2, 3)); }},
      {"Scale", [](SceneObject& o) { return Tweens::Scale(o, 0.0f, 0.25f); },
       [](SceneObject& o) { EXPECT_EQ(o.GetTransform().LocalScale(), Vec3(0)); }},
      {"Rotate", [](SceneObject& o) { return Tweens::Rotate(o, Vec3(35, 0, 0), 0.25f); },
       [](SceneObject& o) { EXPECT_NEAR(glm::dot(o.GetTransform().Rotation(), Euler(35, 0, 0)), 1.0f, 1e-6f); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetWorld();
    SceneObject& parent = Make("parent");
    // With the parent at y 10, the child's local (1, 5, 3) is (1, 15, 3) in the world. MoveY to 7
    // must therefore end at local y -3, while LocalMoveY to -2 ends at local y -2; mixing up the
    // two spaces would show.
    parent.GetTransform().SetPosition(Vec3(0, 10, 0));
    SceneObject& box = parent.CreateChild("box");
    box.GetTransform().SetLocalPosition(Vec3(1, 5, 3));
    c.make(box);
    Run(0.25);
    c.check(box);
  }
}

TEST_F(TweenTest, RotateTakesTheShortestWay) {
  SceneObject& box = Make();
  box.GetTransform().SetRotation(Euler(0, 350, 0));
  // From 350 to 10 degrees the short way is 20 degrees forward through 0, so halfway the rotation
  // is 0. The long way would pass 180 instead.
  Tweens::Rotate(box, Vec3(0, 10, 0), 1.0f).SetEase(Ease::Linear);
  Run(0.5);
  // A quaternion and its negative are the same rotation, hence the absolute value. For unit
  // quaternions a product of 1 means equal orientation.
  EXPECT_NEAR(std::abs(glm::dot(box.GetTransform().Rotation(), Euler(0, 0, 0))), 1.0f, 1e-5f);
}

TEST_F(TweenTest, OutBackPassesAboveItsTargetAndSettlesOnIt) {
  SceneObject& box = Make();
  box.GetTransform().SetLocalScale(Vec3(0));
  Tweens::Scale(box, 1.0f, 0.5f).SetEase(Ease::OutBack);
  float highest = 0;
  // Checks every frame, because the highest point lies between start and end. 32 frames cover the
  // 0.5 s of the tween.
  for (int i = 0; i < 32; ++i) {
    Step();
    highest = std::max(highest, box.GetTransform().LocalScale().y);
  }
  EXPECT_GT(highest, 1.05f);
  EXPECT_EQ(box.GetTransform().LocalScale(), Vec3(1));
}

TEST_F(TweenTest, TimeScaleZeroFreezesOnlyScaledTweens) {
  SceneObject& box = Make();
  float scaledValue = 0, unscaledValue = 0;
  int unscaledCalls = 0, scaledCalls = 0;
  Tweens::Value(&box, 0, 1, 0.5f, [&](float v) { scaledValue = v; }).SetEase(Ease::Linear);
  Tweens::Value(&box, 0, 1, 0.5f, [&](float v) { unscaledValue = v; }).SetEase(Ease::Linear).SetUnscaled();
  // A delayed call ignores the time scale unless its last argument is false, as in the line after
  // it.
  Tween call = Tweens::DelayedCall(&box, 0.25f, [&] { ++unscaledCalls; });
  Tweens::DelayedCall(&box, 0.25f, [&] { ++scaledCalls; }, false);
  // The time scale is global to Time, so it is set back to 1 below, after which the scaled tweens
  // carry on from 0.
  Time::SetTimeScale(0);
  Run(0.25);
  EXPECT_EQ(scaledValue, 0.0f);
  EXPECT_FLOAT_EQ(unscaledValue, 0.5f);
  EXPECT_EQ(unscaledCalls, 1);
  EXPECT_FALSE(call.IsActive());
  EXPECT_EQ(scaledCalls, 0);
  Time::SetTimeScale(1);
  Run(0.25);
  // Only the 0.25 s after the scale returned to 1 count here: half of the 0.5 s duration, and the
  // whole delay of the scaled call.
  EXPECT_FLOAT_EQ(scaledValue, 0.5f);
  EXPECT_EQ(scaledCalls, 1);
}

TEST_F(TweenTest, DelayedCallCanBeKilledThroughItsHandle) {
  int calls = 0;
  // Has no owner, so no object's end can stop it and the handle is what ends it early.
  Tween call = Tweens::DelayedCall(nullptr, 0.5f, [&] { ++calls; });
  Run(0.25);
  EXPECT_TRUE(call.IsActive());
  call.Kill();
  // Goes well past 0.5 s, when the call would have been due.
  Run(0.5);
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(call.IsActive());
}

TEST_F(TweenTest, KillStopsWhereItStandsOrJumpsToTheEnd) {
  for (bool complete : {false, true}) {
    SCOPED_TRACE(complete ? "complete" : "stop");
    ResetWorld();
    SceneObject& box = Make();
    int completions = 0;
    Tween t = Tweens::Move(box, Vec3(10, 0, 0), 1.0f).SetEase(Ease::Linear).OnComplete([&] { ++completions; });
    Run(0.5);
    // Halfway along, a plain kill leaves the box at x 5 without calling OnComplete. With complete
    // it jumps to x 10 and calls OnComplete once.
    t.Kill(complete);
    EXPECT_FALSE(t.IsActive());
    const Vec3 expected = complete ? Vec3(10, 0, 0) : Vec3(5, 0, 0);
    EXPECT_EQ(box.GetTransform().Position(), expected);
    EXPECT_EQ(completions, complete ? 1 : 0);
    box.GetTransform().SetPosition(Vec3(-1, 0, 0));  // nothing writes any more
    Run(0.75);
    EXPECT_EQ(box.GetTransform().Position(), Vec3(-1, 0, 0));
    EXPECT_EQ(completions, complete ? 1 : 0);
    t.Kill(true);  // a second kill does nothing
    EXPECT_EQ(completions, complete ? 1 : 0);
  }
}

TEST_F(TweenTest, KillAllEndsEveryTweenOfOneOwner) {
  SceneObject& a = Make("a");
  SceneObject& b = Make("b");
  int aDone = 0;
  float external = 0;
  Tweens::Move(a, Vec3(4, 0, 0), 1.0f);
  Tweens::Scale(a, 2.0f, 1.0f).OnComplete([&] { ++aDone; });
  // Belongs to the object although it writes a plain variable. KillAll goes by the owner, so this
  // is the third tween it counts.
  Tweens::To(&a, [&] { return external; }, [&](float v) { external = v; }, 1.0f, 1.0f);
  Tween onB = Tweens::Move(b, Vec3(4, 0, 0), 1.0f);
  Run(0.25);
  EXPECT_TRUE(Tweens::IsTweening(a));
  EXPECT_EQ(Tweens::KillAll(a), 3);
  EXPECT_FALSE(Tweens::IsTweening(a));
  EXPECT_TRUE(Tweens::IsTweening(b));
  const Vec3 aPos = a.GetTransform().Position();
  const float aExternal = external;
  // Long enough for b's tween to finish and for a's to have changed something if one were still
  // running.
  Run(1.0);
  EXPECT_EQ(a.GetTransform().Position(), aPos);
  EXPECT_EQ(external, aExternal);
  EXPECT_EQ(aDone, 0);
  EXPECT_EQ(b.GetTransform().Position(), Vec3(4, 0, 0));
  EXPECT_EQ(Tweens::KillAll(a), 0);
}

TEST_F(TweenTest, KillAllWithCompleteRunsTheEnds) {
  SceneObject& a = Make();
  int done = 0;
  Tweens::Scale(a, 2.0f, 1.0f).OnComplete([&] { ++done; });
  Tweens::DelayedCall(&a, 5.0f, [&] { ++done; });
  Step();
  // Completing brings forward even the call due in 5 s, and both ends count in the result.
  EXPECT_EQ(Tweens::KillAll(a, true), 2);
  EXPECT_EQ(done, 2);
  EXPECT_EQ(a.GetTransform().LocalScale(), Vec3(2));
}

TEST_F(TweenTest, KillTargetEndsTweensGivenThatKey) {
  SceneObject& a = Make();
  int material = 0;  // stands for any non-object target
  float colour = 0, other = 0;
  // SetTarget gives the tween a key of its own. Only the address of the variable is used, so one
  // of two tweens with the same owner can be ended.
  Tweens::ToFloat(&a, [&] { return colour; }, [&](float v) { colour = v; }, 1, 1.0f).SetTarget(&material);
  Tweens::ToFloat(&a, [&] { return other; }, [&](float v) { other = v; }, 1, 1.0f);
  Run(0.25);
  EXPECT_EQ(Tweens::KillTarget(&material), 1);
  const float frozen = colour;
  Run(1.0);
  EXPECT_EQ(colour, frozen);
  EXPECT_EQ(other, 1.0f);
}

TEST_F(TweenTest, DestroyedOwnerEndsItsTweensSilently) {
  SceneObject& box = Make("box");
  int callbacks = 0, writes = 0;
  // Four kinds of tween hang on one owner, with ends due at 1.0, 0.5 and 0.75 s, all later than
  // the moment the owner is destroyed.
  Tweens::Move(box, Vec3(3, 0, 0), 1.0f).OnUpdate([&] { ++callbacks; }).OnComplete([&] { ++callbacks; });
  Tweens::ToFloat(&box, [] { return 0.0f; }, [&](float) { ++writes; }, 1, 1.0f);
  Tweens::DelayedCall(&box, 0.5f, [&] { ++callbacks; });
  Tween seq = Tweens::MakeSequence(&box).AppendInterval(0.75f).AppendCallback([&] { ++callbacks; });
  Run(0.25);
  world->Destroy(&box);
  // The first 0.25 s have already called OnUpdate and the setter, so the counts start again from
  // here.
  callbacks = writes = 0;
  Run(1.0);
  EXPECT_EQ(callbacks, 0);
  EXPECT_EQ(writes, 0);
  EXPECT_FALSE(seq.IsActive());
  // The tweens must also be gone from the manager, not just silent.
  EXPECT_EQ(world->Service<TweenManager>().ActiveCount(), 0u);
}

TEST_F(TweenTest, ZeroDurationCompletesInItsFirstUpdate) {
  SceneObject& box = Make();
  std::vector<std::string> events;
  // Made during the Update phase: done in that same frame.
  box.AddComponent<OnFirstUpdate>().fn = [&] {
    // The frame number is read inside the callback, so the text shows the frame in which the tween
    // completed. Both finish in frame 1, in the order they were made.
    Tweens::Scale(box, 3.0f, 0).OnComplete([&] { events.push_back("scale@" + std::to_string(Time::FrameCount())); });
    Tweens::DelayedCall(&box, 0, [&] { events.push_back("call@" + std::to_string(Time::FrameCount())); });
  };
  Step();
  EXPECT_EQ(box.GetTransform().LocalScale(), Vec3(3));
  EXPECT_EQ(events, (std::vector<std::string>{"scale@1", "call@1"}));
  // Made between frames: done in the next frame.
  Tweens::Scale(box, 1.0f, 0).OnComplete([&] { events.push_back("between@" + std::to_string(Time::FrameCount())); });
  // Making a tween writes nothing by itself, even with duration 0; the value changes in the next
  // step.
  EXPECT_EQ(box.GetTransform().LocalScale(), Vec3(3));
  Step();
  EXPECT_EQ(events.back(), "between@2");
  EXPECT_EQ(box.GetTransform().LocalScale(), Vec3(1));
}

TEST_F(TweenTest, TweenMadeMidFrameStartsFromThatFrame) {
  SceneObject& box = Make();
  // A linear move by 4 over 4 frames, so each frame that counts adds exactly 1.
  box.AddComponent<OnFirstUpdate>().fn = [&] { Tweens::LocalMoveY(box, 4, 4 * kFrame).SetEase(Ease::Linear); };
  // The tween is made during this frame, which is its time 0: the frame's own length is not
  // counted and y stays 0.
  Step();
  EXPECT_EQ(box.GetTransform().LocalPosition().y, 0.0f);
  Step();
  EXPECT_EQ(box.GetTransform().LocalPosition().y, 1.0f);
  Steps(3);
  EXPECT_EQ(box.GetTransform().LocalPosition().y, 4.0f);
}

TEST_F(TweenTest, StartValueIsReadWhenTheDelayEnds) {
  SceneObject& box = Make();
  Tweens::Move(box, Vec3(10, 0, 0), 0.5f).SetEase(Ease::Linear).SetDelay(0.5f);
  Run(0.25);
  EXPECT_EQ(box.GetTransform().Position(), Vec3(0));
  // Moved while the delay is still running. The delay ends at 0.5 s, so at 0.75 s the tween is
  // halfway from 6 to 10, which is 8. A start value read at creation would give 5.
  box.GetTransform().SetPosition(Vec3(6, 0, 0));
  Run(0.5);
  ExpectNear(box.GetTransform().Position(), Vec3(8, 0, 0));
  Run(0.25);
  EXPECT_EQ(box.GetTransform().Position(), Vec3(10, 0, 0));
}

TEST_F(TweenTest, LoopsRestartOrGoBackAndForth) {
  // One loop setting, the time at which to look, and what should be seen then. The counter steps
  // is the number of passes finished by that time, the last one included.
  struct Case {
    LoopType type;
    int loops;
    double at;
    float value;  // 0 = start, 8 = target
    bool active;
    int steps;
  };
  // Passes last 1 s. At 1.25 s a second pass is a quarter done: Restart is at 2, Yoyo on its way
  // back at 6. An even number of Yoyo passes ends at 0 and an odd number at 8. A count of -1 never
  // ends; at 11.5 s its twelfth pass runs backwards and stands at 4.
  const Case cases[] = {
      {LoopType::Restart, 2, 1.25, 2, true, 1},  {LoopType::Yoyo, 2, 1.25, 6, true, 1},
      {LoopType::Restart, 2, 2.5, 8, false, 2},  {LoopType::Yoyo, 2, 2.5, 0, false, 2},
      {LoopType::Yoyo, 3, 3.0, 8, false, 3},     {LoopType::Restart, -1, 10.25, 2, true, 10},
      {LoopType::Yoyo, -1, 11.5, 4, true, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.type == LoopType::Yoyo ? "yoyo" : "restart") << " x" << c.loops
                                      << " at " << c.at);
    ResetWorld();
    SceneObject& box = Make();
    int steps = 0, completions = 0;
    Tween t = Tweens::LocalMoveY(box, 8, 1.0f)
                  .SetEase(Ease::Linear)
                  .SetLoops(c.loops, c.type)
                  .OnStepComplete([&] { ++steps; })
                  .OnComplete([&] { ++completions; });
    Run(c.at);
    EXPECT_NEAR(box.GetTransform().LocalPosition().y, c.value, 1e-4f);
    EXPECT_EQ(t.IsActive(), c.active);
    EXPECT_EQ(steps, c.steps);
    EXPECT_EQ(completions, c.active ? 0 : 1);
  }
}

TEST_F(TweenTest, LaterTweenOnTheSamePropertyWins) {
  // Tries both orders, so the result must come from which tween was made later and not from which
  // target is larger or farther away.
  for (bool farFirst : {true, false}) {
    SCOPED_TRACE(farFirst ? "far first" : "near first");
    ResetWorld();
    SceneObject& box = Make();
    const Vec3 first = farFirst ? Vec3(10, 0, 0) : Vec3(-2, 0, 0);
    const Vec3 second = farFirst ? Vec3(-2, 0, 0) : Vec3(10, 0, 0);
    Tweens::Move(box, first, 0.5f);
    Tweens::Move(box, second, 0.5f);
    Run(0.5);
    EXPECT_EQ(box.GetTransform().Position(), second);
  }
}

TEST_F(TweenTest, PunchAndShakeEndOnTheStartScale) {
  // A scale effect that departs from the start value and has to come back to it, with different
  // strengths, lengths and options.
  struct Case {
    const char* name;
    std::function<Tween(SceneObject&)> make;
  };
  const Case cases[] = {
      {"punch", [](SceneObject& o) { return Tweens::PunchScale(o, Vec3(0.2f), 0.3f, 10, 1); }},
      {"punch stiff", [](SceneObject& o) { return Tweens::PunchScale(o, Vec3(0.5f, 0, 0.5f), 0.5f, 4, 0); }},
      {"shake", [](SceneObject& o) { return Tweens::ShakeScale(o, 0.17f, 0.5f); }},
      {"shake steady", [](SceneObject& o) { return Tweens::ShakeScale(o, Vec3(0.3f, 0, 0.3f), 0.5f, 20, 180, false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetWorld();
    // The shared generator and a private one start from the same seed. If their next values still
    // agree at the end, the effect drew no numbers from the shared one.
    Random::Shared().InitState(99);
    Random untouched(99);
    SceneObject& box = Make();
    const Vec3 start(1.5f, 0.75f, 1.5f);
    box.GetTransform().SetLocalScale(start);
    Tween t = c.make(box);
    float farthest = 0;
    // 40 frames are 0.625 s, longer than each effect. The largest distance is kept because an
    // effect that did nothing would also end on the start scale.
    for (int i = 0; i < 40; ++i) {
      Step();
      farthest = std::max(farthest, glm::length(box.GetTransform().LocalScale() - start));
    }
    EXPECT_GT(farthest, 0.01f);
    EXPECT_FALSE(t.IsActive());
    EXPECT_EQ(box.GetTransform().LocalScale(), start);
    EXPECT_EQ(Random::Shared().Value(), untouched.Value());
  }
}

TEST_F(TweenTest, PunchKilledWithCompleteRestoresTheStartScale) {
  SceneObject& box = Make();
  box.GetTransform().SetLocalScale(Vec3(2));
  Tween t = Tweens::PunchScale(box, Vec3(0.4f), 0.5f);
  Steps(5);
  EXPECT_NE(box.GetTransform().LocalScale(), Vec3(2));
  // In mid-punch the scale is off its start. Completing must lead back to the start, not to the
  // punch vector or the scale of that moment.
  t.Complete();
  EXPECT_EQ(box.GetTransform().LocalScale(), Vec3(2));
}

TEST_F(TweenTest, FailingCallbacksAreLoggedAndTheOthersGoOn) {
  testsupport::LogCapture log;
  SceneObject& box = Make();
  int laterDone = 0, setterCalls = 0;
  Tween throwsOnUpdate = Tweens::MoveY(box, 2, 0.25f).OnUpdate([] { throw std::runtime_error("update boom"); });
  // A throwing setter ends its tween after the first call, unlike a throwing OnUpdate, which is
  // logged while the tween goes on.
  Tween badSetter = Tweens::ToFloat(&box, [] { return 0.0f; }, [&](float) {
    ++setterCalls;
    throw std::runtime_error("setter boom");
  }, 1, 0.25f);
  Tweens::DelayedCall(nullptr, 0, [] { throw std::logic_error("call boom"); });
  Tweens::Scale(box, 2.0f, 0.25f).OnComplete([&] { ++laterDone; });
  Run(0.25);
  EXPECT_EQ(laterDone, 1);
  EXPECT_EQ(box.GetTransform().Position().y, 2.0f);  // its own tween carried on past its callback
  EXPECT_FALSE(badSetter.IsActive());
  EXPECT_EQ(setterCalls, 1);
  EXPECT_EQ(log.Count(LogType::Exception, "setter boom"), 1);
  // One failure for each of the 16 frames in 0.25 s, since the tween keeps running and calling
  // back.
  EXPECT_EQ(log.Count(LogType::Exception, "update boom"), 16);
  EXPECT_EQ(log.Count(LogType::Exception, "call boom"), 1);
}

TEST_F(TweenTest, CallbacksMayKillAndMakeTweensDuringTheUpdate) {
  SceneObject& a = Make("a");
  SceneObject& b = Make("b");
  int made = 0;
  Tween earlier = Tweens::LocalMoveY(b, 5, 1.0f);
  // Declared before the callback that captures it and assigned after it. The capture is by
  // reference, so the callback sees the real tween once frames run.
  Tween later;
  // In a single callback, ends a tween made before this one, one made after it, and its own, and
  // then adds another. The manager has to bear all of this while it goes through its tweens.
  Tweens::LocalMoveY(a, 5, 1.0f).OnUpdate([&] {
    earlier.Kill();
    later.Kill(true);
    Tweens::KillAll(a);  // its own tween among them
    Tweens::DelayedCall(nullptr, 0, [&] { ++made; });
  });
  later = Tweens::Scale(b, 2.0f, 1.0f);
  Steps(3);
  EXPECT_FALSE(earlier.IsActive());
  EXPECT_FALSE(later.IsActive());
  // The later tween was killed with complete, so it jumped to its end.
  EXPECT_EQ(b.GetTransform().LocalScale(), Vec3(2));
  // Exactly 1, because the callback ended its own tween and could not run in the second and third
  // frame.
  EXPECT_EQ(made, 1);
  EXPECT_EQ(world->Service<TweenManager>().ActiveCount(), 0u);
}

TEST_F(TweenTest, PausedTweenDoesNotCountThePause) {
  SceneObject& box = Make();
  Tween t = Tweens::LocalMoveY(box, 4, 1.0f).SetEase(Ease::Linear);
  Run(0.25);
  t.Pause();
  EXPECT_FALSE(t.IsPlaying());
  // A second passes during the pause. If it counted, the tween would be over, but y stays at 1 and
  // playing for 0.25 s more gives 2.
  Run(1.0);
  EXPECT_EQ(box.GetTransform().LocalPosition().y, 1.0f);
  t.Play();
  Run(0.25);
  EXPECT_EQ(box.GetTransform().LocalPosition().y, 2.0f);
}

TEST_F(TweenTest, TemplatesAndDeadOwnersGetNoTween) {
  testsupport::LogCapture log;
  auto tmpl = SceneObject::CreateTemplate("apple");
  // A template gets an inactive handle and one warning in place of a tween.
  EXPECT_FALSE(Tweens::Scale(*tmpl, 2.0f, 1.0f).IsActive());
  EXPECT_EQ(log.Count(LogType::Warning, "template"), 1);
  SceneObject& box = Make();
  // Taken while the object is alive, so that it refers to a destroyed object when the tween is
  // made.
  Ref<SceneObject> ref(&box);
  world->Destroy(&box);
  int calls = 0;
  Tween t = Tweens::DelayedCall(ref, 0, [&] { ++calls; }).SetLoops(2);  // chaining on an empty handle
  EXPECT_FALSE(t.IsValid());
  Step();
  EXPECT_EQ(calls, 0);
}

TEST_F(TweenTest, HandlesOutliveTheirWorld) {
  SceneObject& box = Make();
  Tween t = Tweens::Scale(box, 2.0f, 1.0f);
  // Destroys the tween's world while the handle is still held. Asking and killing through it must
  // then do nothing.
  world.reset();
  EXPECT_FALSE(t.IsActive());
  t.Kill(true);
  // Leaves the fixture with a world again instead of a null pointer.
  world = std::make_unique<World>();
}

}  // namespace
}  // namespace platform
