#pragma once

#include <span>
#include <string>
#include <string_view>

namespace Quorvel::Engine::UI {

// The answers as one text: "" for none, "7", "3 and 4", "1 and 2 and 3".
std::string AnswersText(std::span<const int> answers);

// Fills a level text's "{0}" with the answers text. Level texts come from outside, so they never
// go through a general formatter: "{0}" is replaced literally and "{{" / "}}" read as braces. A
// text that cannot be filled that way (a stray brace, "{1}", "{0:F1}") gives "The answer is "
// followed by the answers text.
std::string FillAnswerText(std::string_view text, std::string_view answersText);

}  // namespace Quorvel::Engine::UI
