/*
 * Keeps each graphic's mesh in step with its colour, rectangle and other inputs. Setters and
 * enabling mark state dirty, and the rebuilder service, requested on enable, visits the world's
 * graphics in the LateUpdate phase and refills only meshes that need it.
 */
#include "platform/ui/Graphic.h"

#include <exception>

#include "platform/base/Failure.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/FadeGroup.h"
#include "platform/ui/RectTransform.h"

namespace platform {

void Graphic::SetColor(const Color& c) {
  if (color == c) return;
  color = c;
  SetVerticesDirty();
}

bool Graphic::Rebuild() {
  State& s = *state_;
  const platform::Rect rect = LocalRect();
  // Comparing with the last built values catches direct writes to the public colour field and
  // rectangle changes that set no flag.
  if (!s.built || s.builtColor != color || !(s.builtRect == rect) || InputsChanged()) s.verticesDirty = true;
  // A material change alone raises the version without refilling the mesh.
  if (s.materialDirty) {
    s.materialDirty = false;
    ++s.materialVersion;
  }
  if (!s.verticesDirty && !s.layoutDirty) return false;
  // Marking comes first, so a dirty flag raised inside OnPopulateMesh survives to the next
  // rebuild. If the hook throws, it is not retried until something changes.
  MarkMeshBuilt();
  OnPopulateMesh(s.mesh);
  return true;
}

void Graphic::MarkMeshBuilt() {
  State& s = *state_;
  s.verticesDirty = s.layoutDirty = false;
  s.builtColor = color;
  s.builtRect = LocalRect();
  s.built = true;
}

platform::Rect Graphic::LocalRect() const {
  const RectTransform* rt = GetRectTransform();
  return rt ? rt->Rect() : platform::Rect{};
}

RectTransform* Graphic::GetRectTransform() const { return GetComponent<RectTransform>(); }

Canvas* Graphic::GetCanvas() const { return Object().GetComponentInParent<Canvas>(); }

float Graphic::InheritedAlpha() const { return color.a * FadeGroup::EffectiveAlpha(Object()); }

void Graphic::OnEnable() {
  SetAllDirty();
  if (World* w = GetWorld()) w->Service<GraphicRebuilder>();
}

void Graphic::OnPopulateMesh(VertexHelper& vh) {
  vh.Clear();
  const platform::Rect r = LocalRect();
  const Vec2 lo = r.Min(), hi = r.Max();
  // Corners run bottom left, top left, top right, bottom right, with texture coordinates spanning
  // 0 to 1.
  vh.AddQuad({UiVertex{Vec3(lo.x, lo.y, 0), color, Vec2(0, 0)}, UiVertex{Vec3(lo.x, hi.y, 0), color, Vec2(0, 1)},
              UiVertex{Vec3(hi.x, hi.y, 0), color, Vec2(1, 1)}, UiVertex{Vec3(hi.x, lo.y, 0), color, Vec2(1, 0)}});
}

int GraphicRebuilder::RebuildAll(World& world) {
  int rebuilt = 0;
  for (Graphic* g : world.FindAll<Graphic>()) {
    // FindAll skips inactive objects; this also drops disabled components on active ones.
    if (!g->IsActiveAndEnabled()) continue;
    // A failing populate hook spoils only its own element.
    RunGuarded([&] {
      if (g->Rebuild()) ++rebuilt;
    });
  }
  return rebuilt;
}

void GraphicRebuilder::OnPhase(FramePhase phase, World& world) {
  // Running after Update, Animation and Tweens lets the mesh reflect their changes in the same
  // frame.
  if (phase == FramePhase::LateUpdate) RebuildAll(world);
}

void Graphic::BindFields(ComponentTypeBuilder<Graphic>& type) {
  type.Field("color", &Graphic::color)
      .Field("raycastTarget", &Graphic::raycastTarget)
      .Field("material", &Graphic::material)
      .Field("mainTexture", &Graphic::mainTexture);
}

}  // namespace platform
