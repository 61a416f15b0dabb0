#pragma once

#include <functional>
#include <memory>

#include "platform/anim/Ease.h"
#include "platform/anim/TweenCore.h"

namespace platform {

class SceneObject;

// The ease a tween gets unless told otherwise. Punch, shake, delayed calls and sequences use
// Linear, since their shape is their own.
inline constexpr Ease kDefaultTweenEase = Ease::OutQuad;

// Handle of a running tween (copies share it). Reads as inactive once the tween was killed or
// has completed, and every call on an inactive or empty handle does nothing, so holders never
// need to check before they kill. Set loops and delay before the tween is put in a sequence.
class Tween {
 public:
  Tween() = default;
  explicit Tween(std::shared_ptr<tweencore::Core> core) : core_(std::move(core)) {}

  bool IsValid() const { return core_ != nullptr; }
  bool IsActive() const { return core_ && core_->active; }
  // Active and not paused (also while waiting out its delay).
  bool IsPlaying() const;

  // Without complete: stops where it stands, runs no callback, the property keeps its current
  // value. With complete: jumps to the end value and runs the completion callback.
  void Kill(bool complete = false);
  void Complete() { Kill(true); }
  void Pause();
  void Play();

  Tween& SetEase(Ease ease);
  Tween& SetDelay(float seconds);
  // loops: plays in all (1 = once); -1 for endless. 0 reads as 1.
  Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
  // Runs on the unscaled clock, so a time scale of 0 does not stop it.
  Tween& SetUnscaled(bool unscaled = true);
  Tween& SetOwner(SceneObject& owner);
  // A key for Tweens::KillTarget, for tweens of something that is not an object (a material).
  Tween& SetTarget(const void* target);
  Tween& OnComplete(std::function<void()> fn);
  Tween& OnUpdate(std::function<void()> fn);
  // After each loop, the last one included.
  Tween& OnStepComplete(std::function<void()> fn);

  // One loop, delay excluded.
  float Duration() const;
  // Time played since the delay ended, over all loops.
  float Elapsed() const;
  float Delay() const { return core_ ? core_->delay : 0.0f; }
  int Loops() const { return core_ ? core_->loops : 0; }
  int CompletedLoops() const;
  Ease GetEase() const { return core_ ? core_->ease : kDefaultTweenEase; }
  SceneObject* Owner() const { return core_ ? core_->owner.Get() : nullptr; }

  const std::shared_ptr<tweencore::Core>& State() const { return core_; }
  friend bool operator==(const Tween& a, const Tween& b) { return a.core_ == b.core_; }

 protected:
  std::shared_ptr<tweencore::Core> core_;
};

}  // namespace platform
