#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/LifeFlag.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/scene/Transform.h"

namespace platform {

class Scene;
class World;

// A node of the scene tree: name, tag, layer, own active flag, a transform, children and
// components. Live objects belong to a scene (or to the kept set); templates belong to whoever
// made them and are inert: no notifications, never found, never destroyed by a request.
class SceneObject {
 public:
  // An inert template tree root; instantiate it into a world to make it live.
  static std::unique_ptr<SceneObject> CreateTemplate(std::string name);

  SceneObject(const SceneObject&) = delete;
  SceneObject& operator=(const SceneObject&) = delete;
  ~SceneObject();

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& Tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }
  int Layer() const { return layer_; }
  void SetLayer(int layer) { layer_ = layer; }

  // Own flag, whatever the ancestors say.
  bool ActiveSelf() const { return activeSelf_; }
  // True only when this object and every ancestor are active (and it is not being destroyed).
  bool ActiveInHierarchy() const;
  void SetActive(bool active);

  bool IsTemplate() const { return world_ == nullptr; }
  bool IsAlive() const { return life_->alive; }
  const LifeToken& Life() const { return life_; }
  World* GetWorld() const { return world_; }
  Scene* GetScene() const;  // the scene of its root; null for templates

  Transform& GetTransform() { return transform_; }
  const Transform& GetTransform() const { return transform_; }

  // Hierarchy. Children keep sibling order.
  SceneObject* Parent() const { return parent_; }
  SceneObject& Root();
  std::size_t ChildCount() const { return children_.size(); }
  SceneObject* Child(std::size_t i) const { return i < children_.size() ? children_[i].get() : nullptr; }
  SceneObject* FindChild(std::string_view name) const;  // direct child by name
  std::size_t SiblingIndex() const;
  bool IsDescendantOf(const SceneObject& other) const;
  // Moves under a new parent (null: a root of the active scene). keepWorld keeps the world pose;
  // otherwise the local values stay, which puts a fresh object at the parent's origin.
  void SetParent(SceneObject* parent, bool keepWorld = true);
  // A new empty child (live if this object is live).
  SceneObject& CreateChild(std::string name);

  // Components.
  template <class T, class... Args>
  T& AddComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *c;
    Attach(std::move(c));
    return ref;
  }
  template <class T>
  T& GetOrAddComponent() {
    if (T* c = GetComponent<T>()) return *c;
    return AddComponent<T>();
  }
  Component& AddComponentInstance(std::unique_ptr<Component> c) { return Attach(std::move(c)); }

  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (c->IsAlive())
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (c->IsAlive())
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
  }
  // Depth-first in hierarchy order, this object first.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    T* found = nullptr;
    VisitDepthFirst(includeInactive, [&](const SceneObject& o) {
      found = o.GetComponent<T>();
      return found == nullptr;
    });
    return found;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    VisitDepthFirst(includeInactive, [&](const SceneObject& o) {
      for (T* t : o.GetComponents<T>()) out.push_back(t);
      return true;
    });
    return out;
  }
  // This object or its nearest ancestor.
  template <class T>
  T* GetComponentInParent() const {
    for (const SceneObject* o = this; o; o = o->parent_)
      if (T* t = o->GetComponent<T>()) return t;
    return nullptr;
  }
  std::size_t ComponentCount() const { return components_.size(); }
  Component* ComponentAt(std::size_t i) const { return i < components_.size() ? components_[i].get() : nullptr; }

  // Visits this object and its descendants depth-first; the visitor returns false to stop.
  // Inactive objects (and their subtrees) are skipped unless asked for; dying ones always are.
  template <class F>
  bool VisitDepthFirst(bool includeInactive, F&& visit) const {
    if (!life_->alive) return true;
    if (!includeInactive && !activeSelf_) return true;
    if (!visit(*this)) return false;
    for (auto& c : children_)
      if (!c->VisitDepthFirst(includeInactive, visit)) return false;
    return true;
  }

  // Order of creation in its world; finds and per-frame calls follow it.
  std::uint64_t CreationOrder() const { return order_; }

 private:
  friend class World;
  friend class Scene;
  explicit SceneObject(std::string name);

  Component& Attach(std::unique_ptr<Component> c);
  void PropagateActivation(bool nowActive);
  void MarkDead();
  void SetWorldRecursive(World* w);

  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool activeSelf_ = true;
  bool destroyQueued_ = false;
  World* world_ = nullptr;   // null for templates
  Scene* scene_ = nullptr;   // set on roots only
  SceneObject* parent_ = nullptr;
  std::uint64_t order_ = 0;
  LifeToken life_;
  Transform transform_;
  std::vector<std::unique_ptr<SceneObject>> children_;
  std::vector<std::unique_ptr<Component>> components_;
};

template <class T>
T* Component::GetComponent() const {
  return object_ ? object_->GetComponent<T>() : nullptr;
}

}  // namespace platform
