#pragma once

#include <memory>

#include "platform/base/Event.h"
#include "platform/base/Math.h"
#include "platform/input/PointerSource.h"
#include "platform/scene/World.h"

namespace platform {

class ScriptedPointer;

// The one pointer of the world (mouse or first touch), sampled once per frame in the input
// phase. Began and released are each true in exactly one frame; the position is in screen
// pixels, (0, 0) at the bottom left, and (0, 0) without a device. A new pointer reads a
// scripted source, so headless runs need no device.
class Pointer final : public FrameService {
 public:
  explicit Pointer(World& world);
  ~Pointer() override;

  // The pointer of the current world (made on first use); null without a current world.
  static Pointer* Current();
  // The current world's source as a scripted pointer; null without a world or for a device.
  static ScriptedPointer* Scripted();

  bool IsPresent() const { return present_; }
  bool IsPressed() const { return pressed_; }
  bool WasPressedThisFrame() const { return began_; }
  bool WasReleasedThisFrame() const { return released_; }
  Vec2 Position() const { return position_; }

  // Replaces the source; null puts a fresh scripted source back. The state carries over, so a
  // source that reads differently gives the edges at the next sample.
  void SetSource(std::unique_ptr<PointerSource> source);
  PointerSource& Source() { return *source_; }

  // Raised in the input phase of the frame whose sample reads "began". Press actions hear it.
  Event<> PressBegan;

  void OnPhase(FramePhase phase, World& world) override;

 private:
  void SampleFrame();

  std::unique_ptr<PointerSource> source_;
  PointerSample last_;  // the source's previous sample
  bool present_ = false;
  bool pressed_ = false;
  bool began_ = false;
  bool released_ = false;
  Vec2 position_{0, 0};
};

}  // namespace platform
