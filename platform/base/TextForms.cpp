/*
 * Turns values into log text and offers ASCII string helpers; it keeps no state. The fixed-decimal
 * and percent forms, and through them the vector, quaternion and colour forms, meet in
 * RoundedDecimal, which rounds on a digit string; the shortest forms go through fmt instead. Both
 * FormatOutsideText overloads hand their arguments to Fill as views. The case-insensitive hash,
 * equality, order and prefix tests share LowerAscii, so they agree on which letters match, and
 * bytes outside A-Z pass unchanged.
 */
#include "platform/base/TextForms.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

namespace platform {
namespace {

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsSpaceAscii(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string_view NonFinite(double value) {
  if (std::isnan(value)) return "NaN";
  return value > 0 ? "Infinity" : "-Infinity";
}

// Rounds |value| × 10^shift to `decimals` places from its exact decimal expansion, half away from
// zero, so a tie is decided on the true binary value and not on a prior rounding.
std::string RoundedDecimal(double value, int decimals, int shift, bool group) {
  const bool negative = std::signbit(value);
  // Enough digits beyond the cut that the printed expansion is exact where the tie is decided.
  std::string s = fmt::format("{:.{}f}", std::fabs(value), decimals + shift + 40);
  // From here on only digits are handled: 0.125 at two decimals becomes "0125" and zeros once the
  // point is taken out, keep is 3 and digits[3] is '5', so "012" turns into "013" and the result
  // is "0.13".
  const std::size_t point = s.find('.');
  std::string digits = s.substr(0, point) + s.substr(point + 1);
  // The shift moves the point within the digits, so the factor 10^shift adds no binary rounding
  // error: 0.5 with shift 2 gives "050" and then "50".
  std::size_t intLen = point + static_cast<std::size_t>(shift);
  const std::size_t keep = intLen + static_cast<std::size_t>(decimals);

  const bool roundUp = keep < digits.size() && digits[keep] >= '5';
  digits.resize(keep);
  if (roundUp) {
    std::size_t i = digits.size();
    while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
    if (i == 0) {
      // All nines: 99.5 at no decimals leaves "00" after the carry, and the new leading 1 needs
      // one more integer digit to give "100".
      digits.insert(digits.begin(), '1');
      ++intLen;
    } else {
      ++digits[i - 1];
    }
  }

  std::string intPart = digits.substr(0, intLen);
  const std::string fracPart = digits.substr(intLen);
  const std::size_t firstNonZero = intPart.find_first_not_of('0');
  intPart = firstNonZero == std::string::npos ? "0" : intPart.substr(firstNonZero);
  if (group) {
    // Works from the right, so positions still to come are not moved: 1234567 becomes 1234,567 and
    // then 1,234,567.
    for (std::size_t i = intPart.size(); i > 3; i -= 3) intPart.insert(i - 3, 1, ',');
  }

  // Looks at integer and fraction digits after rounding, so -0.05 at two decimals keeps its sign
  // though its integer part is 0.
  const bool zero = digits.find_first_not_of('0') == std::string::npos;
  std::string out;
  if (negative && !zero) out += '-';
  out += intPart;
  if (decimals > 0) {
    out += '.';
    out += fracPart;
  }
  return out;
}

// A template so that a float is printed as a float; widened to double, 0.1f would print
// 0.10000000149011612.
template <class T>
std::string Shortest(T value) {
  if (!std::isfinite(value)) return std::string(NonFinite(static_cast<double>(value)));
  if (value == 0) return "0";  // negative zero too, as in the fixed forms
  return fmt::format("{}", value);
}

// One pass from left to right; inserted arguments are not scanned again, so braces inside them
// come out as they are. "{{0}}" gives "{0}".
std::string Fill(std::string_view text, std::span<const std::string_view> args) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '{') {
      if (i + 1 < text.size() && text[i + 1] == '{') {
        out += '{';
        i += 2;
        continue;
      }
      // "{digits}" with an index we hold; anything else stays as written.
      std::size_t j = i + 1;
      std::size_t index = 0;
      // At most nine digits are read, so index stays below 10^9 and cannot overflow.
      while (j < text.size() && j - i <= 9 && text[j] >= '0' && text[j] <= '9') {
        index = index * 10 + static_cast<std::size_t>(text[j] - '0');
        ++j;
      }
      if (j > i + 1 && j < text.size() && text[j] == '}' && index < args.size()) {
        out += args[index];
        i = j + 1;
        continue;
      }
      out += '{';
      ++i;
    } else if (c == '}') {
      out += '}';
      i += (i + 1 < text.size() && text[i + 1] == '}') ? 2 : 1;
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

}  // namespace

std::string ToText(bool value) { return value ? "True" : "False"; }

// fmt::format rather than operator+ chains: GCC 12 misreports those with -Wrestrict.
std::string ToText(Vec2 v) { return fmt::format("({}, {})", FormatFixed(v.x, 2), FormatFixed(v.y, 2)); }

std::string ToText(Vec3 v) {
  return fmt::format("({}, {}, {})", FormatFixed(v.x, 2), FormatFixed(v.y, 2), FormatFixed(v.z, 2));
}

std::string ToText(Quat q) {
  return fmt::format("({}, {}, {}, {})", FormatFixed(q.x, 5), FormatFixed(q.y, 5), FormatFixed(q.z, 5),
                     FormatFixed(q.w, 5));
}

std::string ToText(const Color& c) {
  return fmt::format("RGBA({}, {}, {}, {})", FormatFixed(c.r, 3), FormatFixed(c.g, 3), FormatFixed(c.b, 3),
                     FormatFixed(c.a, 3));
}

std::string FormatShortest(double value) { return Shortest(value); }
std::string FormatShortest(float value) { return Shortest(value); }

std::string FormatFixed(double value, int decimals) {
  if (!std::isfinite(value)) return std::string(NonFinite(value));
  return RoundedDecimal(value, std::clamp(decimals, 0, 15), 0, false);
}

std::string FormatPercent0(double value) {
  if (!std::isfinite(value)) return std::string(NonFinite(value)) + " %";
  return RoundedDecimal(value, 0, 2, true) + " %";
}

std::string FormatTwoDigits(int value) {
  const long long v = value;
  // Widened first so that INT_MIN can be negated. The sign is printed apart because the width in
  // {:02} counts it: -3 would give "-3".
  const unsigned long long magnitude = v < 0 ? static_cast<unsigned long long>(-v) : static_cast<unsigned long long>(v);
  return fmt::format("{}{:02}", v < 0 ? "-" : "", magnitude);
}

std::string ReplaceLiteral(std::string_view text, std::string_view token, std::string_view value) {
  // find() matches an empty token at the current position without moving on, so the loop below
  // would not end.
  if (token.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  std::size_t from = 0;
  for (std::size_t at = text.find(token); at != std::string_view::npos; at = text.find(token, from)) {
    out.append(text.substr(from, at - from));
    out.append(value);
    // The search resumes after the token in the source text, so value itself is not searched:
    // "aaa" with "aa" replaced by "b" gives "ba".
    from = at + token.size();
  }
  out.append(text.substr(from));
  return out;
}

std::string FormatOutsideText(std::string_view text, std::initializer_list<std::string_view> args) {
  return Fill(text, std::span<const std::string_view>(args.begin(), args.size()));
}

std::string FormatOutsideText(std::string_view text, std::span<const std::string> args) {
  const std::vector<std::string_view> views(args.begin(), args.end());
  return Fill(text, views);
}

std::size_t CaseInsensitiveHash::operator()(std::string_view s) const noexcept {
  // FNV-1a over the lower-cased bytes.
  std::size_t h = 14695981039346656037ull;
  for (char c : s) {
    // Must fold letters as CaseInsensitiveEqual does, or equal keys would hash apart. The unsigned
    // cast stops bytes from 0x80 up from being sign-extended.
    h ^= static_cast<unsigned char>(LowerAscii(c));
    h *= 1099511628211ull;
  }
  return h;
}

bool CaseInsensitiveEqual::operator()(std::string_view a, std::string_view b) const noexcept {
  return EqualsIgnoreCase(a, b);
}

bool CaseInsensitiveLess::operator()(std::string_view a, std::string_view b) const noexcept {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    // Compared unsigned, so bytes from 0x80 up sort after ASCII; '_' sorts before the letters
    // because they are folded to lower case.
    const auto ca = static_cast<unsigned char>(LowerAscii(a[i]));
    const auto cb = static_cast<unsigned char>(LowerAscii(b[i]));
    if (ca != cb) return ca < cb;
  }
  return a.size() < b.size();
}

std::string ToLowerInvariant(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = LowerAscii(c);
  return out;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

bool StartsWith(std::string_view text, std::string_view prefix, bool ignoreCase) {
  if (prefix.size() > text.size()) return false;
  const std::string_view head = text.substr(0, prefix.size());
  return ignoreCase ? EqualsIgnoreCase(head, prefix) : head == prefix;
}

bool EndsWith(std::string_view text, std::string_view suffix, bool ignoreCase) {
  if (suffix.size() > text.size()) return false;
  const std::string_view tail = text.substr(text.size() - suffix.size());
  return ignoreCase ? EqualsIgnoreCase(tail, suffix) : tail == suffix;
}

std::vector<std::string> Split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  for (std::size_t at = text.find(separator); at != std::string_view::npos; at = text.find(separator, from)) {
    parts.emplace_back(text.substr(from, at - from));
    from = at + 1;
  }
  // The rest is added even when empty, so there is one piece more than separators: "a," gives
  // {"a", ""}.
  parts.emplace_back(text.substr(from));
  return parts;
}

std::string_view Trim(std::string_view text) {
  std::size_t b = 0, e = text.size();
  while (b < e && IsSpaceAscii(text[b])) ++b;
  while (e > b && IsSpaceAscii(text[e - 1])) --e;
  // A view into the caller's text, not a copy; text of nothing but white space gives an empty
  // view.
  return text.substr(b, e - b);
}

std::string_view TrimEnd(std::string_view text, char c) {
  std::size_t e = text.size();
  while (e > 0 && text[e - 1] == c) --e;
  return text.substr(0, e);
}

std::string Join(std::span<const std::string> parts, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out.append(separator);
    out.append(parts[i]);
  }
  return out;
}

std::string Join(std::initializer_list<std::string_view> parts, std::string_view separator) {
  std::string out;
  // A flag and not out.empty(), so an empty first part still gets its separator: {"", "a"} with
  // "," gives ",a".
  bool first = true;
  for (std::string_view p : parts) {
    if (!first) out.append(separator);
    out.append(p);
    first = false;
  }
  return out;
}

std::optional<int> TryParseInt(std::string_view text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size()) return std::nullopt;
  // Accumulate as a negative number so INT_MIN fits.
  long long v = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 - (c - '0');
    // Checked after each digit, so a long input stops before v can overflow.
    if (v < static_cast<long long>(std::numeric_limits<int>::min())) return std::nullopt;
  }
  if (!negative) {
    v = -v;
    // The loop lets 2147483648 through for the negative case; without a minus it is refused here.
    if (v > std::numeric_limits<int>::max()) return std::nullopt;
  }
  return static_cast<int>(v);
}

std::string FileNameWithoutExtension(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\");
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  // Only the last dot counts: "x.tar.gz" gives "x.tar", and ".cfg" gives an empty name.
  if (dot != std::string_view::npos) name = name.substr(0, dot);
  return std::string(name);
}

int CompareDisplayNames(std::string_view a, std::string_view b) {
  const CaseInsensitiveLess less;
  if (less(a, b)) return -1;
  if (less(b, a)) return 1;
  // Reached when the names differ at most in letter case: "Apple" comes before "apple", and 0
  // means the same bytes.
  return a.compare(b) < 0 ? -1 : (a.compare(b) > 0 ? 1 : 0);
}

}  // namespace platform
