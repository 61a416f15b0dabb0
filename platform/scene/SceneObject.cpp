/*
 * Keeps the object tree: a parent owns its children, a scene owns its roots, and each object owns
 * its components. An object with a world reports activation changes to it, while one without a
 * world is a template and changes silently. Changes to the tree or to the active flag compare
 * ActiveInHierarchy before and after, and PropagateActivation runs only when that result differs.
 * MarkDead ends the life of a whole subtree without freeing it; the memory goes when the owner
 * lets go.
 */
#include "platform/scene/SceneObject.h"

#include <algorithm>

#include "platform/scene/Scene.h"
#include "platform/scene/World.h"

namespace platform {

SceneObject::SceneObject(std::string name) : name_(std::move(name)), life_(MakeLifeToken()), transform_(*this) {}

std::unique_ptr<SceneObject> SceneObject::CreateTemplate(std::string name) {
  return std::unique_ptr<SceneObject>(new SceneObject(std::move(name)));
}

SceneObject::~SceneObject() {
  // Cleared first, so a Ref to this object already reads as null while the components are
  // destroyed.
  life_->alive = false;
  // Components first: their destructors may still look at the object.
  components_.clear();
  children_.clear();
}

// One inactive or dead ancestor is enough to make the whole subtree below it inactive.
bool SceneObject::ActiveInHierarchy() const {
  for (const SceneObject* o = this; o; o = o->parent_)
    if (!o->activeSelf_ || !o->life_->alive) return false;
  return true;
}

Scene* SceneObject::GetScene() const {
  const SceneObject* r = this;
  while (r->parent_) r = r->parent_;
  // Only the root's scene_ counts, so descendants need no update when their root changes scene.
  return r->scene_;
}

SceneObject& SceneObject::Root() {
  SceneObject* r = this;
  while (r->parent_) r = r->parent_;
  return *r;
}

SceneObject* SceneObject::FindChild(std::string_view name) const {
  for (auto& c : children_)
    if (c->life_->alive && c->name_ == name) return c.get();
  return nullptr;
}

// Dead siblings still in the list are counted too.
std::size_t SceneObject::SiblingIndex() const {
  if (!parent_) {
    if (!scene_) return 0;
    auto& v = scene_->roots_;
    for (std::size_t i = 0; i < v.size(); ++i)
      if (v[i].get() == this) return i;
    return 0;
  }
  auto& v = parent_->children_;
  for (std::size_t i = 0; i < v.size(); ++i)
    if (v[i].get() == this) return i;
  return 0;
}

bool SceneObject::IsDescendantOf(const SceneObject& other) const {
  for (const SceneObject* o = parent_; o; o = o->parent_)
    if (o == &other) return true;
  return false;
}

void SceneObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  // Under an inactive parent, switching activeSelf_ from false to true gives was = false and now =
  // false, so nothing is notified.
  const bool was = ActiveInHierarchy();
  activeSelf_ = active;
  const bool now = ActiveInHierarchy();
  if (world_ && was != now && !world_->ActivationSuspended()) PropagateActivation(now);
}

void SceneObject::PropagateActivation(bool nowActive) {
  // Index loops: notifications may add components or children.
  for (std::size_t i = 0; i < components_.size(); ++i) {
    // The reference survives growth of components_, because the vector holds pointers and the
    // component itself stays put.
    Component& c = *components_[i];
    if (!c.IsAlive()) continue;
    if (nowActive)
      world_->NotifyActivate(c);
    else
      world_->NotifyDeactivate(c);
    // The nested SetActive has already sent the deactivations, so going on would activate the
    // remaining components of an inactive object.
    if (nowActive && !ActiveInHierarchy()) return;  // a notification turned it off again
  }
  for (std::size_t i = 0; i < children_.size(); ++i) {
    SceneObject& ch = *children_[i];
    // A child that is switched off itself was inactive before and stays so, hence its subtree is
    // skipped.
    if (ch.activeSelf_ && ch.life_->alive) ch.PropagateActivation(nowActive);
  }
}

