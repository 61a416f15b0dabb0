/*
 * Plays tween sequences in a test world and checks where values stand and in which order callbacks
 * fire. A test builds a timeline from tweens, pauses and callbacks, advances game time by frames
 * and then compares object state with the recorded events. The recorded times show both the order
 * of steps and the frame in which they ran. Later tests cover loops, nesting, killing, lost owners
 * and refused additions.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/anim/TweenManager.h"
#include "platform/anim/Tweens.h"
#include "platform/base/Log.h"
#include "platform/base/Time.h"
#include "tests/support/LogCapture.h"
#include "tests/support/WorldFixture.h"

namespace platform {
namespace {

class SequenceTest : public testsupport::WorldFixture {
 protected:
  // Rounds to whole frames, so a quotient just below a whole number does not lose a frame.
  void Run(double seconds) { Steps(static_cast<int>(std::lround(seconds / kFrame))); }
  // Records "name@seconds" with the game time of the frame it ran in.
  std::function<void()> Mark(const char* name) {
    // The time is read when the callback runs, not when it is made. to_string writes six decimals,
    // and five characters keep three of them below ten seconds: 1.250000 becomes 1.250.
    return [this, name] { events.push_back(std::string(name) + "@" + std::to_string(Time::GameTime()).substr(0, 5)); };
  }
  std::vector<std::string> events;
};

TEST_F(SequenceTest, JoinIntervalAndCallbacksKeepTheirPlaces) {
  SceneObject& box = world->CreateObject("box");
  Sequence seq = Tweens::MakeSequence(&box);
  seq.Append(Tweens::Scale(box, 2.0f, 0.25f).OnComplete(Mark("scale")))
      .Join(Tweens::Move(box, Vec3(4, 0, 0), 0.5f).OnComplete(Mark("move")))  // the longer of the group
      .AppendCallback(Mark("group"))
      .AppendInterval(0.25f)
      .Append(Tweens::LocalMoveY(box, 3, 0.5f).SetEase(Ease::Linear))
      .AppendCallback(Mark("last"))
      .OnComplete(Mark("done"));
  // The joined pair counts with its longer member: 0.5 + 0.25 + 0.5 = 1.25.
  EXPECT_FLOAT_EQ(seq.Duration(), 1.25f);
  Run(0.25);
  EXPECT_EQ(box.GetTransform().LocalScale(), Vec3(2));
  Run(0.5);
  EXPECT_EQ(box.GetTransform().Position(), Vec3(4, 0, 0));  // the pause holds y
  Run(0.25);
  // At 1.0 the last move, which began at 0.75, is halfway: 3 * 0.5 = 1.5.
  EXPECT_FLOAT_EQ(box.GetTransform().Position().y, 1.5f);
  Run(0.25);
  EXPECT_EQ(box.GetTransform().Position(), Vec3(4, 3, 0));
  // Events that fall on the same time keep their timeline order, with the sequence's own
  // completion last.
  EXPECT_EQ(events, (std::vector<std::string>{"scale@0.250", "move@0.500", "group@0.500", "last@1.250", "done@1.250"}));
  EXPECT_FALSE(seq.IsActive());
}

TEST_F(SequenceTest, OneLongFrameStillPlaysEveryStepInOrder) {
  SceneObject& box = world->CreateObject("box");
  Tweens::MakeSequence(&box)
      .AppendCallback(Mark("a"))
      .Append(Tweens::MoveY(box, 1, 0.25f).OnComplete(Mark("rise")))
      .AppendCallback(Mark("b"))
      .Append(Tweens::MoveY(box, 5, 0.25f))
      .AppendCallback(Mark("c"))
      .OnComplete(Mark("done"));
  // One frame of 2 seconds passes the whole 0.5 second timeline, so each event carries the same
  // time and their order alone tells the steps apart.
  Step(2.0);
  EXPECT_EQ(box.GetTransform().Position().y, 5.0f);
  EXPECT_EQ(events, (std::vector<std::string>{"a@2.000", "rise@2.000", "b@2.000", "c@2.000", "done@2.000"}));
}

TEST_F(SequenceTest, InsertPlacesAtATime) {
  float a = 0, b = 0;
  // The later tween is inserted first, to show that the given time decides the place and not the
  // order of the calls.
  Tweens::MakeSequence(nullptr)
      .Insert(0.5f, Tweens::Value(nullptr, 0, 1, 0.25f, [&](float v) { b = v; }).SetEase(Ease::Linear))
      .Insert(0, Tweens::Value(nullptr, 0, 1, 0.25f, [&](float v) { a = v; }).SetEase(Ease::Linear))
      .InsertCallback(0.25f, Mark("between"));
  Run(0.375);
  EXPECT_EQ(a, 1.0f);
  EXPECT_EQ(b, 0.0f);
  // At 0.625 the tween that runs from 0.5 to 0.75 is at its middle.
  Run(0.25);
  EXPECT_FLOAT_EQ(b, 0.5f);
  EXPECT_EQ(events, (std::vector<std::string>{"between@0.250"}));
}

TEST_F(SequenceTest, EndlessRestartLoopsReplayTheSteps) {
  // A colour swing: up, then down, again and again.
  float value = -1;
  int loops = 0;
  Sequence swing = Tweens::MakeSequence(nullptr);
  swing.Append(Tweens::Value(nullptr, 0, 1, 0.5f, [&](float v) { value = v; }).SetEase(Ease::Linear))
      .Append(Tweens::Value(nullptr, 1, 0, 0.5f, [&](float v) { value = v; }).SetEase(Ease::Linear))
      .AppendCallback([&] { ++loops; })
      .SetLoops(-1)
      .OnStepComplete(Mark("loop"));
  // Two loops of one second, then 0.25 into the third, where the rising half has reached 0.5.
  Run(2.25);
  EXPECT_FLOAT_EQ(value, 0.5f);
  EXPECT_EQ(loops, 2);
  EXPECT_EQ(events, (std::vector<std::string>{"loop@1.000", "loop@2.000"}));
  EXPECT_TRUE(swing.IsActive());
  swing.Kill();
  // Without the kill this run would have carried the value on to 1.
  Run(0.25);
  EXPECT_FLOAT_EQ(value, 0.5f);
}

TEST_F(SequenceTest, YoyoLoopsPlayTheTimelineBackwards) {
  SceneObject& box = world->CreateObject("box");
  Sequence seq = Tweens::MakeSequence(&box);
  seq.Append(Tweens::LocalMoveY(box, 2, 0.5f).SetEase(Ease::Linear))
      .Append(Tweens::LocalMove(box, Vec3(4, 2, 0), 0.5f).SetEase(Ease::Linear))
      .SetLoops(2, LoopType::Yoyo);
  // The second loop runs backwards, so 1.25 stands for 0.75 on the timeline, the middle of the
  // second member: x = 2, with y still 2.
  Run(1.25);  // back in the second member
  EXPECT_NEAR(box.GetTransform().LocalPosition().x, 2.0f, 1e-5f);
  EXPECT_FLOAT_EQ(box.GetTransform().LocalPosition().y, 2.0f);
  Step(0.5);  // back in the first member in one frame: the second goes back to its start
  // The frame jumps from 0.75 to 0.25 on the timeline and never lands on the second member's
  // start, yet x must be exactly 0 and not stay at 2.
  EXPECT_EQ(box.GetTransform().LocalPosition().x, 0.0f);
  EXPECT_FLOAT_EQ(box.GetTransform().LocalPosition().y, 1.0f);
  Run(0.25);
  EXPECT_EQ(box.GetTransform().LocalPosition(), Vec3(0));
  EXPECT_FALSE(seq.IsActive());
}

TEST_F(SequenceTest, NestedSequenceRunsBesideAPunch) {
  SceneObject& tile = world->CreateObject("tile");
  Color colour = Color::kWhite;
  const Color flash{0, 1, 0, 1};
  // Both lambdas refer to the local colour, so the tweens must not run after this test's scope has
  // ended.
  auto get = [&] { return colour; };
  auto set = [&](Color c) { colour = c; };
  Sequence flashes = Tweens::MakeSequence(&tile);
  flashes.Append(Tweens::ToColor(&tile, get, set, flash, 0.125f))
      .Append(Tweens::ToColor(&tile, get, set, Color::kWhite, 0.125f));
  bool animating = true;
  Tweens::MakeSequence(&tile)
      .Append(Tweens::PunchScale(tile, Vec3(0.2f), 0.3f))
      .Join(flashes)
      .OnComplete([&] { animating = false; });
  Run(0.125);
  EXPECT_EQ(colour, flash);
  EXPECT_TRUE(animating);
  // At 0.25 the two flashes are over, but the punch lasts 0.3, so the outer sequence is still
  // running.
  Run(0.125);
  EXPECT_EQ(colour, Color::kWhite);
  EXPECT_TRUE(animating);
  // Reaches 0.3125, just past the end of the punch.
  Run(0.0625);
  EXPECT_FALSE(animating);
  EXPECT_EQ(tile.GetTransform().LocalScale(), Vec3(1));
  EXPECT_FALSE(flashes.IsActive());
}

TEST_F(SequenceTest, KillingTheSequenceEndsItsMembers) {
  for (bool complete : {false, true}) {
    SCOPED_TRACE(complete ? "complete" : "stop");
    // Each pass needs a fresh world, so that its clock starts at zero again and both kills happen
    // at 0.500.
    ResetWorld();
    events.clear();
    SceneObject& box = world->CreateObject("box");
    Tween move = Tweens::LocalMoveY(box, 4, 1.0f).SetEase(Ease::Linear).OnComplete(Mark("move"));
    Sequence seq = Tweens::MakeSequence(&box);
    seq.Append(move).AppendCallback(Mark("after")).OnComplete(Mark("done"));
    Run(0.5);
    // With true, the members jump to their ends and the callbacks still due fire at once, in
    // order. With false, the box stays halfway at 2 and none fires.
    seq.Kill(complete);
    EXPECT_FALSE(move.IsActive());
    EXPECT_EQ(box.GetTransform().LocalPosition().y, complete ? 4.0f : 2.0f);
    // Going on past the planned end shows that nothing moves or fires late.
    Run(1.0);
    EXPECT_EQ(box.GetTransform().LocalPosition().y, complete ? 4.0f : 2.0f);
    EXPECT_EQ(events, complete ? (std::vector<std::string>{"move@0.500", "after@0.500", "done@0.500"})
                               : std::vector<std::string>{});
  }
}

TEST_F(SequenceTest, MemberWithADeadOwnerDropsOutAndTheRestPlays) {
  SceneObject& a = world->CreateObject("a");
  SceneObject& b = world->CreateObject("b");
  Tweens::MakeSequence(nullptr)
      .Append(Tweens::LocalMoveY(a, 4, 0.5f).OnComplete(Mark("a")))
      .Join(Tweens::LocalMoveY(b, 4, 0.5f).OnComplete(Mark("b")))
      .OnComplete(Mark("done"));
  Run(0.25);
  // Only one member loses its owner. Its callback is never called, but the sequence keeps its
  // length and completes with the other member.
  world->Destroy(&a);
  Run(0.25);
  EXPECT_EQ(events, (std::vector<std::string>{"b@0.500", "done@0.500"}));
}

TEST_F(SequenceTest, MembersCannotBeAddedOnceItRuns) {
  testsupport::LogCapture log;
  SceneObject& box = world->CreateObject("box");
  Sequence seq = Tweens::MakeSequence(&box).AppendInterval(1.0f);
  Tween running = Tweens::Scale(box, 2.0f, 0.5f);
  // This frame sets both the sequence and the separate tween running, which is what makes the
  // additions below too late.
  Step();
  seq.Append(Tweens::MoveY(box, 3, 0.25f));
  Sequence other = Tweens::MakeSequence(&box);
  other.Append(running);
  other.Append(other);
  // One warning for each refusal: adding to a running sequence, adding a running tween, and adding
  // a sequence to itself.
  EXPECT_EQ(log.Count(LogType::Warning, "Sequence"), 3);
  EXPECT_FLOAT_EQ(seq.Duration(), 1.0f);
  EXPECT_FLOAT_EQ(other.Duration(), 0.0f);
  // The refused tween goes on playing by itself.
  EXPECT_TRUE(running.IsActive());
}

TEST_F(SequenceTest, EmptySequenceCompletesInItsFirstUpdate) {
  Tweens::MakeSequence(nullptr).AppendCallback(Mark("call")).OnComplete(Mark("done"));
  Step();
  // Even with no length, nothing fires while the sequence is being built. The callback and the
  // completion both wait for the first frame.
  EXPECT_EQ(events, (std::vector<std::string>{"call@0.015", "done@0.015"}));
}

}  // namespace
}  // namespace platform
