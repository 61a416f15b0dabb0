#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include "core/config/ConfigTypes.h"
#include "platform/base/TextForms.h"

namespace Quorvel::Engine::Themes {

// The theme object templates the loading flow preloads, by theme key ("tubes", "market",
// "factory", any case). Entries are checked handles: a template whose content was released
// reads as missing. Main thread only.
class ThemePrefabStore {
 public:
  using Map = std::unordered_map<std::string, Config::ObjectTemplate, platform::CaseInsensitiveHash,
                                 platform::CaseInsensitiveEqual>;

  static const Map& Prefabs() { return prefabs_; }
  // Ignores an empty key or a missing template; else sets or replaces the entry.
  static void Register(std::string_view key, const Config::ObjectTemplate& prefab);
  // False and null for an empty key, an unknown key or a released template.
  static bool TryGet(std::string_view key, Config::ObjectTemplate& prefab);
  static void Clear() { prefabs_.clear(); }

 private:
  static inline Map prefabs_;
};

}  // namespace Quorvel::Engine::Themes
