#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Font.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/TextLayout.h"

namespace platform {

// What the 3D text mesh and the 2D text share: the text with its rich-text tags, its size,
// colour and alignment, the laid-out characters and the quads drawn from them.
//
// The text is laid out again whenever something it depends on changed (fields written directly
// count too) at the next rebuild, ForceMeshUpdate() or TextInfo(). Between a layout and the
// next change the text info may be edited and pushed to the mesh with UpdateVertexData(); a
// later change lays the text out afresh and drops those edits.
class TextBase : public Graphic {
 public:
  // The fields both texts have, the graphic's included.
  static void BindFields(ComponentTypeBuilder<TextBase>& type);

  std::string text;
  float fontSize = 36;  // font size units; see UnitsPerFontSize()
  TextAlignment alignment = TextAlignment::Left;
  VerticalAlignment verticalAlignment = VerticalAlignment::Top;
  bool richText = true;
  std::string font;  // by name (Font::ByName); "" for the default font

  const std::string& Text() const { return text; }
  void SetText(std::string value);
  float FontSize() const { return fontSize; }
  void SetFontSize(float size);
  float Alpha() const { return color.a; }
  void SetAlpha(float a);
  void SetAlignment(TextAlignment a);
  void SetVerticalAlignment(VerticalAlignment a);
  // A font object wins over the font name; null goes back to the name.
  void SetFont(std::shared_ptr<Font> f);
  std::shared_ptr<Font> GetFont() const;

  // Local units per font-size unit.
  virtual float UnitsPerFontSize() const = 0;

  // Lays the text out now and rebuilds the mesh from it.
  void ForceMeshUpdate();
  // The characters as last laid out (laid out first when out of date). Editable: see above.
  platform::TextInfo& TextInfo();
  // Pushes the text info's vertices and colours, edited or not, to the mesh.
  void UpdateVertexData();

 protected:
  TextBase() = default;
  TextBase(const TextBase&) = default;

  void OnPopulateMesh(VertexHelper& vh) override;
  bool InputsChanged() const override;

 private:
  // The inputs of the last layout, to notice changes made without a setter.
  struct Inputs {
    std::string text;
    float fontSize = 0, units = 0;
    Color color{0, 0, 0, 0};
    TextAlignment alignment{};
    VerticalAlignment verticalAlignment{};
    bool richText = false;
    const Font* font = nullptr;
    platform::Rect box;
    bool operator==(const Inputs&) const = default;
  };
  struct Layout {
    platform::TextInfo info;
    std::vector<StyledChar> scratch;
    Inputs inputs;
    bool valid = false;
    bool warnedFont = false;
  };

  Inputs CurrentInputs(const Font* f) const;
  const Font* ResolveFont(std::shared_ptr<Font>& holder);
  void LayoutNow();
  void FillMesh(VertexHelper& vh) const;

  std::shared_ptr<Font> fontOverride_;
  Transient<Layout> layout_;
};

}  // namespace platform
