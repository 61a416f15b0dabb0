/*
 * Turns pointer presses and releases into button clicks. A press stores the button found by a hit
 * test, and the release runs the same test again and clicks only when both answers agree. The hit
 * test walks the screen-space root canvases from lowest to topmost and lets a later match
 * overwrite an earlier one, so what is left at the end lies on top.
 */
#include "platform/ui/UiInput.h"

#include <algorithm>
#include <vector>

#include "platform/input/Pointer.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/FadeGroup.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

namespace platform {

namespace {

// Climbs from the hit object up to and including the canvas object. A disabled button is passed
// over, so the press can go to an enabled one further up.
Button* OwningButton(const SceneObject& from, const SceneObject& canvasObject) {
  for (const SceneObject* o = &from; o; o = o->Parent()) {
    for (Button* b : o->GetComponents<Button>())
      if (b->Enabled()) return b;
    if (o == &canvasObject) break;
  }
  return nullptr;
}

bool Contains(const SceneObject& o, Vec2 screen) {
  const RectTransform* rt = o.GetComponent<RectTransform>();
  return rt && rt->ScreenRect().Contains(screen);
}

}  // namespace

UiInput::UiInput(World& world) : world_(&world) {
  // Made before this service is registered, so the pointer samples first in every input phase.
  world.Service<Pointer>();
}

UiInput::Hit UiInput::HitTest(Vec2 screen) const {
  std::vector<Canvas*> canvases;
  for (Canvas* c : world_->FindAll<Canvas>())
    if (c->Enabled() && c->IsScreenSpace() && c->IsRootCanvas()) canvases.push_back(c);
  // Lowest first; a later hit in this walk lies on top of an earlier one.
  std::stable_sort(canvases.begin(), canvases.end(),
                   [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });

  Hit hit;
  for (Canvas* canvas : canvases) {
    const SceneObject& root = canvas->Object();
    root.VisitDepthFirst(false, [&](const SceneObject& o) {
      if (!Contains(o, screen)) return true;
      Component* target = nullptr;
      for (Button* b : o.GetComponents<Button>())
        if (b->Enabled()) target = b;
      if (!target)
        for (Graphic* g : o.GetComponents<Graphic>())
          if (g->Enabled() && g->raycastTarget) target = g;
      // Leaving hit unchanged here keeps the earlier match, so the press goes to whatever lies
      // below the fade group.
      if (!target || !FadeGroup::EffectiveBlocksRaycasts(o)) return true;
      hit.target = target;
      hit.button = OwningButton(o, root);
      return true;
    });
  }
  hit.interactable = hit.button && hit.button->IsInteractable();
  return hit;
}

Button* UiInput::ButtonAt(Vec2 screen) const {
  Hit h = HitTest(screen);
  return h.interactable ? h.button : nullptr;
}

void UiInput::OnPhase(FramePhase phase, World& world) {
  if (phase != FramePhase::Input) return;
  Pointer& pointer = world.Service<Pointer>();
  if (pointer.WasPressedThisFrame()) pressed_ = Ref<Button>(ButtonAt(pointer.Position()));
  if (pointer.WasReleasedThisFrame()) {
    Button* pressed = pressed_.Get();
    // Cleared before Click, so a listener that asks for PressedButton during the click gets null.
    pressed_.Reset();
    if (pressed && ButtonAt(pointer.Position()) == pressed) pressed->Click();
  }
}

}  // namespace platform
