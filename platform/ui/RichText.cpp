/*
 * Turns UTF-8 text with inline style tags into a flat run of characters, each carrying its final
 * colour, size, boldness and rotation. One walker serves both the styled list and the stripped
 * text: at a '<' it tries to apply a tag to the stacks of open styles, otherwise it decodes one
 * code point and hands it to a callback with the innermost styles. The stacks live for a single
 * walk, so nothing carries over between calls. Each decode moves at least one byte on, so damaged
 * input still comes to an end.
 */
#include "platform/ui/RichText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

namespace platform {

namespace {

constexpr std::size_t kMaxTagLength = 64;  // longer runs between '<' and '>' are text
constexpr float kMaxTagSize = 10000;

// Decodes one code point at i and moves i past it.
char32_t NextCodePoint(std::string_view s, std::size_t& i) {
  // The caller guarantees i < s.size().
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  int extra = 0;
  char32_t cp = 0;
  if ((b0 & 0xE0) == 0xC0) {
    extra = 1;
    cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2;
    cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3;
    cp = b0 & 0x07;
  } else {
    ++i;
    return 0xFFFD;
  }
  // A sequence cut off by the end of the text gives up only its first byte; the rest is read
  // again. E2 82 at the end therefore yields two U+FFFD.
  if (s.size() - i <= static_cast<std::size_t>(extra)) {
    ++i;
    return 0xFFFD;
  }
  for (int k = 1; k <= extra; ++k) {
    const auto b = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
    // Only the lead byte is consumed here, so an ASCII character behind it, such as '<', is still
    // seen.
    if ((b & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  i += static_cast<std::size_t>(extra) + 1;
  // Overlong forms, surrogates and values past Unicode are not characters.
  static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
  // The whole sequence is already consumed, so it yields one U+FFFD: C0 80 decodes to 0, below the
  // two-byte minimum 0x80.
  if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0xFFFD;
  return cp;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

std::string_view Unquote(std::string_view v) {
  // The length test keeps a lone quote from counting as both ends.
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    return v.substr(1, v.size() - 2);
  return v;
}

std::optional<float> ParseFloat(std::string_view v) {
  if (v.empty()) return std::nullopt;
  float f = 0;
  auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), f);
  // The number must fill the whole view, so "12px" fails; from_chars also accepts "inf" and "nan",
  // which the finite test rejects.
  if (ec != std::errc() || end != v.data() + v.size() || !std::isfinite(f)) return std::nullopt;
  return f;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = Lower(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::optional<Color> ParseHexColor(std::string_view v) {
  if (v.size() < 2 || v[0] != '#') return std::nullopt;
  v.remove_prefix(1);
  if (v.size() != 3 && v.size() != 4 && v.size() != 6 && v.size() != 8) return std::nullopt;
  int d[8] = {};
  for (std::size_t i = 0; i < v.size(); ++i)
    if ((d[i] = HexDigit(v[i])) < 0) return std::nullopt;
  // Alpha stays 1 when the value has no alpha digits.
  float ch[4] = {1, 1, 1, 1};
  if (v.size() == 3 || v.size() == 4) {
    // Times 17 doubles the digit: 8 becomes 136, which is 0x88.
    for (std::size_t i = 0; i < v.size(); ++i) ch[i] = static_cast<float>(d[i] * 17) / 255.0f;
  } else {
    for (std::size_t i = 0; i < v.size() / 2; ++i) ch[i] = static_cast<float>(d[2 * i] * 16 + d[2 * i + 1]) / 255.0f;
  }
  return Color{ch[0], ch[1], ch[2], ch[3]};
}

// The open tags, innermost last.
struct TagState {
  // An empty stack means the base style applies. Bold carries no value, so a count of open tags is
  // enough.
  std::vector<Color> colors;
  std::vector<float> sizes;
  std::vector<float> rotations;
  int bold = 0;
};

// Applies the tag body between '<' and '>'; false when it is no tag we know, or malformed.
bool ApplyTag(std::string_view body, const TextStyle& base, TagState& st) {
  // The state changes only on success, because the caller prints a refused tag as text.
  if (body.empty()) return false;
  if (body[0] == '/') {
    std::string_view name = body.substr(1);
    if (EqualsNoCase(name, "color")) {
      if (!st.colors.empty()) st.colors.pop_back();
    } else if (EqualsNoCase(name, "size")) {
      if (!st.sizes.empty()) st.sizes.pop_back();
    } else if (EqualsNoCase(name, "rotate")) {
      if (!st.rotations.empty()) st.rotations.pop_back();
    } else if (EqualsNoCase(name, "b")) {
      if (st.bold > 0) --st.bold;
    } else {
      return false;
    }
    return true;
  }
  if (EqualsNoCase(body, "b")) {
    ++st.bold;
    return true;
  }
  const auto eq = body.find('=');
  if (eq == std::string_view::npos) return false;
  const std::string_view name = body.substr(0, eq);
  const std::string_view value = Unquote(body.substr(eq + 1));
  if (EqualsNoCase(name, "color")) {
    auto c = ParseHexColor(value);
    if (!c) return false;
    st.colors.push_back(*c);
    return true;
  }
  if (EqualsNoCase(name, "size")) {
    // Relative sizes build on the innermost open size: with base 36, 50% gives 18, and +4 nested
    // inside it gives 22.
    const float current = st.sizes.empty() ? base.size : st.sizes.back();
    float size = 0;
    if (!value.empty() && value.back() == '%') {
      auto pct = ParseFloat(value.substr(0, value.size() - 1));
      if (!pct || *pct < 0) return false;
      size = current * *pct / 100.0f;
    } else if (!value.empty() && (value[0] == '+' || value[0] == '-')) {
      // The sign is cut off first because from_chars does not accept a leading '+'.
      auto delta = ParseFloat(value.substr(1));
      if (!delta) return false;
      size = value[0] == '+' ? current + *delta : current - *delta;
    } else {
      auto abs = ParseFloat(value);
      if (!abs) return false;
      size = *abs;
    }
    // Written as a negation so that NaN fails too. Zero is allowed; -40 on a size of 36 is
    // refused.
    if (!(size >= 0) || size > kMaxTagSize) return false;
    st.sizes.push_back(size);
    return true;
  }
  if (EqualsNoCase(name, "rotate")) {
    auto a = ParseFloat(value);
    if (!a) return false;
    // An inner rotation replaces the outer one instead of adding to it.
    st.rotations.push_back(*a);
    return true;
  }
  return false;
}

// Walks the text, calling emit for each plain character with its look.
template <class F>
void Walk(std::string_view text, const TextStyle& base, bool richText, F&& emit) {
  TagState st;
  std::size_t i = 0;
  while (i < text.size()) {
    if (richText && text[i] == '<') {
      // The '>' may sit at i + 65 at the latest, which leaves a body of at most 64 bytes. The
      // bound also keeps a text full of '<' from being scanned to its end each time.
      const std::size_t limit = std::min(text.size(), i + 1 + kMaxTagLength + 1);
      std::size_t close = std::string_view::npos;
      for (std::size_t j = i + 1; j < limit; ++j) {
        if (text[j] == '>') {
          close = j;
          break;
        }
        // A second '<' ends the search, so in "a < b <b>" the first stays text and the second gets
        // its own try.
        if (text[j] == '<') break;
      }
      if (close != std::string_view::npos && ApplyTag(text.substr(i + 1, close - i - 1), base, st)) {
        i = close + 1;
        continue;
      }
    }
    // A refused '<' is emitted alone, and what follows it is scanned afresh.
    const char32_t c = NextCodePoint(text, i);
    StyledChar sc;
    sc.character = c;
    sc.size = st.sizes.empty() ? base.size : st.sizes.back();
    sc.bold = base.bold || st.bold > 0;
    sc.rotation = st.rotations.empty() ? base.rotation : st.rotations.back();
    if (st.colors.empty()) {
      sc.color = base.color;
    } else {
      const Color& t = st.colors.back();
      // Multiplying the alphas lets a fade of the whole text reach tagged parts: 0.5 on 0.5 gives
      // 0.25.
      sc.color = Color{t.r, t.g, t.b, t.a * base.color.a};
    }
    if (!emit(sc)) return;
  }
}

}  // namespace

void ParseRichText(std::string_view text, const TextStyle& base, bool richText, std::vector<StyledChar>& out,
                   std::size_t maxChars) {
  out.clear();
  Walk(text, base, richText, [&](const StyledChar& c) {
    // Tested before the push, so a limit of 0 gives an empty list; returning false stops the walk.
    if (out.size() >= maxChars) return false;
    out.push_back(c);
    return true;
  });
}

std::string StripRichText(std::string_view text) {
  std::string plain;
  // Only a starting guess: an invalid byte turns into the three bytes of U+FFFD, so the result can
  // outgrow the input.
  plain.reserve(text.size());
  Walk(text, TextStyle{}, true, [&](const StyledChar& c) {
    AppendUtf8(plain, c.character);
    return true;
  });
  return plain;
}

std::u32string DecodeUtf8(std::string_view text) {
  std::u32string out;
  // Each code point uses at least one byte, so this is always enough.
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) out.push_back(NextCodePoint(text, i));
  return out;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    // U+20AC, for example, becomes E2 82 AC.
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace platform
