#include "platform/input/Pointer.h"

#include <cmath>

#include "platform/input/ScriptedPointer.h"

namespace platform {

namespace {
// Outside coordinates must never carry NaN or infinity into rays.
Vec2 Finite(Vec2 p) { return (std::isfinite(p.x) && std::isfinite(p.y)) ? p : Vec2(0, 0); }
}  // namespace

Pointer::Pointer(World&) : source_(std::make_unique<ScriptedPointer>()) {}
Pointer::~Pointer() = default;

Pointer* Pointer::Current() {
  World* w = World::Current();
  return w ? &w->Service<Pointer>() : nullptr;
}

ScriptedPointer* Pointer::Scripted() {
  Pointer* p = Current();
  return p ? dynamic_cast<ScriptedPointer*>(p->source_.get()) : nullptr;
}

void Pointer::SetSource(std::unique_ptr<PointerSource> source) {
  source_ = source ? std::move(source) : std::make_unique<ScriptedPointer>();
}

void Pointer::OnPhase(FramePhase phase, World&) {
  if (phase != FramePhase::Input) return;
  SampleFrame();
}

void Pointer::SampleFrame() {
  PointerSample s = last_;
  source_->Sample(s);
  last_ = s;

  // Without a device nothing is held, so a device that goes away mid-press reads released.
  const bool nowPressed = s.present && s.pressed;
  began_ = nowPressed && !pressed_;
  released_ = !nowPressed && pressed_;
  pressed_ = nowPressed;
  present_ = s.present;
  position_ = s.present ? Finite(s.position) : Vec2(0, 0);

  if (began_) PressBegan.RaiseLogged();
}

}  // namespace platform
