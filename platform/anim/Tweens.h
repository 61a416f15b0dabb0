#pragma once

#include <functional>
#include <type_traits>

#include "platform/anim/Sequence.h"
#include "platform/anim/Tween.h"
#include "platform/base/Math.h"
#include "platform/scene/Ref.h"

namespace platform {

class SceneObject;

// Makers of tweens. Targets are absolute: the start value is read at the tween's first update,
// after its delay. Tweens run on scaled game time unless SetUnscaled. Each one has an owner (the
// object it moves, or the one given) and dies silently with it. An empty handle comes back when
// there is no world to run it, or when the owner is a template or already dead.
namespace Tweens {

// World position, world height, local position and local height.
Tween Move(SceneObject& object, Vec3 to, float duration);
Tween MoveY(SceneObject& object, float y, float duration);
Tween LocalMove(SceneObject& object, Vec3 to, float duration);
Tween LocalMoveY(SceneObject& object, float y, float duration);
// To world (or local) Euler angles in degrees, by the shortest way.
Tween Rotate(SceneObject& object, Vec3 eulerTo, float duration);
Tween LocalRotate(SceneObject& object, Vec3 eulerTo, float duration);
// Local scale.
Tween Scale(SceneObject& object, Vec3 to, float duration);
Tween Scale(SceneObject& object, float to, float duration);
// A decaying swing of the local scale towards start + punch and back; ends exactly on the start
// scale. vibrato: swings per second; elasticity 0..1: how far each swing goes past the start.
Tween PunchScale(SceneObject& object, Vec3 punch, float duration, int vibrato = 10, float elasticity = 1);
// Random offsets of the local scale, up to strength per axis; each turn at most randomness
// degrees off the reverse of the previous one. Ends exactly on the start scale.
Tween ShakeScale(SceneObject& object, Vec3 strength, float duration, int vibrato = 10, float randomness = 90,
                 bool fadeOut = true);
Tween ShakeScale(SceneObject& object, float strength, float duration, int vibrato = 10, float randomness = 90,
                 bool fadeOut = true);

// A property read and written through two functions. The owner may be null (no owner).
Tween ToFloat(Ref<SceneObject> owner, std::function<float()> get, std::function<void(float)> set, float to,
              float duration);
Tween ToVec3(Ref<SceneObject> owner, std::function<Vec3()> get, std::function<void(Vec3)> set, Vec3 to,
             float duration);
Tween ToVec4(Ref<SceneObject> owner, std::function<Vec4()> get, std::function<void(Vec4)> set, Vec4 to,
             float duration);
Tween ToQuat(Ref<SceneObject> owner, std::function<Quat()> get, std::function<void(Quat)> set, Quat to,
             float duration);
Tween ToColor(Ref<SceneObject> owner, std::function<Color()> get, std::function<void(Color)> set, Color to,
              float duration);

// The same, with the type taken from `to`: To(owner, get, set, 0.5f, 1.0f).
template <class T>
Tween To(Ref<SceneObject> owner, std::function<std::type_identity_t<T>()> get,
         std::function<void(std::type_identity_t<T>)> set, T to, float duration) {
  if constexpr (std::is_same_v<T, float>)
    return ToFloat(std::move(owner), std::move(get), std::move(set), to, duration);
  else if constexpr (std::is_same_v<T, Vec3>)
    return ToVec3(std::move(owner), std::move(get), std::move(set), to, duration);
  else if constexpr (std::is_same_v<T, Vec4>)
    return ToVec4(std::move(owner), std::move(get), std::move(set), to, duration);
  else if constexpr (std::is_same_v<T, Quat>)
    return ToQuat(std::move(owner), std::move(get), std::move(set), to, duration);
  else if constexpr (std::is_same_v<T, Color>)
    return ToColor(std::move(owner), std::move(get), std::move(set), to, duration);
  else
    static_assert(sizeof(T) == 0, "tweens run float, Vec3, Vec4, Quat and Color");
}

// from..to over the duration, handed to onStep at every update (the end value exactly last).
Tween Value(Ref<SceneObject> owner, float from, float to, float duration, std::function<void(float)> onStep);

// Calls fn once after delay seconds. Ignores the time scale unless told otherwise, so it fires
// with the time scale at 0. Whatever fn captures is captured now. The owner may be null.
Tween DelayedCall(Ref<SceneObject> owner, float delay, std::function<void()> fn, bool ignoreTimeScale = true);

// An empty sequence; fill it in the same frame. The owner may be null.
Sequence MakeSequence(Ref<SceneObject> owner);

// Every live tween owned by the object, in the object's world; returns how many were killed.
int KillAll(const SceneObject& owner, bool complete = false);
// Every live tween given this SetTarget key, in the current world.
int KillTarget(const void* target, bool complete = false);
bool IsTweening(const SceneObject& owner);

}  // namespace Tweens
}  // namespace platform
