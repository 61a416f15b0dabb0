#include "platform/ui/TextLayout.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;
constexpr int kTabSpaces = 4;

bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

Vec3 Rotated(Vec3 p, Vec2 centre, float cosA, float sinA) {
  const float dx = p.x - centre.x, dy = p.y - centre.y;
  return Vec3(centre.x + dx * cosA - dy * sinA, centre.y + dx * sinA + dy * cosA, p.z);
}

// What one layout works with, fixed before the first character.
struct LayoutContext {
  const TextLayoutSettings& settings;
  const Font& font;
  float unit;     // local units of one font-size unit
  int materials;  // 2 when the font has a bold face
};

// The font to lay out with; the default one is kept alive by `fallback` while it is used.
const Font& FontOf(const TextLayoutSettings& s, std::shared_ptr<Font>& fallback) {
  if (s.font) return *s.font;
  fallback = Font::Default();
  return *fallback;
}

// Empties the output while keeping its storage, sized for this text.
void ResetOutput(TextInfo& out, int materials, std::size_t characters) {
  out.meshInfo.resize(static_cast<std::size_t>(materials));
  for (auto& m : out.meshInfo) {
    m.vertices.clear();
    m.colors.clear();
    m.uvs.clear();
  }
  out.characterCount = static_cast<int>(characters);
  out.characterInfo.resize(characters);
  out.lineInfo.clear();
}

// Collects the lines of the first pass: each line's vertical extent and gap grow with the
// characters put on it.
class LineCollector {
 public:
  LineCollector(const LayoutContext& cx, std::vector<LineInfo>& lines) : cx_(cx), lines_(lines) {}

  int CurrentLine() const { return static_cast<int>(lines_.size()); }
  LineInfo& Current() { return line_; }
  void Grow(const LineMetrics& lm) {
    line_.ascender = std::max(line_.ascender, lm.ascender);
    line_.descender = std::min(line_.descender, lm.descender);
    gap_ = std::max(gap_, lm.lineGap);
  }
  // Ends the current line before the character at endExclusive. An empty line takes the height
  // of the base font size.
  void Finish(int endExclusive) {
    line_.characterCount = endExclusive - line_.firstCharacter;
    if (line_.characterCount == 0) {
      const LineMetrics lm = cx_.font.Line(cx_.settings.fontSize * cx_.unit);
      line_.ascender = lm.ascender;
      line_.descender = lm.descender;
      gap_ = lm.lineGap;
    }
    line_.lineGap = gap_;
    lines_.push_back(line_);
    line_ = LineInfo{};
    line_.firstCharacter = endExclusive;
    gap_ = 0;
  }

 private:
  const LayoutContext& cx_;
  std::vector<LineInfo>& lines_;
  LineInfo line_;
  float gap_ = 0;
};

float AdvanceOf(const Font& font, const StyledChar& sc, float em) {
  if (sc.character == '\t') return kTabSpaces * font.Glyph(' ', em, sc.bold).advance;
  if (IsControl(sc.character)) return 0;
  return font.Glyph(sc.character, em, sc.bold).advance;
}

// Pass 1: pen positions along each line, and each line's vertical extent. A '\n' belongs to
// the line it ends.
void PlaceOnLines(const LayoutContext& cx, const std::vector<StyledChar>& chars, TextInfo& out) {
  LineCollector lines(cx, out.lineInfo);
  float pen = 0;
  for (std::size_t i = 0; i < chars.size(); ++i) {
    const StyledChar& sc = chars[i];
    CharacterInfo& ci = out.characterInfo[i];
    const float em = sc.size * cx.unit;
    const LineMetrics lm = cx.font.Line(em, sc.bold);
    ci = CharacterInfo{};
    ci.character = sc.character;
    ci.pointSize = sc.size;
    ci.color = sc.color;
    ci.lineNumber = lines.CurrentLine();
    ci.materialIndex = sc.bold && cx.materials > 1 ? 1 : 0;
    ci.isVisible = !IsWhitespace(sc.character) && !IsControl(sc.character);
    lines.Grow(lm);
    const float advance = AdvanceOf(cx.font, sc, em);
    ci.origin = pen;
    ci.xAdvance = pen + advance;
    // The cell's vertical extent, kept here until the line's baseline is known.
    ci.bottomLeft.y = lm.descender;
    ci.topRight.y = lm.ascender;
    pen += advance;
    if (ci.isVisible) lines.Current().width = ci.xAdvance;
    if (sc.character == '\n') {
      lines.Finish(static_cast<int>(i) + 1);
      pen = 0;
    }
  }
  lines.Finish(static_cast<int>(chars.size()));
  out.lineCount = static_cast<int>(out.lineInfo.size());
}

// Baselines from the top of the block down, the block's top at 0.
void StackLines(std::vector<LineInfo>& lines) {
  for (std::size_t l = 0; l < lines.size(); ++l) {
    LineInfo& li = lines[l];
    if (l == 0) {
      li.baseline = -li.ascender;
    } else {
      const LineInfo& above = lines[l - 1];
      li.baseline = above.baseline + above.descender - above.lineGap - li.ascender;
    }
  }
}

// Where the block's top goes in the box.
float BlockTop(const TextLayoutSettings& s, const std::vector<LineInfo>& lines) {
  const float blockHeight = -(lines.back().baseline + lines.back().descender);
  switch (s.verticalAlignment) {
    case VerticalAlignment::Top: return s.box.Max().y;
    case VerticalAlignment::Middle: return s.box.Center().y + blockHeight * 0.5f;
    case VerticalAlignment::Bottom: return s.box.y + blockHeight;
  }
  return 0;
}

