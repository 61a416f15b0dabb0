/*
 * Supplies glyph and line metrics and glyph bitmaps, either from FreeType faces or from fixed
 * proportions when a font has no implementation object. Metrics are read once per character in em
 * units, cached in the face, and multiplied by the requested size on each call. Bold requests fall
 * back to the regular face when no bold one was opened. The built-in fonts are created on first
 * use and shared for the life of the process, while the default can be replaced at any time.
 */
#include "platform/ui/Font.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <unordered_map>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "platform/base/Log.h"

namespace platform {

namespace {

constexpr const char* kDejaVuRegular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kDejaVuBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
// Font files beyond this are refused rather than handed to the parser.
constexpr std::uintmax_t kMaxFontFileBytes = 64u * 1024u * 1024u;

constexpr float kFixedAdvance = 0.6f;
constexpr float kFixedAscender = 0.8f;
constexpr float kFixedDescender = -0.2f;

GlyphMetrics Scaled(const GlyphMetrics& em, float size) {
  GlyphMetrics g = em;
  g.advance *= size;
  g.bearing *= size;
  g.size *= size;
  return g;
}

// The failing returns use the comma operator: they fill in error and then yield false. The
// error_code overloads report file system trouble without throwing.
bool UsableFontFile(const std::string& path, std::string& error) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return error = "no font file at " + path, false;
  auto bytes = std::filesystem::file_size(path, ec);
  if (ec || bytes == 0 || bytes > kMaxFontFileBytes) return error = "font file has an unusable size: " + path, false;
  return true;
}

}  // namespace

// One FreeType face with its metrics in em units (design units / units per em).
struct FontFace {
  // Owned by Font::Impl, which closes it. The caches below are mutable because const metric
  // queries fill them.
  FT_Face face = nullptr;
  float unitsPerEm = 1;
  LineMetrics emLine;
  mutable std::array<GlyphMetrics, 128> ascii{};
  mutable std::array<bool, 128> asciiKnown{};
  mutable std::unordered_map<char32_t, GlyphMetrics> others;

  GlyphMetrics Read(char32_t c) const {
    GlyphMetrics g;
    FT_UInt index = FT_Get_Char_Index(face, static_cast<FT_ULong>(c));
    // Index 0 is the face's placeholder glyph. Loading goes on, so a missing character still gets
    // that glyph's box and advance.
    g.missing = index == 0;
    // Design units without hinting: layout scales linearly to any size.
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE) != 0) return g;
    const FT_Glyph_Metrics& m = face->glyph->metrics;
    // With 2048 units per em, an advance of 1024 is stored as 0.5 and becomes 12 at size 24.
    const float k = 1.0f / unitsPerEm;
    g.advance = static_cast<float>(m.horiAdvance) * k;
    g.bearing = {static_cast<float>(m.horiBearingX) * k, static_cast<float>(m.horiBearingY) * k};
    g.size = {static_cast<float>(m.width) * k, static_cast<float>(m.height) * k};
    return g;
  }
  // The separate known flags tell an unread entry from a glyph whose metrics really are zero. The
  // returned reference stays valid as the map grows, since unordered_map does not move its
  // elements on rehash.
  const GlyphMetrics& Em(char32_t c) const {
    if (c < 128) {
      if (!asciiKnown[c]) {
        ascii[c] = Read(c);
        asciiKnown[c] = true;
      }
      return ascii[c];
    }
    auto it = others.find(c);
    if (it == others.end()) it = others.emplace(c, Read(c)).first;
    return it->second;
  }
};

struct Font::Impl {
  FT_Library library = nullptr;
  FontFace regular;
  FontFace bold;
  bool hasBold = false;

  // Faces go before the library, because FT_Done_FreeType also destroys the faces still open and
  // closing them afterwards would touch freed memory.
  ~Impl() {
    if (bold.face) FT_Done_Face(bold.face);
    if (regular.face) FT_Done_Face(regular.face);
    if (library) FT_Done_FreeType(library);
  }
  const FontFace& FaceFor(bool wantBold) const { return wantBold && hasBold ? bold : regular; }

  bool Open(const std::string& path, FontFace& out, std::string& error) {
    if (!UsableFontFile(path, error)) return false;
    if (FT_New_Face(library, path.c_str(), 0, &out.face) != 0 || !out.face) {
      out.face = nullptr;
      return error = "not a readable font: " + path, false;
    }
    if (!FT_IS_SCALABLE(out.face) || out.face->units_per_EM == 0) {
      // A rejected face is closed here and its pointer cleared, so the destructor does not close
      // it a second time.
      FT_Done_Face(out.face);
      out.face = nullptr;
      return error = "font has no scalable outlines: " + path, false;
    }
    FT_Select_Charmap(out.face, FT_ENCODING_UNICODE);
    out.unitsPerEm = static_cast<float>(out.face->units_per_EM);
    const float k = 1.0f / out.unitsPerEm;
    out.emLine.ascender = static_cast<float>(out.face->ascender) * k;
    out.emLine.descender = static_cast<float>(out.face->descender) * k;
    const float height = static_cast<float>(out.face->height) * k;
    // FreeType's height is the baseline-to-baseline distance. A height of 1.2 with ascender 0.9
    // and descender -0.2 leaves a gap of 0.1; a height smaller than the glyph extent gives 0
    // instead of a negative gap.
    out.emLine.lineGap = std::max(0.0f, height - (out.emLine.ascender - out.emLine.descender));
    return true;
  }
};

