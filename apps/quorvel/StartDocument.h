#pragma once

#include <string>
#include <string_view>

namespace quorvel_app {

// Reads a start document whole, refusing one past the document size bound before reading it,
// and checks that it holds a level: a document the game cannot read would only leave the run
// waiting for a level that never starts. False with the reason.
bool ReadStartDocument(const std::string& path, std::string& text, std::string& reason);
// The same check on a text in hand.
bool CheckStartDocument(std::string_view name, const std::string& text, std::string& reason);

// The sample level built into the player (examples/counting_pk_factory.json).
std::string_view SampleLevelText();

}  // namespace quorvel_app