Component& SceneObject::Attach(std::unique_ptr<Component> c) {
  Component& ref = *c;
  // Set before registration and notification, since the component reaches its world and transform
  // through this pointer.
  ref.object_ = this;
  components_.push_back(std::move(c));
  if (world_) {
    world_->Register(ref);
    if (!world_->ActivationSuspended() && ActiveInHierarchy()) world_->NotifyActivate(ref);
  }
  return ref;
}

void SceneObject::SetParent(SceneObject* parent, bool keepWorld) {
  // Without a parent, only an object already in a scene counts as being in place.
  if (parent == parent_ && (parent || scene_)) return;
  // Parenting an object to itself or its own descendant would make the tree a cycle that owns
  // itself.
  if (parent && (parent == this || parent->IsDescendantOf(*this))) return;
  if (!world_ && parent && parent->world_) return;  // a template cannot join a live tree this way
  // Read before detaching, while the old parent still determines the world pose.
  const Vec3 wp = transform_.Position();
  const Quat wr = transform_.Rotation();
  const Vec3 ws = transform_.LossyScale();
  const bool was = ActiveInHierarchy();

  // Holds ownership between the two lists; erasing the entry without it would destroy this object
  // in the middle of the call.
  std::unique_ptr<SceneObject> self;
  if (world_) {
    self = world_->DetachFromOwner(*this);
  } else if (parent_) {
    auto& v = parent_->children_;
    auto it = std::find_if(v.begin(), v.end(), [this](auto& p) { return p.get() == this; });
    if (it != v.end()) {
      self = std::move(*it);
      v.erase(it);
    }
  }
  if (!self) return;
  parent_ = nullptr;
  if (parent) {
    parent_ = parent;
    parent->children_.push_back(std::move(self));
  } else if (world_) {
    // While the world is building a scene, new roots go there instead of to the active scene.
    Scene* target = world_->building_ ? world_->building_ : world_->ActiveScene();
    scene_ = target;
    target->roots_.push_back(std::move(self));
  }
  if (keepWorld) {
    transform_.SetPosition(wp);
    transform_.SetRotation(wr);
    // World scale 6 under a parent scale of 2 gives local scale 3. An axis where the parent's
    // scale is 0 takes the world value, avoiding a division by zero.
    Vec3 ps = parent_ ? parent_->transform_.LossyScale() : Vec3(1);
    transform_.SetLocalScale(Vec3(ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y,
                                  ps.z != 0 ? ws.z / ps.z : ws.z));
  }
  const bool now = ActiveInHierarchy();
  if (world_ && was != now && !world_->ActivationSuspended()) PropagateActivation(now);
}

SceneObject& SceneObject::CreateChild(std::string name) {
  if (world_) return world_->CreateObject(std::move(name), this);
  auto child = std::unique_ptr<SceneObject>(new SceneObject(std::move(name)));
  child->parent_ = this;
  SceneObject& ref = *child;
  children_.push_back(std::move(child));
  return ref;
}

// Flags are cleared down the whole subtree at once, so every Ref into it reads as null. Routines
// and delayed calls of each component stop here, and components already dead are passed over.
void SceneObject::MarkDead() {
  life_->alive = false;
  for (auto& c : components_) {
    if (!c->life_->alive) continue;
    c->life_->alive = false;
    if (world_) {
      world_->Routines().StopAllOf(*c);
      world_->CancelInvokes(*c);
    }
  }
  for (auto& ch : children_) ch->MarkDead();
}

// Each object stores its own world pointer, so the whole subtree is updated; components need
// nothing, as they ask their object.
void SceneObject::SetWorldRecursive(World* w) {
  world_ = w;
  for (auto& ch : children_) ch->SetWorldRecursive(w);
}

}  // namespace platform
