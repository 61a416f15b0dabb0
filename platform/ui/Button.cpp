/*
 * Gates clicks on the button's own state and the fade groups above it. Enabling a button requests
 * the UiInput service, which the world creates on first request.
 */
#include "platform/ui/Button.h"

#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/FadeGroup.h"
#include "platform/ui/UiInput.h"

namespace platform {

bool Button::IsInteractable() const {
  // Short-circuiting keeps Object() from being asked of a dead component.
  return interactable && IsAlive() && IsActiveAndEnabled() && FadeGroup::EffectiveInteractable(Object());
}

bool Button::Click() {
  if (!IsInteractable()) return false;
  OnClick.RaiseLogged();
  return true;
}

void Button::OnEnable() {
  if (World* w = GetWorld()) w->Service<UiInput>();
}

void Button::Register() {
  ComponentRegistry::Instance()
      .Register<Button>("Button")
      .Field("interactable", &Button::interactable);
}

}  // namespace platform
