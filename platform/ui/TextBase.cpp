/*
 * Keeps the laid-out characters and the mesh quads in step with the text's fields. Setters only
 * raise dirty flags; layout runs in the populate hook, in a forced update, or when stale text info
 * is asked for. Each layout stores a snapshot of its inputs, and comparing the fields with it
 * catches direct writes. Mesh filling reads the stored layout, so a layout has to come before it.
 */
#include "platform/ui/TextBase.h"

#include <cmath>

#include "platform/base/Log.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"

namespace platform {

void TextBase::SetText(std::string value) {
  if (text == value) return;
  text = std::move(value);
  SetLayoutDirty();
  SetVerticesDirty();
}

void TextBase::SetFontSize(float size) {
  if (fontSize == size) return;
  fontSize = size;
  SetLayoutDirty();
  SetVerticesDirty();
}

void TextBase::SetAlpha(float a) {
  Color c = color;
  c.a = a;
  SetColor(c);
}

void TextBase::SetAlignment(TextAlignment a) {
  if (alignment == a) return;
  alignment = a;
  // The layout flag alone is enough, since a rebuild runs the populate hook for either flag.
  SetLayoutDirty();
}

void TextBase::SetVerticalAlignment(VerticalAlignment a) {
  if (verticalAlignment == a) return;
  verticalAlignment = a;
  SetLayoutDirty();
}

void TextBase::SetFont(std::shared_ptr<Font> f) {
  fontOverride_ = std::move(f);
  SetLayoutDirty();
}

std::shared_ptr<Font> TextBase::GetFont() const {
  if (fontOverride_) return fontOverride_;
  // An unknown name falls through to the default font.
  if (auto f = Font::ByName(font)) return f;
  return Font::Default();
}

// A new layout input has to be added here, in InputsChanged() and in LayoutNow(), or direct writes
// to it go unnoticed.
TextBase::Inputs TextBase::CurrentInputs(const Font* f) const {
  Inputs in;
  in.text = text;
  in.fontSize = fontSize;
  in.units = UnitsPerFontSize();
  in.color = color;
  in.alignment = alignment;
  in.verticalAlignment = verticalAlignment;
  in.richText = richText;
  // Kept only to compare identity; the snapshot does not own the font.
  in.font = f;
  in.box = LocalRect();
  return in;
}

bool TextBase::InputsChanged() const {
  // Before the first layout the snapshot holds only defaults.
  if (!layout_->valid) return true;
  const Inputs& last = layout_->inputs;
  // Compared field by field, so the text is not copied every frame.
  const std::shared_ptr<Font> f = GetFont();
  return last.text != text || last.fontSize != fontSize || last.units != UnitsPerFontSize() ||
         last.color != color || last.alignment != alignment || last.verticalAlignment != verticalAlignment ||
         last.richText != richText || last.font != f.get() || !(last.box == LocalRect());
}

void TextBase::LayoutNow() {
  Layout& l = *layout_;
  if (!fontOverride_ && !font.empty() && !Font::ByName(font) && !l.warnedFont) {
    // Layouts repeat with every change, so the flag limits this to one message.
    l.warnedFont = true;
    Log::Warning("{}: unknown font '{}'; using the default font", Object().Name(), font);
  }
  // Holds the font alive while the settings carry a bare pointer to it.
  const std::shared_ptr<Font> f = GetFont();
  TextLayoutSettings s;
  s.font = f.get();
  s.fontSize = std::isfinite(fontSize) && fontSize > 0 ? fontSize : 0.0f;
  s.unitsPerFontSize = UnitsPerFontSize();
  s.color = color;
  s.richText = richText;
  s.alignment = alignment;
  s.verticalAlignment = verticalAlignment;
  s.box = LocalRect();
  LayoutText(text, s, l.info, l.scratch);
  // The snapshot takes the raw font size, not the clamped one: a size of -5 is laid out as 0 but
  // still compares as unchanged.
  l.inputs = CurrentInputs(f.get());
  l.valid = true;
}

void TextBase::FillMesh(VertexHelper& vh) const {
  vh.Clear();
  for (const MeshInfo& m : layout_->info.meshInfo) {
    // Vertices come in fours, one group per visible character; an incomplete group is left out.
    const std::size_t quads = m.vertices.size() / 4;
    for (std::size_t q = 0; q < quads; ++q) {
      std::array<UiVertex, 4> quad;
      for (std::size_t k = 0; k < 4; ++k) {
        const std::size_t i = q * 4 + k;
        quad[k].position = m.vertices[i];
        // Edited text info may hold fewer colours or uvs than vertices, hence the fallbacks.
        quad[k].color = i < m.colors.size() ? m.colors[i] : color;
        quad[k].uv = i < m.uvs.size() ? m.uvs[i] : Vec2(0, 0);
      }
      vh.AddQuad(quad);
    }
  }
}

void TextBase::OnPopulateMesh(VertexHelper& vh) {
  LayoutNow();
  FillMesh(vh);
}

void TextBase::ForceMeshUpdate() {
  LayoutNow();
  FillMesh(MutableMesh());
  // Without this the next rebuild would repeat the work just done.
  MarkMeshBuilt();
}

platform::TextInfo& TextBase::TextInfo() {
  // While the inputs are unchanged no layout runs, so earlier edits survive.
  if (InputsChanged()) LayoutNow();
  return layout_->info;
}

// Dirty flags stay as they are, so a pending rebuild still lays the text out again.
void TextBase::UpdateVertexData() { FillMesh(MutableMesh()); }

void TextBase::BindFields(ComponentTypeBuilder<TextBase>& type) {
  ComponentRegistry::RegisterEnum<TextAlignment>(
      {{"Left", TextAlignment::Left}, {"Center", TextAlignment::Center}, {"Right", TextAlignment::Right}});
  ComponentRegistry::RegisterEnum<VerticalAlignment>({{"Top", VerticalAlignment::Top},
                                                      {"Middle", VerticalAlignment::Middle},
                                                      {"Bottom", VerticalAlignment::Bottom}});
  type.Inherit<Graphic>()
      .Field("text", &TextBase::text)
      .Field("fontSize", &TextBase::fontSize)
      .Field("alignment", &TextBase::alignment)
      .Field("verticalAlignment", &TextBase::verticalAlignment)
      .Field("richText", &TextBase::richText)
      .Field("font", &TextBase::font)
      .Method("ForceMeshUpdate", &TextBase::ForceMeshUpdate);
}

}  // namespace platform
