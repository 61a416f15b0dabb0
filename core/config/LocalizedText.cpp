/*
 * Keeps the current level's texts in one static table: InitializeFromCid replaces its contents,
 * and Get reads it with a default given by the caller.
 */
#include "core/config/LocalizedText.h"

#include <unordered_map>

namespace Quorvel {

namespace {
// Together with std::equal_to<>, lets find() take a string_view without building a std::string.
struct TransparentHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>()(s); }
};
std::unordered_map<std::string, std::string, TransparentHash, std::equal_to<>>& Table() {
  static std::unordered_map<std::string, std::string, TransparentHash, std::equal_to<>> table;
  return table;
}
}  // namespace

void LocalizedText::InitializeFromCid(std::span<const std::optional<CidTextEntry>> entries) {
  auto& table = Table();
  // Cleared first, so no text of an earlier level survives.
  table.clear();
  for (const auto& entry : entries) {
    if (!entry || entry->key.empty()) continue;
    // When a key is repeated, its last value wins.
    table.insert_or_assign(entry->key, entry->value);
  }
}

std::string LocalizedText::Get(std::string_view key, std::string_view defaultValue) {
  if (key.empty()) return std::string(defaultValue);
  const auto& table = Table();
  auto it = table.find(key);
  // A key stored with an empty value also yields the default.
  if (it == table.end() || it->second.empty()) return std::string(defaultValue);
  return it->second;
}

std::size_t LocalizedText::Count() { return Table().size(); }

}  // namespace Quorvel
