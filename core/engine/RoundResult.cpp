/*
 * Turns round results into log text, with EnumName's empty view telling ToText to print digits.
 */
#include "core/engine/RoundResult.h"

namespace Quorvel::Engine {

std::string_view EnumName(RoundResult value) {
  switch (value) {
    case RoundResult::InProgress:
      return "InProgress";
    case RoundResult::Correct:
      return "Correct";
    case RoundResult::Incorrect:
      return "Incorrect";
  }
  // Reached by a cast from an unnamed number: 7 gives "7" in ToText.
  return {};
}

std::string ToText(RoundResult value) {
  auto name = EnumName(value);
  return name.empty() ? std::to_string(static_cast<std::int32_t>(value)) : std::string(name);
}

}  // namespace Quorvel::Engine
