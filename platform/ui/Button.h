#pragma once

#include <functional>

#include "platform/base/Event.h"
#include "platform/scene/Component.h"

namespace platform {

// A pressable UI element. UiInput raises OnClick when a press that began on the button is
// released on it (see UiInput for hit testing). Listeners are run-time only: a copy made by
// instantiation starts with none.
class Button : public Component {
  QV_COMPONENT(Button)
 public:
  static void Register();

  Button() = default;
  // Copies the settings only (keep in step with the fields); events are not copyable.
  Button(const Button& other) : Component(other), interactable(other.interactable) {}

  bool interactable = true;
  Event<> OnClick;

  // Remove one listener by releasing its token; RemoveAllListeners drops every listener. With a
  // guard (the owner's Life()) the listener is skipped once its owner is dead.
  Subscription AddListener(std::function<void()> listener, LifeToken guard = {}) {
    return OnClick.Subscribe(std::move(listener), std::move(guard));
  }
  void RemoveAllListeners() { OnClick.Clear(); }

  // Its own flag, every fade group above, and the object active and the component enabled.
  bool IsInteractable() const;
  // Raises OnClick as a press would, when interactable; a listener's failure is logged and ends
  // the raise. True when the click was raised.
  bool Click();

  void OnEnable() override;
};

}  // namespace platform
