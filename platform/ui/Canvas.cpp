/*
 * Places a canvas among its ancestors and converts screen pixels to canvas units. Size
 * calculations go through ScaleFactor(), so a zero, negative or non-finite stored factor never
 * reaches a division.
 */
#include "platform/ui/Canvas.h"

#include <cmath>

#include "platform/render/Screen.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UiInput.h"

namespace platform {

float Canvas::ScaleFactor() const { return std::isfinite(scaleFactor) && scaleFactor > 0 ? scaleFactor : 1.0f; }

bool Canvas::IsRootCanvas() const {
  // The search starts at the parent so that this canvas cannot find itself.
  const SceneObject* parent = Object().Parent();
  return !parent || parent->GetComponentInParent<Canvas>() == nullptr;
}

Canvas* Canvas::RootCanvas() {
  Canvas* root = this;
  // Each match overwrites the last, so the topmost ancestor wins.
  for (const SceneObject* o = Object().Parent(); o; o = o->Parent())
    if (Canvas* c = o->GetComponent<Canvas>()) root = c;
  return root;
}

// A 1920 by 1080 screen with factor 2 gives 960 by 540; the render mode is not checked here.
Vec2 Canvas::ScreenSize() const {
  const float w = static_cast<float>(Screen::Width()), h = static_cast<float>(Screen::Height());
  if (h <= 0 || w <= 0) return {0, 0};
  return Vec2(w, h) / ScaleFactor();
}

void Canvas::OnEnable() {
  if (World* w = GetWorld()) w->Service<UiInput>();
}

void Canvas::Register() {
  ComponentRegistry::RegisterEnum<CanvasRenderMode>(
      {{"ScreenSpaceOverlay", CanvasRenderMode::ScreenSpaceOverlay}, {"WorldSpace", CanvasRenderMode::WorldSpace}});
  ComponentRegistry::Instance()
      .Register<Canvas>("Canvas")
      .Field("scaleFactor", &Canvas::scaleFactor)
      .Field("renderMode", &Canvas::renderMode)
      .Field("sortingOrder", &Canvas::sortingOrder);
}

}  // namespace platform
