/*
 * Joins answer numbers into one phrase and puts that phrase into a level text. The text is scanned
 * first, and one that fails the scan is dropped for a fixed sentence.
 */
#include "presentation/ui/AnswerTexts.h"

#include "platform/base/TextForms.h"

namespace Quorvel::Engine::UI {

namespace {

// Only "{0}", "{{" and "}}" may stand between braces.
bool FillableWithOneValue(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '{') {
      if (i + 1 < text.size() && text[i + 1] == '{') {
        ++i;
      } else if (text.substr(i, 3) == "{0}") {
        // Lands on the closing brace, which the loop's increment then passes, so it is not read as
        // a stray one.
        i += 2;
      } else {
        return false;
      }
    } else if (c == '}') {
      if (i + 1 < text.size() && text[i + 1] == '}')
        ++i;
      else
        return false;
    }
  }
  // A text without a placeholder, such as "Well done", passes too.
  return true;
}

}  // namespace

std::string AnswersText(std::span<const int> answers) {
  std::string out;
  for (std::size_t i = 0; i < answers.size(); ++i) {
    if (i > 0) out += " and ";
    out += std::to_string(answers[i]);
  }
  return out;
}

std::string FillAnswerText(std::string_view text, std::string_view answersText) {
  if (!FillableWithOneValue(text)) return "The answer is " + std::string(answersText);
  return platform::FormatOutsideText(text, {answersText});
}

}  // namespace Quorvel::Engine::UI
