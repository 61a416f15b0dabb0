#pragma once

#include "platform/base/Math.h"
#include "platform/scene/Ref.h"
#include "platform/scene/World.h"

namespace platform {

class Button;
class Component;

// Routes the pointer to the buttons of screen-space canvases, in the input phase right after
// the pointer is sampled (the service makes the pointer service first, so it runs earlier).
//
// Hit testing: the hit targets are enabled buttons and enabled graphics with raycastTarget, each
// by its rect on screen, under an active, enabled screen-space root canvas, and not below a fade
// group that lets presses through (blocksRaycasts off). The topmost target wins: canvases by
// sortingOrder, then later in hierarchy order on top. The press belongs to the target's button
// (its own, or the nearest enabled one above it); a target that is not interactable (own flag,
// or a fade group that is not) swallows the press: it never falls through to what lies below.
//
// A click is raised at release, when the release is over the same button that took the press
// and the button is still interactable, as pointer UIs do: sliding off before letting go
// cancels it. A listener's failure is logged and the frame goes on.
class UiInput final : public FrameService {
 public:
  explicit UiInput(World& world);

  struct Hit {
    Component* target = nullptr;  // the topmost button or graphic under the point
    Button* button = nullptr;     // the button the press belongs to, or null
    bool interactable = false;    // that button would click now
  };
  Hit HitTest(Vec2 screen) const;
  // The button a press at this point would click, or null.
  Button* ButtonAt(Vec2 screen) const;
  // The button holding the current press, or null.
  Button* PressedButton() const { return pressed_.Get(); }

  void OnPhase(FramePhase phase, World& world) override;

 private:
  World* world_;
  Ref<Button> pressed_;
};

}  // namespace platform
