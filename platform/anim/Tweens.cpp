/*
 * Makes each tween by taking a core from tweencore::Create, which registers it with its world's
 * manager, then filling in the target, ease and callbacks and wrapping it in a handle. The core is
 * already in the manager's list while it is being filled, so a maker returns with it complete.
 * When Create gives null, the maker returns an empty handle. Apart from Value, no maker sets a
 * start value; that is read once the tween starts. The kill and query functions at the end look up
 * the manager and pass the request on.
 */
#include "platform/anim/Tweens.h"

#include <algorithm>
#include <cmath>

#include "platform/anim/TweenManager.h"
#include "platform/base/Log.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"

namespace platform::Tweens {

using tweencore::Core;
using tweencore::Kind;

namespace {

std::shared_ptr<Core> Make(Kind kind, SceneObject& object, float duration) {
  return tweencore::Create(kind, Ref<SceneObject>(&object), duration);
}

// A null core skips the write and comes out as an empty handle, so the one-line makers need no
// check of their own.
Tween WithVec(std::shared_ptr<Core> c, Vec3 to) {
  if (c) c->to = Vec4(to, 0.0f);
  return Tween(std::move(c));
}

// The height travels in to.x, not to.y, so whatever evaluates PositionY and LocalPositionY must
// read it from there.
Tween WithHeight(std::shared_ptr<Core> c, float y) {
  if (c) c->to.x = y;
  return Tween(std::move(c));
}

// The angles become a quaternion here, so whole turns are lost: a target of 370 degrees is the
// same orientation as 10.
Tween WithRotation(std::shared_ptr<Core> c, Vec3 euler) {
  if (c) c->qto = Euler(euler);
  return Tween(std::move(c));
}

// Half swings of a punch or segments of a shake: vibrato per second, at least two, and few
// enough that a shake's keys stay small.
float Segments(int vibrato, float duration) {
  // With vibrato 10, 0.75 s gives 7.5 and so 7 segments, while 0.1 s gives 1, raised to 2. A
  // negative vibrato counts as 0 and also ends at 2.
  const float n = static_cast<float>(std::max(vibrato, 0)) * duration;
  return std::floor(std::clamp(n, 2.0f, 4096.0f));
}

// Must be asked before the functions are wrapped: a lambda around an empty std::function is itself
// not empty, and the gap would show only as an exception when the tween runs.
bool Accessors(bool ok) {
  if (!ok) Log::Error("Tween: a property tween needs both a getter and a setter");
  return ok;
}

Tween ToPacked(Ref<SceneObject> owner, std::function<Vec4()> get, std::function<void(Vec4)> set, Vec4 to,
               float duration) {
  auto c = tweencore::Create(Kind::Vec4Property, std::move(owner), duration);
  if (!c) return {};
  c->to = to;
  // X() allocates the extra block, which is why the next line can go through extra directly.
  c->X().get4 = std::move(get);
  c->extra->set4 = std::move(set);
  return Tween(std::move(c));
}

}  // namespace

Tween Move(SceneObject& object, Vec3 to, float duration) { return WithVec(Make(Kind::Position, object, duration), to); }
Tween MoveY(SceneObject& object, float y, float duration) {
  return WithHeight(Make(Kind::PositionY, object, duration), y);
}
Tween LocalMove(SceneObject& object, Vec3 to, float duration) {
  return WithVec(Make(Kind::LocalPosition, object, duration), to);
}
Tween LocalMoveY(SceneObject& object, float y, float duration) {
  return WithHeight(Make(Kind::LocalPositionY, object, duration), y);
}
Tween Rotate(SceneObject& object, Vec3 eulerTo, float duration) {
  return WithRotation(Make(Kind::Rotation, object, duration), eulerTo);
}
Tween LocalRotate(SceneObject& object, Vec3 eulerTo, float duration) {
  return WithRotation(Make(Kind::LocalRotation, object, duration), eulerTo);
}
Tween Scale(SceneObject& object, Vec3 to, float duration) {
  return WithVec(Make(Kind::LocalScale, object, duration), to);
}
Tween Scale(SceneObject& object, float to, float duration) { return Scale(object, Vec3(to), duration); }

Tween PunchScale(SceneObject& object, Vec3 punch, float duration, int vibrato, float elasticity) {
  auto c = Make(Kind::PunchScale, object, duration);
  if (!c) return {};
  c->to = Vec4(punch, 0.0f);
  c->ease = Ease::Linear;
  // Counts from the duration stored in the core, not the argument, so the segments fit the time
  // the tween really plays.
  c->param0 = Segments(vibrato, c->duration);
  c->param1 = std::clamp(elasticity, 0.0f, 1.0f);
  return Tween(std::move(c));
}

Tween ShakeScale(SceneObject& object, Vec3 strength, float duration, int vibrato, float randomness, bool fadeOut) {
  auto c = Make(Kind::ShakeScale, object, duration);
  if (!c) return {};
  c->to = Vec4(strength, 0.0f);
  c->ease = Ease::Linear;
  c->param0 = Segments(vibrato, c->duration);
  c->param1 = std::clamp(randomness, 0.0f, 180.0f);
  c->fadeOut = fadeOut;
  // GetWorld() is used unchecked because Create gives no core without a world, and that case has
  // returned above.
  c->seed = object.GetWorld()->Service<TweenManager>().NextShakeSeed();
  return Tween(std::move(c));
}

Tween ShakeScale(SceneObject& object, float strength, float duration, int vibrato, float randomness, bool fadeOut) {
  return ShakeScale(object, Vec3(strength), duration, vibrato, randomness, fadeOut);
}

Tween ToFloat(Ref<SceneObject> owner, std::function<float()> get, std::function<void(float)> set, float to,
              float duration) {
  if (!Accessors(get && set)) return {};
  // A single number uses only the x lane; the setter ignores the other three.
  return ToPacked(
      std::move(owner), [get = std::move(get)] { return Vec4(get(), 0, 0, 0); },
      [set = std::move(set)](Vec4 v) { set(v.x); }, Vec4(to, 0, 0, 0), duration);
}

Tween ToVec3(Ref<SceneObject> owner, std::function<Vec3()> get, std::function<void(Vec3)> set, Vec3 to,
             float duration) {
  if (!Accessors(get && set)) return {};
  return ToPacked(
      std::move(owner), [get = std::move(get)] { return Vec4(get(), 0); },
      [set = std::move(set)](Vec4 v) { set(Vec3(v)); }, Vec4(to, 0), duration);
}

Tween ToVec4(Ref<SceneObject> owner, std::function<Vec4()> get, std::function<void(Vec4)> set, Vec4 to,
             float duration) {
  if (!Accessors(get && set)) return {};
  return ToPacked(std::move(owner), std::move(get), std::move(set), to, duration);
}

Tween ToColor(Ref<SceneObject> owner, std::function<Color()> get, std::function<void(Color)> set, Color to,
              float duration) {
  if (!Accessors(get && set)) return {};
  // Getter, setter and target must keep the same lane order, r g b a in x y z w, or channels would
  // swap during the tween.
  return ToPacked(
      std::move(owner),
      [get = std::move(get)] {
        const Color c = get();
        return Vec4(c.r, c.g, c.b, c.a);
      },
      [set = std::move(set)](Vec4 v) { set(Color{v.x, v.y, v.z, v.w}); }, Vec4(to.r, to.g, to.b, to.a), duration);
}

Tween ToQuat(Ref<SceneObject> owner, std::function<Quat()> get, std::function<void(Quat)> set, Quat to,
             float duration) {
  if (!Accessors(get && set)) return {};
  auto c = tweencore::Create(Kind::QuatProperty, std::move(owner), duration);
  if (!c) return {};
  // Rotations keep their target in qto; the Vec4 field to stays unused for this kind.
  c->qto = to;
  c->X().getQ = std::move(get);
  c->extra->setQ = std::move(set);
  return Tween(std::move(c));
}

Tween Value(Ref<SceneObject> owner, float from, float to, float duration, std::function<void(float)> onStep) {
  if (!onStep) {
    Log::Error("Tween: a value tween needs a step callback");
    return {};
  }
  auto c = tweencore::Create(Kind::Value, std::move(owner), duration);
  if (!c) return {};
  // The start comes from the caller, as there is no getter to read it from. Both ends use the x
  // lane.
  c->from.x = from;
  c->to.x = to;
  c->X().onStep = std::move(onStep);
  return Tween(std::move(c));
}

Tween DelayedCall(Ref<SceneObject> owner, float delay, std::function<void()> fn, bool ignoreTimeScale) {
  // The duration is zero, so the whole wait is the delay set below.
  auto c = tweencore::Create(Kind::Call, std::move(owner), 0.0f);
  if (!c) return {};
  c->ease = Ease::Linear;
  c->X().call = std::move(fn);
  Tween t(std::move(c));
  t.SetUnscaled(ignoreTimeScale).SetDelay(delay);
  return t;
}

Sequence MakeSequence(Ref<SceneObject> owner) {
  auto c = tweencore::Create(Kind::Sequence, std::move(owner), 0.0f);
  if (!c) return {};
  c->ease = Ease::Linear;
  // Allocates the extra block at once, so the child list and playhead exist even while the
  // sequence is empty.
  c->X();
  return Sequence(std::move(c));
}

int KillAll(const SceneObject& owner, bool complete) {
  World* w = owner.GetWorld();
  // FindService may give null, which counts as nothing to kill.
  TweenManager* m = w ? w->FindService<TweenManager>() : nullptr;
  return m ? m->KillAll(owner, complete) : 0;
}

int KillTarget(const void* target, bool complete) {
  // A bare key leads to no world, so only the current one is searched; tweens with this key in
  // another world run on.
  World* w = World::Current();
  TweenManager* m = w ? w->FindService<TweenManager>() : nullptr;
  return m ? m->KillTarget(target, complete) : 0;
}

bool IsTweening(const SceneObject& owner) {
  World* w = owner.GetWorld();
  TweenManager* m = w ? w->FindService<TweenManager>() : nullptr;
  // Paused tweens and sequence members count too, since the manager tests only the active flag and
  // the owner.
  return m && m->IsTweening(owner);
}

}  // namespace platform::Tweens
