#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Quorvel::Engine {

// The outcome of a round, set by its game mode.
enum class RoundResult : std::int32_t { InProgress = 0, Correct = 1, Incorrect = 2 };

// "InProgress", "Correct", "Incorrect", or "" for a value without a name.
std::string_view EnumName(RoundResult value);
// Log form: the name, or the number for a value without a name.
std::string ToText(RoundResult value);

}  // namespace Quorvel::Engine
