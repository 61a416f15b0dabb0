#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Math.h"

namespace platform {

// Culture-invariant text forms of log lines. Every number uses "." as its decimal separator.
// Fixed-decimal forms round the exact binary value, half away from zero on an exact tie
// (0.125 with two decimals gives "0.13"), and a value that prints as zero loses its sign
// (-0.001 with two decimals gives "0.00"). NaN and infinities print "NaN", "Infinity", "-Infinity".

std::string ToText(bool value);       // "True" / "False"
std::string ToText(Vec2 v);           // "(x.xx, y.yy)"
std::string ToText(Vec3 v);           // "(x.xx, y.yy, z.zz)"
std::string ToText(Quat q);           // "(x, y, z, w)" with five decimals
std::string ToText(const Color& c);   // "RGBA(0.835, 0.835, 0.835, 1.000)"

// Shortest text that reads back to the same value: 2 -> "2", 0.1f -> "0.1", -0 -> "0". Fixed
// notation for magnitudes from 1e-4 up to 1e16 (float and double alike), "1e+16" form beyond.
std::string FormatShortest(double value);
std::string FormatShortest(float value);
// "F1", "F2", "F3": exactly `decimals` digits after the point (0..15), no grouping.
std::string FormatFixed(double value, int decimals);
// "{0:P0}": value × 100, no decimals, groups of three with ",", then " %": 0.5 -> "50 %".
std::string FormatPercent0(double value);
// "{0:00}": at least two digits after the sign: 3 -> "03", -3 -> "-03", 123 -> "123".
std::string FormatTwoDigits(int value);

// Every literal occurrence of token replaced by value; an empty token leaves the text as it is.
std::string ReplaceLiteral(std::string_view text, std::string_view token, std::string_view value);
// Fills "{0}", "{1}", ... from args; "{{" and "}}" read as single braces. Anything else (an index
// past the arguments, "{x}", "{0:F1}", a stray brace) is left as it stands. Never throws.
std::string FormatOutsideText(std::string_view text, std::initializer_list<std::string_view> args);
std::string FormatOutsideText(std::string_view text, std::span<const std::string> args);

// ---- text helpers: ASCII, culture-invariant ----
struct CaseInsensitiveHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const noexcept;
};
struct CaseInsensitiveEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const noexcept;
};
struct CaseInsensitiveLess {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const noexcept;
};

std::string ToLowerInvariant(std::string_view text);
bool EqualsIgnoreCase(std::string_view a, std::string_view b);
bool StartsWith(std::string_view text, std::string_view prefix, bool ignoreCase = false);
bool EndsWith(std::string_view text, std::string_view suffix, bool ignoreCase = false);
// Keeps empty pieces: Split("a,,b", ',') -> {"a", "", "b"}; Split("", ',') -> {""}.
std::vector<std::string> Split(std::string_view text, char separator);
// Strips ASCII white space (space, \t, \n, \v, \f, \r) from both ends.
std::string_view Trim(std::string_view text);
std::string_view TrimEnd(std::string_view text, char c);
std::string Join(std::span<const std::string> parts, std::string_view separator);
std::string Join(std::initializer_list<std::string_view> parts, std::string_view separator);
// Optional '+' or '-', then decimal digits, nothing else (no white space); none on overflow.
std::optional<int> TryParseInt(std::string_view text);
// Last path component ('/' or '\' separated) without its last extension: "a/b/Main.lumo" -> "Main".
std::string FileNameWithoutExtension(std::string_view path);
// Display-name order: case-insensitive ordinal, then ordinal as the tie-break. <0, 0 or >0.
int CompareDisplayNames(std::string_view a, std::string_view b);

}  // namespace platform
