#pragma once

#include <memory>
#include <string>
#include <utility>

namespace Quorvel::Engine::Themes {

// One world theme. It carries no fields: its asset name is its identity, so a theme loaded
// from content matches the scene's wiring and per-theme records of the same name.
class WorldThemeAsset {
 public:
  explicit WorldThemeAsset(std::string assetName) : name_(std::move(assetName)) {}

  const std::string& Name() const { return name_; }

  // Same asset name, ordinal, ignoring case.
  friend bool operator==(const WorldThemeAsset& a, const WorldThemeAsset& b);

 private:
  std::string name_;
};

// Two handles to the same theme (both null counts as the same).
bool SameTheme(const std::shared_ptr<const WorldThemeAsset>& a, const std::shared_ptr<const WorldThemeAsset>& b);

}  // namespace Quorvel::Engine::Themes
