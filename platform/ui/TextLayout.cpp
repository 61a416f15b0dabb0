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
  const Font* font = s.font;
  if (!font) {
    fallback = Font::Default();
    font = fallback.get();
  }
  const float unit = s.unitsPerFontSize;

  TextStyle base;
  base.color = s.color;
  base.size = s.fontSize;
  ParseRichText(text, base, s.richText, chars);

  const int materials = font->HasBoldFace() ? 2 : 1;
  out.meshInfo.resize(static_cast<std::size_t>(materials));
  for (auto& m : out.meshInfo) {
    m.vertices.clear();
    m.colors.clear();
    m.uvs.clear();
  }
  out.characterCount = static_cast<int>(chars.size());
  out.characterInfo.resize(chars.size());
  out.lineInfo.clear();

  // Pass 1: pen positions along each line, and each line's vertical extent. A '\n' belongs to
  // the line it ends.
  LineInfo line;
  float gap = 0;
  auto finishLine = [&](int endExclusive) {
    line.characterCount = endExclusive - line.firstCharacter;
    if (line.characterCount == 0) {
      const LineMetrics lm = font->Line(s.fontSize * unit);
      line.ascender = lm.ascender;
      line.descender = lm.descender;
      gap = lm.lineGap;
    }
    line.lineGap = gap;
    out.lineInfo.push_back(line);
    line = LineInfo{};
    line.firstCharacter = endExclusive;
    gap = 0;
  };
  float pen = 0;
  for (std::size_t i = 0; i < chars.size(); ++i) {
    const StyledChar& sc = chars[i];
    CharacterInfo& ci = out.characterInfo[i];
    const float em = sc.size * unit;
    const LineMetrics lm = font->Line(em, sc.bold);
    ci = CharacterInfo{};
    ci.character = sc.character;
    ci.pointSize = sc.size;
    ci.color = sc.color;
    ci.lineNumber = static_cast<int>(out.lineInfo.size());
    ci.materialIndex = sc.bold && materials > 1 ? 1 : 0;
    ci.isVisible = !IsWhitespace(sc.character) && !IsControl(sc.character);
    line.ascender = std::max(line.ascender, lm.ascender);
    line.descender = std::min(line.descender, lm.descender);
    gap = std::max(gap, lm.lineGap);

    float advance = 0;
    if (sc.character == '\t') {
      advance = kTabSpaces * font->Glyph(' ', em, sc.bold).advance;
    } else if (!IsControl(sc.character)) {
      advance = font->Glyph(sc.character, em, sc.bold).advance;
    }
    ci.origin = pen;
    ci.xAdvance = pen + advance;
    // The cell's vertical extent, kept here until the line's baseline is known.
    ci.bottomLeft.y = lm.descender;
    ci.topRight.y = lm.ascender;
    pen += advance;
    if (ci.isVisible) line.width = ci.xAdvance;
    if (sc.character == '\n') {
      finishLine(static_cast<int>(i) + 1);
      pen = 0;
    }
  }
  finishLine(static_cast<int>(chars.size()));
  out.lineCount = static_cast<int>(out.lineInfo.size());

  // Baselines from the top of the block down, then the block placed in the box.
  for (std::size_t l = 0; l < out.lineInfo.size(); ++l) {
    LineInfo& li = out.lineInfo[l];
    if (l == 0) {
      li.baseline = -li.ascender;
    } else {
      const LineInfo& above = out.lineInfo[l - 1];
      li.baseline = above.baseline + above.descender - above.lineGap - li.ascender;
    }
  }
  const float blockHeight = -(out.lineInfo.back().baseline + out.lineInfo.back().descender);
  float top = 0;
  switch (s.verticalAlignment) {
    case VerticalAlignment::Top: top = s.box.Max().y; break;
    case VerticalAlignment::Middle: top = s.box.Center().y + blockHeight * 0.5f; break;
    case VerticalAlignment::Bottom: top = s.box.y + blockHeight; break;
  }
  for (auto& li : out.lineInfo) {
    li.baseline += top;
    float x0 = s.box.x;
    switch (s.alignment) {
      case TextAlignment::Left: x0 = s.box.x; break;
      case TextAlignment::Center: x0 = s.box.Center().x - li.width * 0.5f; break;
      case TextAlignment::Right: x0 = s.box.Max().x - li.width; break;
    }
    li.x = x0;
  }

  // Pass 2: the quads.
  bool anyVisible = false;
  Vec3 lo(0), hi(0);
  for (std::size_t i = 0; i < chars.size(); ++i) {
    CharacterInfo& ci = out.characterInfo[i];
    const StyledChar& sc = chars[i];
    const LineInfo& li = out.lineInfo[static_cast<std::size_t>(ci.lineNumber)];
    const float x0 = li.x;
    ci.origin += x0;
    ci.xAdvance += x0;
    ci.baseline = li.baseline;
    if (!ci.isVisible) {
      const float d = li.baseline + ci.bottomLeft.y, a = li.baseline + ci.topRight.y;
      ci.bottomLeft = Vec3(ci.origin, d, 0);
      ci.topLeft = Vec3(ci.origin, a, 0);
      ci.topRight = Vec3(ci.xAdvance, a, 0);
      ci.bottomRight = Vec3(ci.xAdvance, d, 0);
      continue;
    }
    const GlyphMetrics g = font->Glyph(sc.character, sc.size * unit, sc.bold);
    const float left = ci.origin + g.bearing.x, right = left + g.size.x;
    const float upper = li.baseline + g.bearing.y, lower = upper - g.size.y;
    ci.bottomLeft = Vec3(left, lower, 0);
    ci.topLeft = Vec3(left, upper, 0);
    ci.topRight = Vec3(right, upper, 0);
    ci.bottomRight = Vec3(right, lower, 0);
    if (sc.rotation != 0) {
      const Vec2 c((left + right) * 0.5f, (lower + upper) * 0.5f);
      const float cosA = std::cos(sc.rotation * kDegToRad), sinA = std::sin(sc.rotation * kDegToRad);
      ci.bottomLeft = Rotated(ci.bottomLeft, c, cosA, sinA);
      ci.topLeft = Rotated(ci.topLeft, c, cosA, sinA);
      ci.topRight = Rotated(ci.topRight, c, cosA, sinA);
      ci.bottomRight = Rotated(ci.bottomRight, c, cosA, sinA);
    }
    MeshInfo& mesh = out.meshInfo[static_cast<std::size_t>(ci.materialIndex)];
    ci.vertexIndex = static_cast<int>(mesh.vertices.size());
    for (const Vec3& v : {ci.bottomLeft, ci.topLeft, ci.topRight, ci.bottomRight}) {
      mesh.vertices.push_back(v);
      mesh.colors.push_back(ci.color);
      if (!anyVisible) {
        lo = hi = v;
        anyVisible = true;
      }
      lo = glm::min(lo, v);
      hi = glm::max(hi, v);
    }
    mesh.uvs.insert(mesh.uvs.end(), {Vec2(0, 0), Vec2(0, 1), Vec2(1, 1), Vec2(1, 0)});
  }
  out.bounds = anyVisible ? Bounds::FromMinMax(lo, hi) : Bounds();
}

}  // namespace platform
