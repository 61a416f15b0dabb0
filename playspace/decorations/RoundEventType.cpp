/*
 * Builds the readable text of an event mask by walking a fixed table in ascending bit order, so
 * the order of names never depends on how the mask was combined.
 */
#include "playspace/decorations/RoundEventType.h"

#include <utility>

namespace Quorvel::Engine {

std::string ToText(RoundEventType flags) {
  static const std::pair<RoundEventType, const char*> kNames[] = {
      {RoundEventType::RoundInit, "RoundInit"},         {RoundEventType::RoundStart, "RoundStart"},
      {RoundEventType::CorrectAnswer, "CorrectAnswer"}, {RoundEventType::IncorrectAnswer, "IncorrectAnswer"},
      {RoundEventType::RoundComplete, "RoundComplete"}, {RoundEventType::AllRoundsComplete, "AllRoundsComplete"}};
  if (flags == RoundEventType::None) return "None";
  std::string out;
  int named = 0;
  for (const auto& [flag, name] : kNames) {
    if (!HasFlag(flags, flag)) continue;
    if (!out.empty()) out += ", ";
    out += name;
    named |= static_cast<int>(flag);
  }
  // A single unnamed bit turns the whole text into the number: 3 gives "RoundInit, RoundStart",
  // but 65 gives "65" rather than a partial list.
  if ((static_cast<int>(flags) & ~named) != 0) return std::to_string(static_cast<int>(flags));
  return out;
}

}  // namespace Quorvel::Engine
