/*
 * Holds the templates in one static map shared by all callers, checking each handle again at
 * lookup.
 */
#include "playspace/themes/ThemePrefabStore.h"

namespace Quorvel::Engine::Themes {

void ThemePrefabStore::Register(std::string_view key, const Config::ObjectTemplate& prefab) {
  if (key.empty() || !prefab) return;
  prefabs_.insert_or_assign(std::string(key), prefab);
}

bool ThemePrefabStore::TryGet(std::string_view key, Config::ObjectTemplate& prefab) {
  // Cleared first, so a failed lookup never leaves the caller holding an earlier template.
  prefab.Reset();
  if (key.empty()) return false;
  auto it = prefabs_.find(std::string(key));
  if (it == prefabs_.end() || !it->second) return false;
  prefab = it->second;
  return true;
}

}  // namespace Quorvel::Engine::Themes
