#include "platform/ui/RectTransform.h"

#include <algorithm>

#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Canvas.h"

namespace platform {

namespace {

// The canvas that defines this object's frame: a root canvas on the object itself.
Canvas* OwnRootCanvas(const SceneObject& o) {
  Canvas* c = o.GetComponent<Canvas>();
  return c && c->IsRootCanvas() ? c : nullptr;
}

// Size of a root canvas: the screen's for a screen-space canvas, else its own rect transform's.
bool RootCanvasSize(const SceneObject& o, Vec2& size) {
  Canvas* c = OwnRootCanvas(o);
  if (!c || !c->IsScreenSpace()) return false;
  size = c->ScreenSize();
  return true;
}

platform::Rect LocalRectOf(const SceneObject& o);

platform::Rect ParentRectOf(const SceneObject& o) {
  const SceneObject* parent = o.Parent();
  return parent ? LocalRectOf(*parent) : platform::Rect{};
}

// The rect of any object in its own local units: a RectTransform's rect; a bare screen canvas's
// screen rect; for a plain object inside the UI, its parent's rect size about its own origin,
// so objects without a RectTransform pass the layout through; else an empty rect.
platform::Rect LocalRectOf(const SceneObject& o) {
  const RectTransform* rt = o.GetComponent<RectTransform>();
  Vec2 size;
  Vec2 pivot(0.5f, 0.5f);
  if (RootCanvasSize(o, size)) {
    if (rt) pivot = rt->pivot;
  } else if (rt) {
    size = ParentRectOf(o).Size() * (rt->anchorMax - rt->anchorMin) + rt->sizeDelta;
    pivot = rt->pivot;
  } else {
    size = ParentRectOf(o).Size();
  }
  const Vec2 corner = -pivot * size;
  return platform::Rect{corner.x, corner.y, size.x, size.y};
}

// Where a plain object's origin sits in its parent's units: the parent rect's centre moved by
// its transform's local position.
Vec2 PlainOriginInParent(const SceneObject& o) {
  return ParentRectOf(o).Center() + Vec2(o.GetTransform().LocalPosition());
}

// A point in o's local units carried to its root canvas's units.
Vec2 ToCanvas(const SceneObject& o, Vec2 p) {
  for (const SceneObject* cur = &o; cur; cur = cur->Parent()) {
    if (OwnRootCanvas(*cur)) return p - LocalRectOf(*cur).Min();
    const Vec3 scale = cur->GetTransform().LocalScale();
    const RectTransform* rt = cur->GetComponent<RectTransform>();
    const Vec2 origin = rt ? rt->PivotInParent() : PlainOriginInParent(*cur);
    p = origin + Vec2(scale.x, scale.y) * p;
  }
  return p;
}

}  // namespace

platform::Rect RectTransform::Rect() const { return LocalRectOf(Object()); }

Vec2 RectTransform::PivotInParent() const {
  const platform::Rect parent = ParentRectOf(Object());
  const Vec2 anchor = anchorMin + (anchorMax - anchorMin) * pivot;
  return parent.Min() + parent.Size() * anchor + anchoredPosition;
}

platform::Rect RectTransform::CanvasRect() const {
  const platform::Rect r = Rect();
  const Vec2 a = ToCanvas(Object(), r.Min()), b = ToCanvas(Object(), r.Max());
  return platform::Rect::FromMinMax(glm::min(a, b), glm::max(a, b));
}

Canvas* RectTransform::ScreenCanvas() const {
  Canvas* c = Object().GetComponentInParent<Canvas>();
  if (!c) return nullptr;
  c = c->RootCanvas();
  return c->IsScreenSpace() ? c : nullptr;
}

platform::Rect RectTransform::ScreenRect() const {
  const Canvas* c = ScreenCanvas();
  if (!c) return platform::Rect{};
  const platform::Rect r = CanvasRect();
  const float k = c->ScaleFactor();
  return platform::Rect{r.x * k, r.y * k, r.width * k, r.height * k};
}

void RectTransform::Stretch() {
  anchorMin = {0, 0};
  anchorMax = {1, 1};
  anchoredPosition = {0, 0};
  sizeDelta = {0, 0};
}

void RectTransform::Register() {
  ComponentRegistry::Instance()
      .Register<RectTransform>("RectTransform")
      .Field("anchorMin", &RectTransform::anchorMin)
      .Field("anchorMax", &RectTransform::anchorMax)
      .Field("pivot", &RectTransform::pivot)
      .Field("anchoredPosition", &RectTransform::anchoredPosition)
      .Field("sizeDelta", &RectTransform::sizeDelta);
}

}  // namespace platform
