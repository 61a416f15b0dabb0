/*
 * Combines the fade groups on an object and its ancestors into one alpha and two yes-or-no
 * answers. All three queries share one upward walk, and nothing is cached, so each call sees the
 * current fields and parents.
 */
#include "platform/ui/FadeGroup.h"

#include <cmath>

#include "platform/base/Math.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"

namespace platform {

namespace {
// Calls visit for each group in effect on object, nearest first.
template <class F>
void ForEachGroup(const SceneObject& object, F&& visit) {
  for (const SceneObject* o = &object; o; o = o->Parent()) {
    // Stopping waits until every group on this object is visited, so siblings of an ignoring group
    // still count.
    bool stop = false;
    for (FadeGroup* g : o->GetComponents<FadeGroup>()) {
      if (!g->Enabled()) continue;
      visit(*g);
      stop = stop || g->ignoreParentGroups;
    }
    if (stop) return;
  }
}
}  // namespace

// The field is public and can bypass SetAlpha, so reading clamps again; NaN counts as fully
// transparent.
float FadeGroup::Alpha() const { return std::isnan(alpha) ? 0.0f : Clamp01(alpha); }

void FadeGroup::SetAlpha(float a) { alpha = std::isnan(a) ? 0.0f : Clamp01(a); }

float FadeGroup::EffectiveAlpha(const SceneObject& object) {
  float a = 1;
  // Two nested groups at 0.5 give 0.25.
  ForEachGroup(object, [&](const FadeGroup& g) { a *= g.Alpha(); });
  return a;
}

bool FadeGroup::EffectiveInteractable(const SceneObject& object) {
  bool on = true;
  ForEachGroup(object, [&](const FadeGroup& g) { on = on && g.interactable; });
  return on;
}

bool FadeGroup::EffectiveBlocksRaycasts(const SceneObject& object) {
  bool on = true;
  ForEachGroup(object, [&](const FadeGroup& g) { on = on && g.blocksRaycasts; });
  return on;
}

void FadeGroup::Register() {
  ComponentRegistry::Instance()
      .Register<FadeGroup>("FadeGroup")
      .Field("alpha", &FadeGroup::alpha)
      .Field("interactable", &FadeGroup::interactable)
      .Field("blocksRaycasts", &FadeGroup::blocksRaycasts)
      .Field("ignoreParentGroups", &FadeGroup::ignoreParentGroups);
}

}  // namespace platform
