#pragma once

#include "platform/base/Math.h"

namespace platform {

class SceneObject;

// Position, rotation and scale of an object relative to its parent. World values are computed
// through the parent chain on demand, so there is no cache to fall out of date.
class Transform {
 public:
  explicit Transform(SceneObject& owner) : owner_(&owner) {}

  Vec3 LocalPosition() const { return localPosition_; }
  Quat LocalRotation() const { return localRotation_; }
  Vec3 LocalScale() const { return localScale_; }
  void SetLocalPosition(Vec3 p) { localPosition_ = p; }
  void SetLocalRotation(Quat q) { localRotation_ = glm::normalize(q); }
  void SetLocalScale(Vec3 s) { localScale_ = s; }
  Vec3 LocalEulerAngles() const { return EulerAngles(localRotation_); }
  void SetLocalEulerAngles(Vec3 e) { SetLocalRotation(Euler(e.x, e.y, e.z)); }

  Vec3 Position() const;
  Quat Rotation() const;
  Vec3 LossyScale() const;  // product of the scales up the chain
  void SetPosition(Vec3 world);
  void SetRotation(Quat world);
  Vec3 EulerAnglesWorld() const { return EulerAngles(Rotation()); }
  void SetEulerAnglesWorld(Vec3 e) { SetRotation(Euler(e.x, e.y, e.z)); }
  void SetPositionAndRotation(Vec3 p, Quat q) {
    SetPosition(p);
    SetRotation(q);
  }

  Vec3 Forward() const { return Rotation() * Vec3(0, 0, 1); }
  Vec3 Right() const { return Rotation() * Vec3(1, 0, 0); }
  Vec3 Up() const { return Rotation() * Vec3(0, 1, 0); }

  Mat4 LocalToWorldMatrix() const;
  Mat4 WorldToLocalMatrix() const { return glm::inverse(LocalToWorldMatrix()); }
  Vec3 TransformPoint(Vec3 local) const;
  Vec3 InverseTransformPoint(Vec3 world) const;
  Vec3 TransformDirection(Vec3 local) const { return Rotation() * local; }
  Vec3 InverseTransformDirection(Vec3 world) const { return glm::inverse(Rotation()) * world; }

  // Rotates about the world up axis, or about the object's own up axis.
  void RotateAroundWorldUp(float degrees);
  void RotateAroundLocalUp(float degrees);
  void Translate(Vec3 worldDelta) { SetPosition(Position() + worldDelta); }

  SceneObject& Object() const { return *owner_; }

 private:
  friend class SceneObject;
  friend class World;
  SceneObject* owner_;
  Vec3 localPosition_{0, 0, 0};
  Quat localRotation_{1, 0, 0, 0};
  Vec3 localScale_{1, 1, 1};
};

}  // namespace platform
