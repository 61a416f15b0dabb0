/*
 * Builds JSON string text by appending to the caller's buffer, which is never cleared here. The
 * string functions add quotes or null around AppendJsonEscaped, which copies plain runs whole and
 * escapes single characters between them.
 */
#include "host/bridge/JsonEscape.h"

namespace Mirelo::FlutterUtilities {

bool NeedsJsonEscape(char c) {
  // Where char is signed, a UTF-8 byte such as 0xC3 is negative and would pass for a control
  // character without this cast.
  const auto u = static_cast<unsigned char>(c);
  return u < 0x20 || c == '"' || c == '\\';
}

void AppendJsonEscapedChar(std::string& out, char c) {
  switch (c) {
    case '\b': out += "\\b"; return;
    case '\t': out += "\\t"; return;
    case '\n': out += "\\n"; return;
    case '\f': out += "\\f"; return;
    case '\r': out += "\\r"; return;
    case '"': out += "\\\""; return;
    case '\\': out += "\\\\"; return;
    default: break;
  }
  const auto u = static_cast<unsigned char>(c);
  if (u >= 0x20) {
    out += c;
    return;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  out += "\\u00";
  // Only values below 0x20 get here, so two digits are enough: 0x1f gives 1 and f.
  out += kHex[u >> 4];
  out += kHex[u & 0xF];
}

void AppendJsonEscaped(std::string& out, std::string_view text) {
  std::size_t runStart = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!NeedsJsonEscape(text[i])) continue;
    // For ab"c this appends ab, then the escaped quote; the run restarts at 3 and the final append
    // adds c.
    out.append(text.substr(runStart, i - runStart));
    AppendJsonEscapedChar(out, text[i]);
    runStart = i + 1;
  }
  out.append(text.substr(runStart));
}

void AppendJsonString(std::string& out, std::string_view text) {
  out += '"';
  AppendJsonEscaped(out, text);
  out += '"';
}

void AppendJsonStringOrNull(std::string& out, const std::optional<std::string>& text) {
  if (!text) {
    out += "null";
    return;
  }
  AppendJsonString(out, std::string_view(*text));
}

}  // namespace Mirelo::FlutterUtilities
