/*
 * Finds enumerator names by scanning each enum's JsonEnumNames table, so logged names and the
 * table's spellings can't drift apart.
 */
#include "core/config/LevelEnums.h"

namespace Quorvel::Config {

namespace {
template <class E>
std::string_view NameOf(E value) {
  for (const auto& [name, v] : platform::JsonEnumNames<E>::entries)
    if (v == value) return name;
  // No entry matched, as for objective 0; ToText tests for this empty view.
  return {};
}
}  // namespace

std::string_view EnumName(LearningObjectiveType value) { return NameOf(value); }
std::string_view EnumName(PlayerDifficultyLevel value) { return NameOf(value); }
std::string_view EnumName(DropZoneLayoutType value) { return NameOf(value); }
std::string_view EnumName(ObjectSpawnType value) { return NameOf(value); }
std::string_view EnumName(BasicOperationMode value) { return NameOf(value); }
std::string_view EnumName(PlayerInputType value) { return NameOf(value); }

}  // namespace Quorvel::Config
