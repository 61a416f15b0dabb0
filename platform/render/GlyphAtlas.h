#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/base/Math.h"

namespace platform {

class Font;

// Where a quad's corners land in the atlas image: its (0, 0) corner at `bottomLeft` and its
// (1, 1) corner at `topRight`, in texture coordinates (v runs down the image).
struct AtlasRegion {
  Vec2 bottomLeft{0, 0};
  Vec2 topRight{0, 0};
  bool valid = false;  // false: nothing to draw (a blank, a glyph that did not fit)

  Vec2 At(Vec2 quadUv) const { return bottomLeft + (topRight - bottomLeft) * quadUv; }
};

// One 8-bit coverage image holding the glyphs of every font drawn so far, a white block for
// plain colour and a soft dot for particles, so all of them draw from one texture. A glyph is
// rendered on first use at kPixelsPerEm and mapped so that its metric box (the quad the text
// layout made) covers exactly its ink. Glyphs of the fixed-metric font are drawn from DejaVu
// Sans stretched over their box. Main thread only.
class GlyphAtlas {
 public:
  static constexpr int kSize = 1024;
  static constexpr int kPixelsPerEm = 48;

  GlyphAtlas();

  const AtlasRegion& Glyph(const Font& font, char32_t c, bool bold);
  const AtlasRegion& White() const { return white_; }
  const AtlasRegion& Dot() const { return dot_; }

  // kSize * kSize bytes, rows from the top of the image.
  const std::vector<std::uint8_t>& Pixels() const { return pixels_; }
  // Set whenever a glyph was added; whoever uploads the image clears it.
  bool dirty = true;

 private:
  AtlasRegion Add(const Font& font, char32_t c, bool bold);
  // Top-left corner of a free w x h area; false when the image is full.
  bool Place(int w, int h, int& x, int& y);
  void Blit(int x, int y, int w, int h, const std::uint8_t* src);

  std::vector<std::uint8_t> pixels_;
  std::unordered_map<const Font*, std::unordered_map<std::uint64_t, AtlasRegion>> glyphs_;
  AtlasRegion white_, dot_;
  int shelfX_ = 0, shelfY_ = 0, shelfHeight_ = 0;
  bool warnedFull_ = false;
};

}  // namespace platform
