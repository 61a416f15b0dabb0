#pragma once

#include "platform/base/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

// Keeps its object at a target's world position (plus an offset) with a fixed world rotation and
// world scale, so an effect follows a manipulative without turning or scaling with it.
class FollowPositionOnly : public platform::Component {
  QV_COMPONENT(FollowPositionOnly)
 public:
  static void Register();

  FollowPositionOnly() = default;
  FollowPositionOnly(const FollowPositionOnly&) = default;

  platform::Ref<platform::SceneObject> target;
  platform::Vec3 worldOffset{0, 0, 0};
  platform::Quat worldRotation{1, 0, 0, 0};
  platform::Vec3 worldScale{1, 1, 1};

  void SetTarget(platform::SceneObject* t) { target = t; }
  void SetWorldOffset(platform::Vec3 offset) { worldOffset = offset; }
  void SetWorldRotation(platform::Quat rotation) { worldRotation = rotation; }
  void SetWorldScale(platform::Vec3 scale) { worldScale = scale; }

  void OnLateUpdate() override;
};
