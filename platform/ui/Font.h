#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Math.h"

namespace platform {

// Metrics of one glyph at a given size, in the same units as that size (y up, from the pen
// position on the baseline).
struct GlyphMetrics {
  float advance = 0;   // pen movement to the next glyph
  Vec2 bearing{0, 0};  // x: left edge from the pen; y: top edge above the baseline
  Vec2 size{0, 0};     // width and height of the glyph's box
  bool missing = false;  // the face has no glyph for the character (the placeholder's box is given)
};

// One glyph drawn as 8-bit coverage, rows from the top. Its box sits `left` pixels right of the
// pen and reaches `top` pixels above the baseline.
struct GlyphBitmap {
  int width = 0, rows = 0;
  int left = 0, top = 0;
  std::vector<unsigned char> pixels;  // width * rows
};

// Vertical metrics of a face at a given size.
struct LineMetrics {
  float ascender = 0;   // above the baseline, positive
  float descender = 0;  // below the baseline, negative
  float lineGap = 0;    // extra space between one line's descender and the next one's ascender
};

// A font: a regular face and optionally a bold one. Metrics come from FreeType in design units
// and are scaled linearly, so layout is free of hinting and works at any world size. Glyph
// metrics are cached on first use. Main thread only.
class Font {
 public:
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // Loads a face file (and optionally its bold face). Null, with the reason in error, when the
  // file is missing or not a font; a missing bold file only drops the bold face.
  static std::shared_ptr<Font> Load(const std::string& path, const std::string& boldPath, std::string& error);
  // Every glyph advances 0.6 em and stands 1 em tall (0.8 above the baseline, 0.2 below), with
  // no gap between lines: positions of a layout can be asserted exactly. Bold uses the same box.
  static std::shared_ptr<Font> FixedMetric();
  // DejaVu Sans (with its bold face) when the system has it, else the fixed-metric font.
  static std::shared_ptr<Font> DejaVuSans();
  // The font texts use when none is set: DejaVuSans() unless replaced (headless tools and tests
  // may choose the fixed-metric font for the whole process). Null restores the built-in choice.
  static std::shared_ptr<Font> Default();
  static void SetDefault(std::shared_ptr<Font> font);
  // "", "Default", "DejaVuSans", "FixedMetric" (any case); null for an unknown name.
  static std::shared_ptr<Font> ByName(std::string_view name);

  const std::string& Name() const { return name_; }
  bool IsFixedMetric() const { return impl_ == nullptr; }
  // A separate bold face is drawn from its own glyph sheet, hence its own material.
  bool HasBoldFace() const;

  GlyphMetrics Glyph(char32_t c, float size, bool bold = false) const;
  LineMetrics Line(float size, bool bold = false) const;
  // Draws the glyph at `pixelsPerEm` (unhinted, so it matches the metrics); false for the
  // fixed-metric font, a size outside 1..256 or a glyph FreeType cannot draw.
  bool Rasterize(char32_t c, bool bold, int pixelsPerEm, GlyphBitmap& out) const;

 private:
  struct Impl;
  Font() = default;

  std::string name_;
  std::unique_ptr<Impl> impl_;  // null: the fixed-metric font
};

}  // namespace platform
