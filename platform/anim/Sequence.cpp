/*
 * Builds a timeline by placing tweens and callbacks as children of one core, whose duration grows
 * to cover them. Tweens and callbacks both pass through Place, which checks them and links them to
 * the parent; pauses only lengthen the duration. Appending starts at the current duration, joining
 * at the last tween's start.
 */
#include "platform/anim/Sequence.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/base/Log.h"

namespace platform {

using tweencore::Child;
using tweencore::Core;

bool Sequence::Place(double start, Tween& member, bool isTween) {
  if (!core_ || !core_->active) return false;
  if (core_->started) {
    Log::Warning("Sequence: members can only be added before it starts");
    return false;
  }
  const auto& m = member.State();
  if (!m || !m->active) return false;  // a tween refused at creation, or already over
  if (m->inSequence || m->started) {
    Log::Warning("Sequence: a tween that already runs, or sits in a sequence, cannot be added");
    return false;
  }
  // Walks up through the enclosing sequences too, so an ancestor cannot become a member of its own
  // descendant.
  for (auto p = core_; p; p = p->parent.lock())
    if (p == m) {
      Log::Warning("Sequence: a sequence cannot contain itself");
      return false;
    }
  // Must come before the span is computed, since TotalTime reads this core.
  if (m->loops < 0) m->loops = 1;  // an endless member would never let the sequence end
  m->inSequence = true;
  m->parent = core_;
  Child ch;
  ch.core = m;
  ch.start = std::max(0.0, start);
  ch.span = static_cast<double>(m->delay) + tweencore::TotalTime(*m);
  core_->X().children.push_back(ch);
  // Round the end up, so the sequence's last frame draws every member at its very end.
  const double end = ch.start + ch.span;
  // The cast may round down: an end of 0.7 becomes 0.69999999, so the next float up is taken.
  float endF = static_cast<float>(end);
  if (endF < end) endF = std::nextafter(endF, std::numeric_limits<float>::infinity());
  // A shorter member never shrinks the timeline: 2 s joined by 3 s lasts 3 s, and the next Append
  // starts at 3.
  core_->duration = std::max(core_->duration, endF);
  // Callbacks leave this alone, so Join after AppendCallback still lines up with the last tween.
  if (isTween) core_->extra->lastStart = ch.start;
  return true;
}

Sequence& Sequence::Append(Tween tween) {
  if (core_) Place(core_->duration, tween, true);
  return *this;
}

Sequence& Sequence::Join(Tween tween) {
  if (core_) Place(core_->X().lastStart, tween, true);
  return *this;
}

Sequence& Sequence::Insert(float time, Tween tween) {
  Place(time, tween, true);
  return *this;
}

// Adds no child, so it repeats Place's state checks itself. Zero, negative and NaN lengths change
// nothing.
Sequence& Sequence::AppendInterval(float seconds) {
  if (!core_ || !core_->active) return *this;
  if (core_->started) {
    Log::Warning("Sequence: members can only be added before it starts");
    return *this;
  }
  if (seconds > 0.0f) core_->duration += seconds;
  return *this;
}

Sequence& Sequence::AppendCallback(std::function<void()> fn) {
  return core_ ? InsertCallback(core_->duration, std::move(fn)) : *this;
}

// Wraps the function in a core of its own, so it is placed and refused by the same rules as a
// tween.
Sequence& Sequence::InsertCallback(float time, std::function<void()> fn) {
  if (!core_) return *this;
  auto call = std::make_shared<Core>();
  call->kind = tweencore::Kind::Call;
  call->ease = Ease::Linear;
  call->X().call = std::move(fn);
  Tween handle(call);
  Place(time, handle, false);
  return *this;
}

}  // namespace platform
