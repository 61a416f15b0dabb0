#pragma once

#include "platform/base/Event.h"
#include "platform/base/LifeFlag.h"

namespace platform {

class Component;
class World;

// A button action bound to the pointer press: Performed fires in the input phase of the frame
// the pointer goes down, wherever on the screen, for every enabled action. The owning component
// holds it (as a Transient member, so copies start fresh), enables and disables it with itself;
// destroying the action disposes it. A callback that throws is logged at exception level and
// the other actions still hear the press.
//
//   Transient<PressAction> clickAction;
//   void OnEnable() override { clickAction->SetOwner(*this); clickAction->Enable(); }
//   void OnDisable() override { clickAction->Disable(); }
class PressAction {
 public:
  PressAction() = default;
  PressAction(const PressAction&) = delete;
  PressAction& operator=(const PressAction&) = delete;
  ~PressAction() { Dispose(); }

  // Listens to the pointer of the current world (or of `world`). Enabling twice does nothing;
  // a disposed action stays off (a warning is logged). Without a world it stays off.
  void Enable();
  void Enable(World& world);
  // Stops listening at once, also for a press being delivered right now.
  void Disable();
  // Disables for good and drops the callbacks.
  void Dispose();

  // Presses are ignored once the owner reads destroyed, even before its disabled notification.
  void SetOwner(const Component& owner);

  bool IsEnabled() const { return IsAlive(listening_); }
  bool IsDisposed() const { return disposed_; }

  Event<> Performed;

 private:
  void OnPress();

  Subscription subscription_;
  LifeToken listening_;  // guard of the current subscription; dead once disabled
  LifeToken owner_;      // null: no owner given
  bool disposed_ = false;
};

}  // namespace platform
