#pragma once

#include "platform/scene/Component.h"

namespace platform {

class SceneObject;

// Fades, locks or makes transparent to presses the whole subtree below it. Groups nest: the
// effective alpha is the product of every enabled group on the object and its ancestors, and
// interactable and blocksRaycasts hold only when every such group says so. A group with
// ignoreParentGroups ends the walk up. A disabled group has no effect.
class FadeGroup : public Component {
  QV_COMPONENT(FadeGroup)
 public:
  static void Register();

  float alpha = 1;             // 0..1
  bool interactable = true;    // buttons below take clicks
  bool blocksRaycasts = true;  // elements below can be hit at all; off lets presses through
  bool ignoreParentGroups = false;

  float Alpha() const;  // alpha clamped to 0..1
  void SetAlpha(float a);

  static float EffectiveAlpha(const SceneObject& object);
  static bool EffectiveInteractable(const SceneObject& object);
  static bool EffectiveBlocksRaycasts(const SceneObject& object);
};

}  // namespace platform
