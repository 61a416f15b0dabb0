#include "platform/input/PressAction.h"

#include "platform/base/Log.h"
#include "platform/input/Pointer.h"
#include "platform/scene/Component.h"
#include "platform/scene/World.h"

namespace platform {

void PressAction::Enable() {
  World* w = World::Current();
  if (!w) {
    Log::Warning("PressAction: no current world; the action stays disabled");
    return;
  }
  Enable(*w);
}

void PressAction::Enable(World& world) {
  if (disposed_) {
    Log::Warning("PressAction: cannot enable a disposed action");
    return;
  }
  if (IsEnabled()) return;
  listening_ = MakeLifeToken();
  // The guard keeps a raise already under way from calling an action disabled or freed by an
  // earlier listener of the same press.
  subscription_ = world.Service<Pointer>().PressBegan.Subscribe([this] { OnPress(); }, listening_);
}

void PressAction::Disable() {
  if (listening_) listening_->alive = false;
  listening_.reset();
  subscription_.Release();
}

void PressAction::Dispose() {
  Disable();
  disposed_ = true;
  Performed.Clear();
}

void PressAction::SetOwner(const Component& owner) { owner_ = owner.Life(); }

void PressAction::OnPress() {
  if (owner_ && !owner_->alive) return;
  Performed.RaiseLogged();
}

}  // namespace platform
