/*
 * Passes a component's requests on to the world its object lives in: activation changes, routines
 * and delayed calls. The component holds no world pointer of its own, so GetWorld goes through the
 * object and gives null when there is no object or the object has no world. Named methods and
 * reference fields are found in the registry under TypeName().
 */
#include "platform/scene/Component.h"

#include "platform/base/Log.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"

namespace platform {

// A Ref holds the same token, so it reads as null from here on.
Component::~Component() { life_->alive = false; }

Transform& Component::GetTransform() const { return object_->GetTransform(); }
World* Component::GetWorld() const { return object_ ? object_->GetWorld() : nullptr; }

bool Component::IsActiveAndEnabled() const {
  return enabled_ && life_->alive && object_ && object_->ActiveInHierarchy();
}

void Component::SetEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  World* w = GetWorld();
  // The new flag is already stored, so a component that is dead, not yet created or on an inactive
  // object changes it without a notification.
  if (!w || !life_->alive || !created_ || !object_->ActiveInHierarchy()) return;
  if (on)
    w->NotifyActivate(*this);
  else
    w->NotifyDeactivate(*this);
}

RoutineHandle Component::StartRoutine(Routine routine) {
  World* w = GetWorld();
  // A non-null world implies a non-null object_, so the last test can follow it.
  if (!w || !life_->alive || !object_->ActiveInHierarchy()) {
    Log::Warning("Routine couldn't be started because the object '{}' is inactive!",
                 object_ ? object_->Name() : std::string("?"));
    return {};
  }
  return w->Routines().Start(*this, std::move(routine));
}

void Component::StopRoutine(const RoutineHandle& handle) {
  if (World* w = GetWorld()) w->Routines().Stop(handle);
}

void Component::StopAllRoutines() {
  if (World* w = GetWorld()) w->Routines().StopAllOf(*this);
}

void Component::Invoke(std::string_view method, double delaySeconds) {
  World* w = GetWorld();
  if (!w || !life_->alive) return;
  const auto* call = ComponentRegistry::Instance().FindMethod(TypeName(), method);
  if (!call) {
    Log::Error("Trying to Invoke method: {}.{} couldn't be called.", TypeName(), method);
    return;
  }
  w->ScheduleInvoke(*this, std::string(method), *call, delaySeconds);
}

void Component::CancelInvokes() {
  if (World* w = GetWorld()) w->CancelInvokes(*this);
}

void Component::RemapReferences(const RefRemap& remap) {
  if (const auto* type = ComponentRegistry::Instance().Find(TypeName()))
    for (auto& f : type->fields)
      if (f.remap) f.remap(*this, remap);
}

}  // namespace platform
