#pragma once

#include <memory>
#include <string>

#include "core/config/WorldThemeAsset.h"
#include "platform/scene/ComponentRegistry.h"

// Per-theme records in scene files: {"themeAsset": "<theme name>", "<value key>": value}. The
// theme is named by its asset name, its identity; an unknown key fails the file.
namespace ThemeRecordField {

inline bool ReadTheme(const nlohmann::json& v, std::shared_ptr<const Quorvel::Engine::Themes::WorldThemeAsset>& out,
                      std::string& error) {
  if (v.is_null()) return out.reset(), true;
  if (!v.is_string() || v.get_ref<const std::string&>().empty()) return error = "expected a theme name", false;
  out = std::make_shared<const Quorvel::Engine::Themes::WorldThemeAsset>(v.get<std::string>());
  return true;
}

template <class Record, class Value>
bool Read(const nlohmann::json& v, Record& out, const char* valueKey, Value Record::*value, platform::FieldReader& r,
          std::string& error) {
  if (!v.is_object()) return error = "expected an object", false;
  for (auto it = v.begin(); it != v.end(); ++it) {
    if (it.key() == "themeAsset") {
      if (!ReadTheme(it.value(), out.themeAsset, error)) return error = "themeAsset: " + error, false;
    } else if (it.key() == valueKey) {
      if (!platform::FieldCodec<Value>::Read(it.value(), out.*value, r, error))
        return error = it.key() + ": " + error, false;
    } else {
      return error = "unknown field '" + it.key() + "'", false;
    }
  }
  return true;
}

}  // namespace ThemeRecordField
