/*
 * Rewrites the object's world position, rotation and scale on each late update, cancelling what
 * its parents would add.
 */
#include "playspace/FollowPositionOnly.h"

#include <algorithm>

#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"

void FollowPositionOnly::OnLateUpdate() {
  platform::SceneObject* followed = target.Get();
  // Without a live target the object keeps its last placement.
  if (!followed) return;
  platform::Transform& t = GetTransform();
  t.SetPosition(followed->GetTransform().Position() + worldOffset);
  t.SetRotation(worldRotation);
  platform::SceneObject* parent = Object().Parent();
  const platform::Vec3 parentScale = parent ? parent->GetTransform().LossyScale() : platform::Vec3(1, 1, 1);
  // The parent's scale multiplies the local one, so a world scale of 1 under a parent of 2 needs
  // 0.5. The lower limit keeps each axis above zero, even for a negative quotient.
  platform::Vec3 local;
  // A flattened parent axis cannot be undone; the wanted scale stands in rather than infinity.
  for (int i = 0; i < 3; ++i)
    local[i] = std::max(parentScale[i] != 0 ? worldScale[i] / parentScale[i] : worldScale[i], 0.0001f);
  t.SetLocalScale(local);
}

void FollowPositionOnly::Register() {
  platform::ComponentRegistry::Instance()
      .Register<FollowPositionOnly>("FollowPositionOnly")
      .Field("target", &FollowPositionOnly::target)
      .Field("worldOffset", &FollowPositionOnly::worldOffset)
      .Field("worldRotation", &FollowPositionOnly::worldRotation)
      .Field("worldScale", &FollowPositionOnly::worldScale);
}
