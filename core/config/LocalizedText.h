#pragma once

#include <span>
#include <string>
#include <string_view>
#include <optional>

#include "core/config/CidTextEntry.h"

namespace Quorvel {

// The text table of the current level: exact, case-sensitive keys. Replaced by every level
// read and otherwise kept for the life of the process. Main thread only.
class LocalizedText {
 public:
  // Replaces the table. Missing entries and entries with an empty key are skipped; a missing
  // value is stored as the empty text; a later entry of the same key replaces the earlier one.
  static void InitializeFromCid(std::span<const std::optional<CidTextEntry>> entries);
  // The table's text, or defaultValue when the key is empty, unknown or maps to "".
  static std::string Get(std::string_view key, std::string_view defaultValue);
  static std::size_t Count();
};

}  // namespace Quorvel
