#pragma once

#include "platform/base/Event.h"
#include "platform/input/PressAction.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Layers.h"
#include "platform/render/Camera.h"
#include "platform/scene/Component.h"

// What every push control standing in the 3D scene shares (number tiles, push buttons): it
// hears every pointer press through its own press action, casts a ray from the camera through
// the pointer and acts only when its own collider is among the hits, wherever along the ray.
class UI_PushButtonBase : public platform::Component {
 public:
  platform::LayerMask interactionLayer = platform::LayerMask::Everything();

  // The fields every push control has; each control's Register inherits them.
  static void BindFields(platform::ComponentTypeBuilder<UI_PushButtonBase>& type);

  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 protected:
  UI_PushButtonBase() = default;
  UI_PushButtonBase(const UI_PushButtonBase&) = default;

  // True while the control takes no presses (a running punch or press animation).
  virtual bool IsBusy() const = 0;
  // A press whose ray went through this control's collider.
  virtual void OnOwnColliderPressed() = 0;

  platform::Collider* OwnCollider() const { return objectCollider->Get(); }

  platform::Transient<platform::Ref<platform::Camera>> mainCamera;
  platform::Transient<platform::Ref<platform::Collider>> objectCollider;
  platform::Transient<platform::PressAction> clickAction;

 private:
  void HandlePress();

  platform::Transient<bool> hasAction;  // no collider: no action, the control never reacts
  platform::Transient<platform::SubscriptionSet> subscriptions;
};