Font::~Font() = default;

std::shared_ptr<Font> Font::Load(const std::string& path, const std::string& boldPath, std::string& error) {
  auto impl = std::make_unique<Impl>();
  if (FT_Init_FreeType(&impl->library) != 0) {
    // Null tells the destructor that there is no library to shut down.
    impl->library = nullptr;
    error = "FreeType could not start";
    return nullptr;
  }
  if (!impl->Open(path, impl->regular, error)) return nullptr;
  if (!boldPath.empty()) {
    // The bold failure has its own string, so a font that loads successfully leaves the caller's
    // error untouched.
    std::string boldError;
    impl->hasBold = impl->Open(boldPath, impl->bold, boldError);
    if (!impl->hasBold) Log::Warning("Font: bold face not loaded ({}); bold text uses the regular face", boldError);
  }
  // The constructor is private, so make_shared could not call it.
  std::shared_ptr<Font> font(new Font());
  font->name_ = std::filesystem::path(path).stem().string();
  font->impl_ = std::move(impl);
  return font;
}

// Leaving impl_ null is what marks this font as fixed-metric.
std::shared_ptr<Font> Font::FixedMetric() {
  static const std::shared_ptr<Font> fixed = [] {
    std::shared_ptr<Font> f(new Font());
    f->name_ = "FixedMetric";
    return f;
  }();
  return fixed;
}

std::shared_ptr<Font> Font::DejaVuSans() {
  // The outcome is settled on the first call: if loading fails then, the fixed-metric font is
  // returned for the rest of the process and the warning is logged once.
  static const std::shared_ptr<Font> dejavu = [] {
    std::string error;
    auto f = Load(kDejaVuRegular, kDejaVuBold, error);
    if (!f) {
      Log::Warning("Font: {}; using the fixed-metric font", error);
      return FixedMetric();
    }
    return f;
  }();
  return dejavu;
}

namespace {
// Returns a reference so that Default can read the slot and SetDefault can assign it.
std::shared_ptr<Font>& DefaultOverride() {
  static std::shared_ptr<Font> font;
  return font;
}
bool SameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Only ASCII letters are folded, independent of the locale.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}
}  // namespace

std::shared_ptr<Font> Font::Default() {
  if (auto& f = DefaultOverride()) return f;
  return DejaVuSans();
}

void Font::SetDefault(std::shared_ptr<Font> font) { DefaultOverride() = std::move(font); }

std::shared_ptr<Font> Font::ByName(std::string_view name) {
  // An empty name follows the current override, whereas the built-in names below ignore it.
  if (name.empty() || SameNoCase(name, "Default")) return Default();
  if (SameNoCase(name, "DejaVuSans")) return DejaVuSans();
  if (SameNoCase(name, "FixedMetric")) return FixedMetric();
  return nullptr;
}

bool Font::HasBoldFace() const { return impl_ && impl_->hasBold; }

GlyphMetrics Font::Glyph(char32_t c, float size, bool bold) const {
  // Character and bold are ignored here. At size 10 the advance is 6, the top edge is 8 above the
  // baseline and the box is 6 by 10.
  if (!impl_) {
    GlyphMetrics g;
    g.advance = kFixedAdvance * size;
    g.bearing = {0, kFixedAscender * size};
    g.size = {kFixedAdvance * size, (kFixedAscender - kFixedDescender) * size};
    return g;
  }
  return Scaled(impl_->FaceFor(bold).Em(c), size);
}

LineMetrics Font::Line(float size, bool bold) const {
  if (!impl_) return LineMetrics{kFixedAscender * size, kFixedDescender * size, 0};
  const LineMetrics& em = impl_->FaceFor(bold).emLine;
  return LineMetrics{em.ascender * size, em.descender * size, em.lineGap * size};
}

}  // namespace platform

namespace platform {

bool Font::Rasterize(char32_t c, bool bold, int pixelsPerEm, GlyphBitmap& out) const {
  if (!impl_ || pixelsPerEm < 1 || pixelsPerEm > 256) return false;
  FT_Face face = impl_->FaceFor(bold).face;
  // This changes the size set on the shared face, but cached metrics are unaffected because Read
  // loads glyphs with FT_LOAD_NO_SCALE.
  if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelsPerEm)) != 0) return false;
  if (FT_Load_Char(face, static_cast<FT_ULong>(c), FT_LOAD_RENDER | FT_LOAD_NO_HINTING) != 0) return false;
  const FT_Bitmap& bm = face->glyph->bitmap;
  if (bm.pixel_mode != FT_PIXEL_MODE_GRAY) return false;
  out.width = static_cast<int>(bm.width);
  out.rows = static_cast<int>(bm.rows);
  out.left = face->glyph->bitmap_left;
  out.top = face->glyph->bitmap_top;
  out.pixels.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.rows));
  for (int y = 0; y < out.rows; ++y) {
    // Source rows are pitch bytes apart, which can be more than the width; the output is packed
    // with no padding between rows.
    const unsigned char* row = bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch;
    std::copy(row, row + out.width, out.pixels.begin() + static_cast<std::ptrdiff_t>(y) * out.width);
  }
  return true;
}

}  // namespace platform
