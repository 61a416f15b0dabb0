#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/render/Bounds.h"
#include "platform/render/Material.h"
#include "platform/render/MaterialPropertyBlock.h"
#include "platform/scene/Component.h"

namespace platform {

class Renderer;

namespace detail {
// Scene-file fields of a renderer, read through the renderer itself so that "color" and
// "materials" give the same result in either order.
struct RendererColorField {
  Renderer* owner;
  bool Read(const nlohmann::json& value, std::string& error) const;
};
struct RendererMaterialsField {
  Renderer* owner;
  bool Read(const nlohmann::json& value, std::string& error) const;
};
}  // namespace detail

// Base of everything drawn: material slots, a property block and world bounds.
// Slots hold shared materials; GetMaterial()/Materials() give this renderer its own copy on
// first use, so changing one renderer's colour leaves every other renderer alone. An
// instantiated copy shares its source's materials and makes its own copies again when asked.
class Renderer : public Component {
 public:
  // Slot 0 as it is, shared; null when there is none.
  std::shared_ptr<Material> SharedMaterial() const;
  // Puts the material into slot 0 as given (no copy).
  void SetMaterial(std::shared_ptr<Material> material);
  // Slot 0 as this renderer's own copy (made on first call); null when the slot is empty.
  std::shared_ptr<Material> GetMaterial();

  const std::vector<std::shared_ptr<Material>>& SharedMaterials() const { return materials_; }
  // Every slot as this renderer's own copy.
  std::vector<std::shared_ptr<Material>> Materials();
  // Replaces every slot. A slot that keeps this renderer's own copy stays its own; any other
  // material is taken as given.
  void SetMaterials(std::vector<std::shared_ptr<Material>> materials);
  std::size_t MaterialCount() const { return materials_.size(); }

  // Replaces the renderer's block (an empty block clears it); the materials are not touched.
  void SetPropertyBlock(const MaterialPropertyBlock& block) { *block_ = block; }
  // Copies the renderer's block into `out` (empty when none was set).
  void GetPropertyBlock(MaterialPropertyBlock& out) const { out = *block_; }
  bool HasPropertyBlock() const { return !block_->IsEmpty(); }

  // The box of the drawn shape in the object's own space.
  virtual Bounds LocalBounds() const = 0;
  // The world box around the local box after the object's transform.
  Bounds WorldBounds() const;

  // The fields every renderer has; each renderer's Register inherits them.
  static void BindFields(ComponentTypeBuilder<Renderer>& type);

 protected:
  Renderer() = default;
  Renderer(const Renderer& other);

 private:
  friend struct detail::RendererColorField;
  friend struct detail::RendererMaterialsField;

  bool OwnsSlot(std::size_t i) const { return i < owned_->size() && (*owned_)[i]; }
  void ApplyDataColor();

  std::vector<std::shared_ptr<Material>> materials_;
  Transient<std::vector<bool>> owned_;        // slot i holds this renderer's own copy
  Transient<MaterialPropertyBlock> block_;    // run-time overrides; not part of the data
  std::optional<Color> dataColor_;            // "color" of the scene file, tints slot 0
  detail::RendererColorField colorField_{this};
  detail::RendererMaterialsField materialsField_{this};
};

}  // namespace platform
