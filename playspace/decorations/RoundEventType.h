#pragma once

#include <string>

namespace Quorvel::Engine {

// The round events a particle object plays on; values combine bitwise.
enum class RoundEventType : int {
  None = 0,
  RoundInit = 1,
  RoundStart = 2,
  CorrectAnswer = 4,
  IncorrectAnswer = 8,
  RoundComplete = 16,
  AllRoundsComplete = 32,
};

constexpr RoundEventType operator|(RoundEventType a, RoundEventType b) {
  return static_cast<RoundEventType>(static_cast<int>(a) | static_cast<int>(b));
}
constexpr RoundEventType operator&(RoundEventType a, RoundEventType b) {
  return static_cast<RoundEventType>(static_cast<int>(a) & static_cast<int>(b));
}
constexpr RoundEventType operator~(RoundEventType a) { return static_cast<RoundEventType>(~static_cast<int>(a)); }
constexpr bool HasFlag(RoundEventType set, RoundEventType flag) { return (set & flag) != RoundEventType::None; }

// The flags by name joined with ", " ("RoundStart, RoundComplete"); "None" for no flag, and the
// number for bits that name no event.
std::string ToText(RoundEventType flags);

}  // namespace Quorvel::Engine
