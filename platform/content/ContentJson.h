#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace platform {

// Limits for JSON read from content files (catalogs, bundle indexes, scenes, data assets).
struct JsonLimits {
  std::size_t maxBytes = 64u << 20;
  int maxDepth = 64;
};

// Parses without throwing. False with a message (byte position included) for malformed text,
// nesting deeper than the limit or a text larger than it.
bool ParseContentJson(std::string_view text, nlohmann::json& out, std::string& error, JsonLimits limits = {});

// 64-bit FNV-1a of the bytes, as 16 lower-case hex digits: the bundle check sum.
std::string ContentHash(std::span<const std::uint8_t> bytes);

inline std::string_view AsText(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace platform