float LineStart(const TextLayoutSettings& s, const LineInfo& li) {
  switch (s.alignment) {
    case TextAlignment::Left: return s.box.x;
    case TextAlignment::Center: return s.box.Center().x - li.width * 0.5f;
    case TextAlignment::Right: return s.box.Max().x - li.width;
  }
  return s.box.x;
}

// The block placed in the box: every line moved down to its place and along to its alignment.
void AlignLines(const TextLayoutSettings& s, std::vector<LineInfo>& lines) {
  const float top = BlockTop(s, lines);
  for (auto& li : lines) {
    li.baseline += top;
    li.x = LineStart(s, li);
  }
}

// A character without a quad spans its pen cell from descender to ascender.
void PlaceCell(CharacterInfo& ci, const LineInfo& li) {
  const float d = li.baseline + ci.bottomLeft.y, a = li.baseline + ci.topRight.y;
  ci.bottomLeft = Vec3(ci.origin, d, 0);
  ci.topLeft = Vec3(ci.origin, a, 0);
  ci.topRight = Vec3(ci.xAdvance, a, 0);
  ci.bottomRight = Vec3(ci.xAdvance, d, 0);
}

// A visible character's quad: the glyph's box from the pen, turned about its centre by a
// rotate tag.
void PlaceGlyph(CharacterInfo& ci, const StyledChar& sc, const GlyphMetrics& g, const LineInfo& li) {
  const float left = ci.origin + g.bearing.x, right = left + g.size.x;
  const float upper = li.baseline + g.bearing.y, lower = upper - g.size.y;
  ci.bottomLeft = Vec3(left, lower, 0);
  ci.topLeft = Vec3(left, upper, 0);
  ci.topRight = Vec3(right, upper, 0);
  ci.bottomRight = Vec3(right, lower, 0);
  if (sc.rotation == 0) return;
  const Vec2 c((left + right) * 0.5f, (lower + upper) * 0.5f);
  const float cosA = std::cos(sc.rotation * kDegToRad), sinA = std::sin(sc.rotation * kDegToRad);
  ci.bottomLeft = Rotated(ci.bottomLeft, c, cosA, sinA);
  ci.topLeft = Rotated(ci.topLeft, c, cosA, sinA);
  ci.topRight = Rotated(ci.topRight, c, cosA, sinA);
  ci.bottomRight = Rotated(ci.bottomRight, c, cosA, sinA);
}

// Bounds of the visible quads, grown vertex by vertex.
struct QuadBounds {
  bool any = false;
  Vec3 lo{0}, hi{0};
  void Add(const Vec3& v) {
    if (!any) {
      lo = hi = v;
      any = true;
    }
    lo = glm::min(lo, v);
    hi = glm::max(hi, v);
  }
  Bounds Result() const { return any ? Bounds::FromMinMax(lo, hi) : Bounds(); }
};

void AddQuad(CharacterInfo& ci, MeshInfo& mesh, QuadBounds& bounds) {
  ci.vertexIndex = static_cast<int>(mesh.vertices.size());
  for (const Vec3& v : {ci.bottomLeft, ci.topLeft, ci.topRight, ci.bottomRight}) {
    mesh.vertices.push_back(v);
    mesh.colors.push_back(ci.color);
    bounds.Add(v);
  }
  mesh.uvs.insert(mesh.uvs.end(), {Vec2(0, 0), Vec2(0, 1), Vec2(1, 1), Vec2(1, 0)});
}

// Pass 2: every character moved onto its aligned line, and the quads of the visible ones.
void BuildQuads(const LayoutContext& cx, const std::vector<StyledChar>& chars, TextInfo& out) {
  QuadBounds bounds;
  for (std::size_t i = 0; i < chars.size(); ++i) {
    CharacterInfo& ci = out.characterInfo[i];
    const StyledChar& sc = chars[i];
    const LineInfo& li = out.lineInfo[static_cast<std::size_t>(ci.lineNumber)];
    ci.origin += li.x;
    ci.xAdvance += li.x;
    ci.baseline = li.baseline;
    if (!ci.isVisible) {
      PlaceCell(ci, li);
      continue;
    }
    PlaceGlyph(ci, sc, cx.font.Glyph(sc.character, sc.size * cx.unit, sc.bold), li);
    AddQuad(ci, out.meshInfo[static_cast<std::size_t>(ci.materialIndex)], bounds);
  }
  out.bounds = bounds.Result();
}

}  // namespace

bool IsWhitespace(char32_t c) {
  switch (c) {
    case ' ': case '\t': case '\n': case '\r': case '\v': case '\f':
    case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200B;
  }
}

void LayoutText(std::string_view text, const TextLayoutSettings& s, TextInfo& out, std::vector<StyledChar>& chars) {
  std::shared_ptr<Font> fallback;
  const Font& font = FontOf(s, fallback);
  const LayoutContext cx{s, font, s.unitsPerFontSize, font.HasBoldFace() ? 2 : 1};
  TextStyle base;
  base.color = s.color;
  base.size = s.fontSize;
  ParseRichText(text, base, s.richText, chars);
  ResetOutput(out, cx.materials, chars.size());
  PlaceOnLines(cx, chars, out);
  StackLines(out.lineInfo);
  AlignLines(s, out.lineInfo);
  BuildQuads(cx, chars, out);
}

}  // namespace platform
