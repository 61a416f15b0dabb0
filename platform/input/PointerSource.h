#pragma once

#include <cstddef>
#include <deque>

#include "platform/base/Math.h"

namespace platform {

// The pointer's state as one source reports it for one frame. Edges (began, released) are not
// part of it: the pointer service derives them from consecutive samples, so each edge holds for
// exactly one frame whatever the source does.
struct PointerSample {
  bool present = false;  // a device exists
  bool pressed = false;  // held down at this frame
  Vec2 position{0, 0};   // screen pixels, (0, 0) bottom left, y up
};

// Where pointer state comes from: a device (SDL) or a script (tests, the scripted child).
class PointerSource {
 public:
  virtual ~PointerSource() = default;
  // Called once per frame, in the input phase.
  virtual void Sample(PointerSample& out) = 0;
};

// Pointer changes waiting for the next samples. One frame applies the waiting changes in order
// up to and including the first one that flips the pressed state; the rest wait for the next
// frame. So a press and a release that arrive between two frames still give one frame that
// reads "began" and a later frame that reads "released".
class PointerQueue {
 public:
  // Beyond this many waiting changes new presses are dropped (and with them their releases),
  // so a flood of events cannot grow the queue without bound.
  static constexpr std::size_t kMaxPending = 256;

  void Press(Vec2 p) {
    if (projectedPressed_) return MoveTo(p);  // a press while held is a move
    if (pending_.size() >= kMaxPending) return;
    pending_.push_back({Kind::Press, p});
    projectedPressed_ = true;
  }
  void MoveTo(Vec2 p) {
    // Consecutive moves only matter for where they end.
    if (!pending_.empty() && pending_.back().kind == Kind::Move) {
      pending_.back().position = p;
    } else if (pending_.size() < kMaxPending) {
      pending_.push_back({Kind::Move, p});
    }
  }
  void Release() {
    if (!projectedPressed_) return;  // nothing held: nothing to release
    pending_.push_back({Kind::Release, {}});  // may pass the cap by one; never leaves a press stuck
    projectedPressed_ = false;
  }
  // Drops the waiting changes; the applied state stays.
  void Clear() {
    pending_.clear();
    projectedPressed_ = pressed_;
  }
  std::size_t Pending() const { return pending_.size(); }
  bool Pressed() const { return pressed_; }
  Vec2 Position() const { return position_; }

  // Applies one frame's changes and reports the result in `out` (pressed and position).
  void Apply(PointerSample& out) {
    while (!pending_.empty()) {
      const Change c = pending_.front();
      pending_.pop_front();
      bool flipped = false;
      switch (c.kind) {
        case Kind::Move: position_ = c.position; break;
        case Kind::Press:
          position_ = c.position;
          pressed_ = true;
          flipped = true;
          break;
        case Kind::Release:
          pressed_ = false;
          flipped = true;
          break;
      }
      if (flipped) break;
    }
    out.pressed = pressed_;
    out.position = position_;
  }

 private:
  enum class Kind { Press, Move, Release };
  struct Change {
    Kind kind;
    Vec2 position;
  };

  std::deque<Change> pending_;
  bool pressed_ = false;           // as of the last Apply
  Vec2 position_{0, 0};            // as of the last Apply
  bool projectedPressed_ = false;  // once every waiting change is applied
};

}  // namespace platform
