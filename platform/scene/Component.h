#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/base/LifeFlag.h"
#include "platform/routines/Routine.h"
#include "platform/scene/Ref.h"

namespace platform {

class SceneObject;
class Transform;
class World;
class Collider;
struct Collision;
class RefRemap;
template <class T>
class ComponentTypeBuilder;

// Adds the per-type parts every concrete component needs: its copy for instantiation and its
// type name. Put QV_COMPONENT(TypeName) at the top of the class body.
#define QV_COMPONENT(Type)                                                              \
 public:                                                                                \
  std::unique_ptr<::platform::Component> Clone() const override {                      \
    return std::make_unique<Type>(*this);                                               \
  }                                                                                     \
  std::string_view TypeName() const override { return #Type; }                          \
                                                                                        \
 private:

// Run-time state that a copy must not take over (subscriptions, handles, caches): copying
// gives a fresh default value.
template <class T>
struct Transient {
  T value{};
  Transient() = default;
  Transient(const Transient&) : value{} {}
  Transient& operator=(const Transient&) { return *this; }
  T* operator->() { return &value; }
  const T* operator->() const { return &value; }
  T& operator*() { return value; }
  const T& operator*() const { return value; }
};

// A behaviour attached to a scene object. The world calls the life notifications in the order
// the frame promises: created and enabled inside the call that makes the component live (or at
// the object's first activation), started once before its first frame, then every frame and
// after every frame while enabled and active; disabled before destroyed.
class Component {
 public:
  virtual ~Component();

  virtual std::unique_ptr<Component> Clone() const = 0;
  virtual std::string_view TypeName() const = 0;

  SceneObject& Object() const { return *object_; }
  Transform& GetTransform() const;
  World* GetWorld() const;
  const LifeToken& Life() const { return life_; }
  bool IsAlive() const { return life_->alive; }

  // Own enabled flag; a disabled component gets no per-frame calls.
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool on);
  // Enabled, and its object active in the hierarchy.
  bool IsActiveAndEnabled() const;
  bool HasStarted() const { return started_; }

  // Starts a routine owned by this component; it runs to its first wait before this returns.
  // On an inactive object nothing starts (a warning is logged) and the handle is empty.
  RoutineHandle StartRoutine(Routine routine);
  void StopRoutine(const RoutineHandle& handle);
  void StopAllRoutines();

  // Calls a registered method of this component by name after a span of scaled game time;
  // dropped when the component dies first.
  void Invoke(std::string_view method, double delaySeconds);
  void CancelInvokes();

  // Life notifications.
  virtual void OnCreate() {}
  virtual void OnEnable() {}
  virtual void OnStart() {}
  virtual void OnUpdate() {}
  virtual void OnLateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnTriggerEnter(Collider& /*other*/) {}
  virtual void OnTriggerExit(Collider& /*other*/) {}
  virtual void OnCollisionEnter(const Collision& /*collision*/) {}

  // After instantiation: references into the copied tree are moved to the copies. The default
  // uses the registered fields; a component with unregistered references overrides it.
  virtual void RemapReferences(const RefRemap& remap);

  template <class T>
  T* GetComponent() const;

 protected:
  Component() : life_(MakeLifeToken()) {}
  // A copy is a fresh component: only the derived fields are taken over.
  Component(const Component& other) : life_(MakeLifeToken()), enabled_(other.enabled_) {}
  Component& operator=(const Component&) = delete;

 private:
  friend class SceneObject;
  friend class World;

  SceneObject* object_ = nullptr;
  LifeToken life_;
  std::uint64_t order_ = 0;       // creation order, the order of per-frame calls
  std::size_t slot_ = SIZE_MAX;   // index in the world's per-frame list
  bool enabled_ = true;
  bool created_ = false;          // created notification done
  bool enabledNotified_ = false;  // between an enabled and a disabled notification
  bool started_ = false;
  bool startQueued_ = false;
};

}  // namespace platform
