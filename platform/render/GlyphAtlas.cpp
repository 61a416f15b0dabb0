/*
 * Packs coverage images into one square image, row by row, and remembers where each glyph landed.
 * Glyph looks in the font's table and calls Add on a miss; Add rasterises, reserves room with
 * Place, copies with Blit and works out the texture corners. The constructor places the white
 * block and the dot first, while there is sure to be room. Reserved areas are never given back.
 */
#include "platform/render/GlyphAtlas.h"

#include <algorithm>
#include <cmath>

#include "platform/base/Log.h"
#include "platform/ui/Font.h"

namespace platform {

namespace {
constexpr int kPadding = 2;  // empty texels around each image, so filtering never bleeds
constexpr int kWhiteSize = 4;
constexpr int kDotSize = 32;

float Texel(float pixel) { return pixel / static_cast<float>(GlyphAtlas::kSize); }
}  // namespace

GlyphAtlas::GlyphAtlas() : pixels_(static_cast<std::size_t>(kSize) * kSize, 0) {
  int x = 0, y = 0;
  std::vector<std::uint8_t> block(kWhiteSize * kWhiteSize, 255);
  Place(kWhiteSize, kWhiteSize, x, y);
  Blit(x, y, kWhiteSize, kWhiteSize, block.data());
  // The block's centre only: every sample of it reads full white.
  const Vec2 centre(Texel(static_cast<float>(x) + kWhiteSize * 0.5f), Texel(static_cast<float>(y) + kWhiteSize * 0.5f));
  // Here x is 2, so the centre is at 4, between texels 3 and 4 of the white texels 2 to 5; linear
  // filtering mixes white with white.
  white_ = AtlasRegion{centre, centre, true};

  std::vector<std::uint8_t> dot(kDotSize * kDotSize);
  for (int j = 0; j < kDotSize; ++j)
    for (int i = 0; i < kDotSize; ++i) {
      const float dx = (static_cast<float>(i) + 0.5f) / kDotSize * 2 - 1, dy = (static_cast<float>(j) + 0.5f) / kDotSize * 2 - 1;
      const float r = std::sqrt(dx * dx + dy * dy);
      // Full coverage up to r = 2/3, then a linear fall to 0 at r = 1: r = 5/6 gives half, stored
      // as 127. The corners lie beyond 1 and clamp to 0.
      dot[static_cast<std::size_t>(j * kDotSize + i)] = static_cast<std::uint8_t>(255.0f * Clamp01((1.0f - r) * 3.0f));
    }
  Place(kDotSize, kDotSize, x, y);
  Blit(x, y, kDotSize, kDotSize, dot.data());
  dot_ = AtlasRegion{Vec2(Texel(static_cast<float>(x)), Texel(static_cast<float>(y + kDotSize))),
                     Vec2(Texel(static_cast<float>(x + kDotSize)), Texel(static_cast<float>(y))), true};
}

const AtlasRegion& GlyphAtlas::Glyph(const Font& font, char32_t c, bool bold) {
  auto& table = glyphs_[&font];
  // The lowest bit holds the weight: 'A' (65) becomes 130 regular and 131 bold.
  const std::uint64_t key = (static_cast<std::uint64_t>(c) << 1) | (bold ? 1u : 0u);
  auto it = table.find(key);
  // Invalid regions are stored too, so a blank or a glyph that did not fit is not tried again.
  // References handed out stay good, as unordered_map does not move its elements when it grows.
  if (it == table.end()) it = table.emplace(key, Add(font, c, bold)).first;
  return it->second;
}

AtlasRegion GlyphAtlas::Add(const Font& font, char32_t c, bool bold) {
  const bool fixed = font.IsFixedMetric();
  const std::shared_ptr<Font> source = fixed ? Font::DejaVuSans() : nullptr;
  const Font& drawn = fixed ? *source : font;
  GlyphBitmap bm;
  if (drawn.IsFixedMetric() || !drawn.Rasterize(c, bold, kPixelsPerEm, bm) || bm.width == 0 || bm.rows == 0)
    return {};
  int x = 0, y = 0;
  if (!Place(bm.width, bm.rows, x, y)) {
    if (!warnedFull_) Log::Warning("Renderer: the glyph atlas is full; new characters are not drawn");
    warnedFull_ = true;
    return {};
  }
  Blit(x, y, bm.width, bm.rows, bm.pixels.data());
  dirty = true;
  // The quad spans the metric box; the bitmap spans the ink from (left, top) down.
  float x0 = static_cast<float>(bm.left), x1 = x0 + static_cast<float>(bm.width);
  float y1 = static_cast<float>(bm.top), y0 = y1 - static_cast<float>(bm.rows);
  // Fixed-metric glyphs keep the bitmap's own edges, which stretches the whole ink over their box.
  if (!fixed) {
    const GlyphMetrics g = font.Glyph(c, static_cast<float>(kPixelsPerEm), bold);
    x0 = g.bearing.x;
    x1 = x0 + g.size.x;
    y1 = g.bearing.y;
    y0 = y1 - g.size.y;
  }
  const auto u = [&](float px) { return Texel(static_cast<float>(x) + px - static_cast<float>(bm.left)); };
  // Heights run up from the baseline and rows run down: with y = 2 and bm.top = 35, height 35 maps
  // to row 2 and the baseline to row 37.
  const auto v = [&](float py) { return Texel(static_cast<float>(y) + static_cast<float>(bm.top) - py); };
  return AtlasRegion{Vec2(u(x0), v(y0)), Vec2(u(x1), v(y1)), true};
}

bool GlyphAtlas::Place(int w, int h, int& x, int& y) {
  const int pw = w + 2 * kPadding, ph = h + 2 * kPadding;
  if (pw > kSize || ph > kSize) return false;
  if (shelfX_ + pw > kSize) {
    shelfY_ += shelfHeight_;
    shelfX_ = 0;
    shelfHeight_ = 0;
  }
  // Nothing has been reserved at this point, so a lower image may still fit later.
  if (shelfY_ + ph > kSize) return false;
  x = shelfX_ + kPadding;
  y = shelfY_ + kPadding;
  shelfX_ += pw;
  shelfHeight_ = std::max(shelfHeight_, ph);
  return true;
}

// Expects tightly packed rows of w bytes and an area obtained from Place; bounds are not checked
// here.
void GlyphAtlas::Blit(int x, int y, int w, int h, const std::uint8_t* src) {
  for (int j = 0; j < h; ++j)
    std::copy(src + static_cast<std::ptrdiff_t>(j) * w, src + static_cast<std::ptrdiff_t>(j + 1) * w,
              pixels_.begin() + static_cast<std::ptrdiff_t>(y + j) * kSize + x);
}

}  // namespace platform
