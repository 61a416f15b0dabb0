#pragma once

#include <functional>

#include "platform/anim/Tween.h"

namespace platform {

// A timeline of tweens, pauses and callbacks that plays as one tween. Its members are driven by
// the sequence only; killing it kills them. Build it before its first update: once it runs,
// adding is refused with a warning. A member's callbacks fire when the playhead passes its end
// going forwards; appended callbacks fire in placement order, never while playing backwards.
class Sequence : public Tween {
 public:
  Sequence() = default;
  explicit Sequence(std::shared_ptr<tweencore::Core> core) : Tween(std::move(core)) {}

  // After everything added so far.
  Sequence& Append(Tween tween);
  // Together with the latest added tween; the group lasts as long as its longest member.
  Sequence& Join(Tween tween);
  // At a time on the sequence's timeline.
  Sequence& Insert(float time, Tween tween);
  // A pause after everything added so far.
  Sequence& AppendInterval(float seconds);
  // A call after everything added so far.
  Sequence& AppendCallback(std::function<void()> fn);
  Sequence& InsertCallback(float time, std::function<void()> fn);

  Sequence& SetLoops(int loops, LoopType type = LoopType::Restart) {
    Tween::SetLoops(loops, type);
    return *this;
  }
  Sequence& SetDelay(float seconds) {
    Tween::SetDelay(seconds);
    return *this;
  }
  Sequence& SetUnscaled(bool unscaled = true) {
    Tween::SetUnscaled(unscaled);
    return *this;
  }
  Sequence& OnComplete(std::function<void()> fn) {
    Tween::OnComplete(std::move(fn));
    return *this;
  }
  Sequence& OnStepComplete(std::function<void()> fn) {
    Tween::OnStepComplete(std::move(fn));
    return *this;
  }
  Sequence& OnUpdate(std::function<void()> fn) {
    Tween::OnUpdate(std::move(fn));
    return *this;
  }

 private:
  bool Place(double start, Tween& member, bool isTween);
};

}  // namespace platform
