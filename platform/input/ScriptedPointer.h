#pragma once

#include "platform/input/PointerSource.h"

namespace platform {

// A pointer driven by calls: tests and the scripted child press, move and release it. Each call
// takes effect at the next input phase; a frame takes at most one press or release, so
// Press(p) and Release() in the same frame read "began" in the next frame and "released" in the
// one after (moves queued between them apply with the release). It drives the same pointer
// path as a device.
class ScriptedPointer final : public PointerSource {
 public:
  ScriptedPointer() = default;

  void Press(Vec2 screen) { queue_.Press(screen); }
  void MoveTo(Vec2 screen) { queue_.MoveTo(screen); }
  void Release() { queue_.Release(); }
  // Press and release at one point: began in the next frame, released in the frame after.
  void Tap(Vec2 screen) {
    Press(screen);
    Release();
  }
  // A scripted pointer counts as a device unless told otherwise (to test "no pointer" paths).
  void SetPresent(bool present) { present_ = present; }
  bool Present() const { return present_; }
  // Changes not yet applied by an input phase.
  std::size_t Pending() const { return queue_.Pending(); }

  void Sample(PointerSample& out) override;

 private:
  PointerQueue queue_;
  bool present_ = true;
};

}  // namespace platform
