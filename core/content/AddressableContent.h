#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/config/ConfigTypes.h"
#include "core/config/WorldThemeAsset.h"
#include "platform/base/TextForms.h"

namespace Quorvel::Content {

// The published content of the running activity, looked up by name. Each record is null
// before the content registry has finished and again after the content is released. Only the
// template and theme records are here so far. Main thread only.
class AddressableContent {
 public:
  // Object templates by object name, ordinal, ignoring case.
  class PrefabContent {
   public:
    // Ignores a missing template; a later template of the same name replaces the earlier one.
    void Register(const Config::ObjectTemplate& prefab);
    void Clear();
    // False and null for an empty or unknown key.
    bool TryGet(std::string_view key, Config::ObjectTemplate& out) const;
    const std::vector<Config::ObjectTemplate>& All() const { return all_; }

   private:
    std::unordered_map<std::string, Config::ObjectTemplate, platform::CaseInsensitiveHash,
                       platform::CaseInsensitiveEqual>
        prefabs_;
    std::vector<Config::ObjectTemplate> all_;
  };

  // Themes by asset name, ordinal, ignoring case.
  class ThemeContent {
   public:
    using ThemePtr = std::shared_ptr<const Engine::Themes::WorldThemeAsset>;
    void Register(const ThemePtr& theme);
    void Clear();
    bool TryGet(std::string_view key, ThemePtr& out) const;

   private:
    std::unordered_map<std::string, ThemePtr, platform::CaseInsensitiveHash, platform::CaseInsensitiveEqual> themes_;
  };

  static std::shared_ptr<PrefabContent> Prefabs;
  static std::shared_ptr<ThemeContent> Themes;

  // Null and false while the matching record is not published.
  static bool TryGetPrefab(std::string_view key, Config::ObjectTemplate& out);
  static bool TryGetTheme(std::string_view key, ThemeContent::ThemePtr& out);
};

}  // namespace Quorvel::Content
