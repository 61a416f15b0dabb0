/*
 * Compares themes by asset name, directly or through handles that may be null.
 */
#include "core/config/WorldThemeAsset.h"

#include "platform/base/TextForms.h"

namespace Quorvel::Engine::Themes {

bool operator==(const WorldThemeAsset& a, const WorldThemeAsset& b) { return platform::EqualsIgnoreCase(a.name_, b.name_); }

bool SameTheme(const std::shared_ptr<const WorldThemeAsset>& a, const std::shared_ptr<const WorldThemeAsset>& b) {
  // Past this line both handles can be dereferenced.
  if (!a || !b) return !a && !b;
  return *a == *b;
}

}  // namespace Quorvel::Engine::Themes
