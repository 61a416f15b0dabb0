/*
 * Wires a press action to a ray test against the control's own collider. OnCreate sets hasAction
 * after it has found that collider, and OnEnable reads the flag before it switches the action on.
 * A subclass that overrides OnCreate has to call this one, or the camera, the collider and the
 * subscription stay unset.
 */
#include "presentation/ui/UI_PushButtonBase.h"

#include <limits>
#include <string>

#include "platform/base/Log.h"
#include "platform/input/Pointer.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsFields.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"

using namespace platform;

void UI_PushButtonBase::OnCreate() {
  *mainCamera = Ref<Camera>(Camera::Main());  // falls back to the first camera found
  *objectCollider = Ref<Collider>(GetComponent<Collider>());
  if (!OwnCollider()) {
    Log::Error(std::string(TypeName()) + " on " + Object().Name() + " requires a Collider component!");
    return;
  }
  *hasAction = true;
  clickAction->SetOwner(*this);
  *subscriptions += clickAction->Performed.Subscribe([this] { HandlePress(); }, Life());
}

void UI_PushButtonBase::OnEnable() {
  if (*hasAction) clickAction->Enable();
}

void UI_PushButtonBase::OnDisable() { clickAction->Disable(); }

void UI_PushButtonBase::OnDestroy() {
  // The handler captures this, so the subscriptions go before the action they hang on is disposed.
  subscriptions->Clear();
  clickAction->Dispose();
}

void UI_PushButtonBase::HandlePress() {
  Camera* camera = mainCamera->Get();
  // A press during a running animation is dropped, not kept for later.
  if (IsBusy() || !camera) return;
  Pointer* pointer = Pointer::Current();
  Vec2 screen = pointer && pointer->IsPresent() ? pointer->Position() : Vec2(0, 0);
  Ray ray = camera->ScreenPointToRay(screen);
  auto hits = Physics::RaycastAll(ray, std::numeric_limits<float>::infinity(), interactionLayer);
  Collider* own = OwnCollider();
  // Other colliders on the ray are passed over, so an object in front does not block the press.
  // The return lets one press count once.
  for (const auto& hit : hits) {
    if (own && hit.collider == own) {
      OnOwnColliderPressed();
      return;
    }
  }
}

void UI_PushButtonBase::BindFields(platform::ComponentTypeBuilder<UI_PushButtonBase>& type) {
  type.Field("interactionLayer", &UI_PushButtonBase::interactionLayer);
}
