#pragma once

#include <memory>
#include <string>
#include <vector>

namespace platform {

class Catalog;

// Asset kinds of the catalog's "type" field.
namespace asset_kind {
inline constexpr const char* kData = "data";
inline constexpr const char* kClip = "clip";
inline constexpr const char* kTemplate = "template";
inline constexpr const char* kScene = "scene";
}  // namespace asset_kind

// One loadable asset as its catalog describes it. A location keeps its catalog alive, so a
// load through it still works after the locators were cleared.
struct ResourceLocation {
  std::string primaryKey;                 // the asset's key, its address; may be empty
  std::string internalId;                 // the asset's path inside its bundle
  std::string typeName;                   // asset kind: data, clip, template, scene
  std::string className;                  // data assets: the record type the game binds it to
  std::vector<std::string> dependencies;  // bundles it needs, its own first
  std::shared_ptr<const Catalog> catalog;

  bool IsValid() const { return catalog != nullptr; }
  // "type" filters: empty matches every kind; otherwise the kind or a data asset's class.
  bool MatchesType(const std::string& type) const {
    return type.empty() || type == typeName || (!className.empty() && type == className);
  }
};

}  // namespace platform
