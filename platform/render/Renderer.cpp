/*
 * Manages a renderer's material slots, world box and data colour. materials_ and owned_ run in
 * parallel: a true flag marks the slot's material as this renderer's private copy, and a missing
 * flag counts as false. GetMaterial and Materials copy unowned materials and set the flag;
 * SetMaterial and SetMaterials keep the flags in step with what is put in.
 */
#include "platform/render/Renderer.h"

#include <algorithm>

#include "platform/render/RenderFields.h"
#include "platform/scene/Transform.h"

namespace platform {

// The field helpers point at their own renderer, never at the source's.
Renderer::Renderer(const Renderer& other)
    : Component(other), materials_(other.materials_), dataColor_(other.dataColor_) {}

std::shared_ptr<Material> Renderer::SharedMaterial() const {
  return materials_.empty() ? nullptr : materials_.front();
}

void Renderer::SetMaterial(std::shared_ptr<Material> material) {
  if (materials_.empty()) materials_.resize(1);
  materials_[0] = std::move(material);
  // Without this, GetMaterial would hand out the new shared material as if it were a private copy.
  if (!owned_->empty()) (*owned_)[0] = false;
}

std::shared_ptr<Material> Renderer::GetMaterial() {
  if (materials_.empty() || !materials_[0]) return nullptr;
  if (!OwnsSlot(0)) {
    materials_[0] = std::make_shared<Material>(*materials_[0]);
    owned_->resize(std::max(owned_->size(), std::size_t{1}), false);
    (*owned_)[0] = true;
  }
  return materials_[0];
}

std::vector<std::shared_ptr<Material>> Renderer::Materials() {
  owned_->resize(materials_.size(), false);
  for (std::size_t i = 0; i < materials_.size(); ++i) {
    if (!materials_[i] || (*owned_)[i]) continue;
    materials_[i] = std::make_shared<Material>(*materials_[i]);
    (*owned_)[i] = true;
  }
  return materials_;
}

void Renderer::SetMaterials(std::vector<std::shared_ptr<Material>> materials) {
  // Worked out before the moves below, since it compares against the old slots and old flags.
  std::vector<bool> owned(materials.size(), false);
  for (std::size_t i = 0; i < materials.size(); ++i)
    owned[i] = materials[i] && i < materials_.size() && materials[i] == materials_[i] && OwnsSlot(i);
  materials_ = std::move(materials);
  *owned_ = std::move(owned);
}

Bounds Renderer::WorldBounds() const {
  const Bounds local = LocalBounds();
  const Mat4 m = GetTransform().LocalToWorldMatrix();
  const Vec3 lo = local.Min(), hi = local.Max();
  // Starts as a point at corner 0, so the world origin is not drawn in. The bits of i pick the
  // other corners: 5 takes hi.x, lo.y and hi.z.
  Bounds out(Vec3(m * Vec4(lo, 1.0f)), Vec3(0));
  for (int i = 1; i < 8; ++i) {
    const Vec3 corner((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z);
    out.Encapsulate(Vec3(m * Vec4(corner, 1.0f)));
  }
  return out;
}

void Renderer::ApplyDataColor() {
  if (!dataColor_) return;
  // An empty slot is given a material first, so there is one to tint.
  if (materials_.empty() || !materials_[0]) SetMaterial(Material::Create("Default-Material"));
  materials_[0]->SetColor(*dataColor_);
}

void Renderer::BindFields(ComponentTypeBuilder<Renderer>& type) {
  type.Field("color", &Renderer::colorField_).Field("materials", &Renderer::materialsField_);
}

}  // namespace platform
