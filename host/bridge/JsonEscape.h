#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Mirelo::FlutterUtilities {

// The 34 characters a JSON string must not hold as they are: U+0000..U+001F, '"' and '\'.
bool NeedsJsonEscape(char c);

// Appends text as the inside of a JSON string. Runs between the characters above are copied
// as they are; those become \b \t \n \f \r \" \\, or \u00xx (lower-case hex) for the other
// control characters. Everything from U+0020 up, U+007F and non-ASCII bytes included, passes
// unchanged. An empty text appends nothing.
void AppendJsonEscaped(std::string& out, std::string_view text);
void AppendJsonEscapedChar(std::string& out, char c);

// A quoted, escaped JSON string, or null for a missing text.
void AppendJsonStringOrNull(std::string& out, const std::optional<std::string>& text);
void AppendJsonString(std::string& out, std::string_view text);

}  // namespace Mirelo::FlutterUtilities
