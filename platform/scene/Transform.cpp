/*
 * Derives world position, rotation and scale from the local values by walking the owner's parent
 * chain on every call, and turns world values back into local ones in the setters. Reads go
 * through the parent's matrix or rotation, and writes through its inverse, so a scale of zero in
 * an ancestor leaves SetPosition nothing to invert.
 */
#include "platform/scene/Transform.h"

#include "platform/scene/SceneObject.h"

namespace platform {

Mat4 Transform::LocalToWorldMatrix() const {
  Mat4 m = TRS(localPosition_, localRotation_, localScale_);
  for (SceneObject* p = owner_->Parent(); p; p = p->Parent()) {
    const Transform& t = p->GetTransform();
    // Each ancestor multiplies from the left, so the object's own scale, rotation and translation
    // apply first.
    m = TRS(t.localPosition_, t.localRotation_, t.localScale_) * m;
  }
  return m;
}

Vec3 Transform::Position() const {
  SceneObject* p = owner_->Parent();
  if (!p) return localPosition_;
  return p->GetTransform().TransformPoint(localPosition_);
}

Quat Transform::Rotation() const {
  Quat q = localRotation_;
  for (SceneObject* p = owner_->Parent(); p; p = p->Parent()) q = p->GetTransform().localRotation_ * q;
  return q;
}

Vec3 Transform::LossyScale() const {
  Vec3 s = localScale_;
  for (SceneObject* p = owner_->Parent(); p; p = p->Parent()) s *= p->GetTransform().localScale_;
  return s;
}

void Transform::SetPosition(Vec3 world) {
  SceneObject* p = owner_->Parent();
  localPosition_ = p ? p->GetTransform().InverseTransformPoint(world) : world;
}

void Transform::SetRotation(Quat world) {
  SceneObject* p = owner_->Parent();
  localRotation_ = glm::normalize(p ? glm::inverse(p->GetTransform().Rotation()) * world : world);
}

Vec3 Transform::TransformPoint(Vec3 local) const { return Vec3(LocalToWorldMatrix() * Vec4(local, 1.0f)); }

Vec3 Transform::InverseTransformPoint(Vec3 world) const {
  return Vec3(glm::inverse(LocalToWorldMatrix()) * Vec4(world, 1.0f));
}

void Transform::RotateAroundWorldUp(float degrees) {
  SetRotation(glm::angleAxis(glm::radians(degrees), Vec3(0, 1, 0)) * Rotation());
}

void Transform::RotateAroundLocalUp(float degrees) {
  // Multiplying on the right turns about the object's own axis, so no parent is consulted.
  localRotation_ = glm::normalize(localRotation_ * glm::angleAxis(glm::radians(degrees), Vec3(0, 1, 0)));
}

}  // namespace platform
