#pragma once

#include <cstdint>
#include <string>

#include "platform/base/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/World.h"
#include "platform/ui/Rect.h"
#include "platform/ui/VertexHelper.h"

namespace platform {

class Canvas;
class RectTransform;

// Base of the drawable UI elements: a colour, a hit-test flag, material and main-texture
// overrides, and a mesh it rebuilds through OnPopulateMesh when something marked it dirty.
// Rebuilds run once per frame after the after-frame calls (GraphicRebuilder), or on demand.
// Subclasses that override OnEnable call Graphic::OnEnable.
class Graphic : public Component {
 public:
  static constexpr const char* kWhiteTexture = "white";

  // The fields every graphic has; each graphic's Register inherits them.
  static void BindFields(ComponentTypeBuilder<Graphic>& type);

  Color color = Color::kWhite;
  bool raycastTarget = true;  // takes presses inside its rect (see UiInput)
  std::string material;       // material override; "" draws with the default UI material
  std::string mainTexture;    // main texture override; "" draws with the plain white texture

  const Color& GetColor() const { return color; }
  void SetColor(const Color& c);

  virtual std::string MaterialName() const { return material; }
  virtual std::string MainTextureName() const { return mainTexture.empty() ? kWhiteTexture : mainTexture; }

  void SetVerticesDirty() { state_->verticesDirty = true; }
  void SetLayoutDirty() { state_->layoutDirty = true; }
  void SetMaterialDirty() { state_->materialDirty = true; }
  void SetAllDirty() {
    SetLayoutDirty();
    SetVerticesDirty();
    SetMaterialDirty();
  }
  bool IsVerticesDirty() const { return state_->verticesDirty; }
  bool IsLayoutDirty() const { return state_->layoutDirty; }
  bool IsMaterialDirty() const { return state_->materialDirty; }

  // Runs the populate hook when the layout or the vertices are dirty (or the colour or rect
  // changed since the last build) and clears the flags; true when the mesh was rebuilt. A dirty
  // material only bumps MaterialVersion() for the renderer.
  bool Rebuild();
  const VertexHelper& Mesh() const { return state_->mesh; }
  std::uint64_t MaterialVersion() const { return state_->materialVersion; }

  // The rect of its RectTransform in local units; a zero rect at the origin without one.
  platform::Rect LocalRect() const;
  RectTransform* GetRectTransform() const;
  Canvas* GetCanvas() const;  // nearest canvas on this object or an ancestor
  // Colour alpha times the alpha of every fade group above (the renderer's final alpha).
  float InheritedAlpha() const;

  void OnEnable() override;

 protected:
  Graphic() = default;
  Graphic(const Graphic&) = default;

  // Fills the mesh; the default is one quad over the rect in the element's colour.
  virtual void OnPopulateMesh(VertexHelper& vh);
  // Lets a subclass notice changes made to its public fields without a setter.
  virtual bool InputsChanged() const { return false; }
  // The mesh, for subclasses that fill it outside a rebuild (text pushing edited vertices back).
  VertexHelper& MutableMesh() { return state_->mesh; }
  // Records that the mesh matches the element now, as a rebuild would, without running the hook.
  void MarkMeshBuilt();

 private:
  struct State {
    VertexHelper mesh;
    bool verticesDirty = true;
    bool layoutDirty = true;
    bool materialDirty = true;
    std::uint64_t materialVersion = 0;
    Color builtColor{0, 0, 0, 0};
    platform::Rect builtRect;
    bool built = false;
  };
  Transient<State> state_;
};

// Rebuilds every active, enabled graphic once per frame, after the after-frame calls, so
// changes made anywhere in the frame reach the mesh before drawing. Made by the first graphic.
class GraphicRebuilder final : public FrameService {
 public:
  explicit GraphicRebuilder(World&) {}
  void OnPhase(FramePhase phase, World& world) override;
  // Rebuilds the world's graphics now; the number rebuilt.
  static int RebuildAll(World& world);
};

}  // namespace platform
