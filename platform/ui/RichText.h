#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Math.h"

namespace platform {

// The look a character starts with before any tag applies.
struct TextStyle {
  Color color = Color::kWhite;
  float size = 36;  // font size units
  bool bold = false;
  float rotation = 0;  // degrees, counter-clockwise with x right and y up
};

// Characters one text lays out at most; the rest of a longer text is dropped.
inline constexpr std::size_t kMaxTextCharacters = 16384;

// One character of the text after the tags are taken out, with the look the tags gave it.
struct StyledChar {
  char32_t character = 0;
  Color color = Color::kWhite;
  float size = 36;
  bool bold = false;
  float rotation = 0;
};

// Rich-text tags, names in any case, values optionally quoted:
//   <color=#RGB|#RGBA|#RRGGBB|#RRGGBBAA> ... </color>   colour; its alpha scales the base alpha
//   <size=N> <size=N%> <size=+N> <size=-N> ... </size>  absolute, relative or offset font size
//   <b> ... </b>                                          bold
//   <rotate=a> ... </rotate>                              turns each glyph inside by a degrees
// Tags nest; a closing tag ends the innermost open one of its kind and is dropped when none is
// open. An unknown or malformed tag is ordinary text, its '<' included. Tags are not characters:
// the n-th entry of the result is the n-th character of the plain text. UTF-8 input; invalid
// bytes read as U+FFFD. At most maxChars characters are produced (the rest is dropped).
void ParseRichText(std::string_view text, const TextStyle& base, bool richText, std::vector<StyledChar>& out,
                   std::size_t maxChars = kMaxTextCharacters);
// The plain text (UTF-8) that remains once the tags are taken out.
std::string StripRichText(std::string_view text);

// Code points of a UTF-8 text; invalid or truncated sequences read as U+FFFD.
std::u32string DecodeUtf8(std::string_view text);
void AppendUtf8(std::string& out, char32_t c);

}  // namespace platform
