#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/content/ResourceLocation.h"

namespace platform {

// The content catalog: which assets exist under which keys, their labels and kinds, and the
// bundles that hold them. The format is written down in docs/content-catalog.md.
class Catalog : public std::enable_shared_from_this<Catalog> {
 public:
  struct Limits {
    // Far above any real catalog; a larger text is refused before it is parsed, and the content
    // system refuses a larger file or download before reading it whole.
    std::size_t maxBytes = 32u << 20;
    std::size_t maxAssets = 100000;
    std::size_t maxBundles = 10000;
    std::size_t maxLabels = 64;       // per asset
    std::size_t maxTextLength = 512;  // keys, labels, paths, locations
    std::uint64_t maxBundleBytes = 1ull << 30;
  };

  struct Asset {
    std::string key, guid, type, className, bundle, path;
    std::vector<std::string> labels;
    std::vector<std::string> dependencies;  // further bundles, beyond its own
  };
  struct BundleInfo {
    std::string name;
    std::string location;  // may hold "{Name}" properties; relative ones join the catalog's folder
    std::uint64_t size = 0;
    std::string hash;      // ContentHash of the bytes; empty when not checked
  };

  Catalog() = default;
  Catalog(const Catalog&) = delete;  // its look-ups view its own texts
  Catalog& operator=(const Catalog&) = delete;

  static constexpr std::string_view kFormat = "quorvel-content-catalog";
  static constexpr int kVersion = 1;

  // Non-throwing. Null with a message that names the JSON path of the first fault. Reads the
  // parser's events straight into the records (no tree of the whole text), so its peak memory
  // stays a small multiple of the text's size (bench_catalog_memory).
  static std::shared_ptr<Catalog> Parse(std::string_view text, std::string& error, Limits limits);
  static std::shared_ptr<Catalog> Parse(std::string_view text, std::string& error) { return Parse(text, error, Limits()); }

  // Where it was loaded from; relative bundle locations are joined to LocationFolder of it.
  const std::string& SourceLocation() const { return source_; }
  void SetSourceLocation(std::string location) { source_ = std::move(location); }
  // Unique per load, so two loads of one catalog never share loaded assets.
  std::uint64_t Id() const { return id_; }
  void SetId(std::uint64_t id) { id_ = id; }

  const std::vector<Asset>& Assets() const { return assets_; }
  const std::vector<BundleInfo>& Bundles() const { return bundles_; }
  const Asset* FindKey(std::string_view key) const;
  const Asset* FindGuid(std::string_view guid) const;
  const BundleInfo* FindBundle(std::string_view name) const;
  // Assets of a label, in catalog order.
  std::vector<const Asset*> WithLabel(std::string_view label) const;

  ResourceLocation LocationOf(const Asset& asset) const;

 private:
  std::string source_;
  std::uint64_t id_ = 0;
  std::vector<Asset> assets_;
  std::vector<BundleInfo> bundles_;
  // Builds the look-ups and runs the checks across entries; false with the entry's JSON path.
  bool Index(std::string& error);

  // Keys view the texts of assets_ and bundles_, which never change after Parse.
  std::unordered_map<std::string_view, std::size_t> byKey_, byGuid_, byBundle_;
  std::unordered_map<std::string_view, std::vector<std::size_t>> byLabel_;
};

}  // namespace platform
