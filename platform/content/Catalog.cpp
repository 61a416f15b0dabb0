#include "platform/content/Catalog.h"

#include <cctype>

#include <fmt/format.h>

#include "platform/content/ContentJson.h"
#include "platform/content/ContentLocation.h"

namespace platform {
namespace {

using nlohmann::json;

// Reads the fields of one catalog object; the first fault stops it with its JSON path.
class Reader {
 public:
  Reader(const Catalog::Limits& limits, std::string& error) : limits_(limits), error_(error) {}

  bool Fail(const std::string& path, const std::string& message) {
    error_ = fmt::format("{}: {}", path, message);
    return false;
  }

  bool Text(const json& obj, const char* name, const std::string& path, std::string& out, bool required) {
    auto it = obj.find(name);
    if (it == obj.end() || it->is_null()) {
      if (required) return Fail(path, fmt::format("missing \"{}\"", name));
      return true;
    }
    return TextValue(*it, path + "/" + name, out, required);
  }

  bool TextValue(const json& v, const std::string& path, std::string& out, bool nonEmpty) {
    if (!v.is_string()) return Fail(path, "expected a text");
    const auto& s = v.get_ref<const std::string&>();
    if (nonEmpty && s.empty()) return Fail(path, "empty text");
    if (s.size() > limits_.maxTextLength)
      return Fail(path, fmt::format("text longer than {} characters", limits_.maxTextLength));
    for (char c : s)
      if (static_cast<unsigned char>(c) < 0x20) return Fail(path, "control character in text");
    out = s;
    return true;
  }

  bool TextList(const json& obj, const char* name, const std::string& path, std::vector<std::string>& out,
                std::size_t max) {
    auto it = obj.find(name);
    if (it == obj.end() || it->is_null()) return true;
    const std::string p = path + "/" + name;
    if (!it->is_array()) return Fail(p, "expected a list of texts");
    if (it->size() > max) return Fail(p, fmt::format("more than {} entries", max));
    for (std::size_t i = 0; i < it->size(); ++i) {
      std::string s;
      if (!TextValue((*it)[i], fmt::format("{}/{}", p, i), s, true)) return false;
      out.push_back(std::move(s));
    }
    return true;
  }

 private:
  const Catalog::Limits& limits_;
  std::string& error_;
};

bool IsHex(std::string_view s, std::size_t n) {
  if (s.size() != n) return false;
  for (char c : s)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

bool IsKnownKind(std::string_view t) {
  return t == asset_kind::kData || t == asset_kind::kClip || t == asset_kind::kTemplate || t == asset_kind::kScene;
}

}  // namespace

std::shared_ptr<Catalog> Catalog::Parse(std::string_view text, std::string& error, Limits limits) {
  json doc;
  std::string parseError;
  if (!ParseContentJson(text, doc, parseError, {limits.maxBytes, 16})) return error = parseError, nullptr;
  Reader r(limits, error);
  if (!doc.is_object()) return r.Fail("/", "expected an object"), nullptr;

  std::string format;
  if (!r.Text(doc, "format", "", format, true)) return nullptr;
  if (format != kFormat) return r.Fail("/format", fmt::format("'{}' is not a content catalog", format)), nullptr;
  auto version = doc.find("version");
  if (version == doc.end() || !version->is_number_integer())
    return r.Fail("/version", "expected a whole number"), nullptr;
  if (version->get<long long>() < 1 || version->get<long long>() > kVersion)
    return r.Fail("/version", fmt::format("version {} is not read here (newest {})", version->dump(), kVersion)), nullptr;

  auto catalog = std::make_shared<Catalog>();

  auto bundles = doc.find("bundles");
  if (bundles == doc.end() || !bundles->is_array()) return r.Fail("/bundles", "expected a list"), nullptr;
  if (bundles->size() > limits.maxBundles)
    return r.Fail("/bundles", fmt::format("more than {} bundles", limits.maxBundles)), nullptr;
  for (std::size_t i = 0; i < bundles->size(); ++i) {
    const auto& b = (*bundles)[i];
    const std::string path = fmt::format("/bundles/{}", i);
    if (!b.is_object()) return r.Fail(path, "expected an object"), nullptr;
    BundleInfo info;
    if (!r.Text(b, "name", path, info.name, true) || !r.Text(b, "location", path, info.location, true) ||
        !r.Text(b, "hash", path, info.hash, false))
      return nullptr;
    if (!IsSafeBundleName(info.name))
      return r.Fail(path + "/name",
                    fmt::format("bundle name '{}' is refused (letters, digits, '-', '_', '.' only)", info.name)),
             nullptr;
    if (!info.hash.empty() && !IsHex(info.hash, 16))
      return r.Fail(path + "/hash", "expected 16 hex digits"), nullptr;
    auto size = b.find("size");
    if (size != b.end() && !size->is_null()) {
      if (!size->is_number_unsigned() || size->get<std::uint64_t>() > limits.maxBundleBytes)
        return r.Fail(path + "/size", "expected a byte count"), nullptr;
      info.size = size->get<std::uint64_t>();
    }
    if (!catalog->byBundle_.emplace(info.name, catalog->bundles_.size()).second)
      return r.Fail(path + "/name", fmt::format("bundle '{}' is listed twice", info.name)), nullptr;
    catalog->bundles_.push_back(std::move(info));
  }

  auto assets = doc.find("assets");
  if (assets == doc.end() || !assets->is_array()) return r.Fail("/assets", "expected a list"), nullptr;
  if (assets->size() > limits.maxAssets)
    return r.Fail("/assets", fmt::format("more than {} assets", limits.maxAssets)), nullptr;
  catalog->assets_.reserve(assets->size());
  for (std::size_t i = 0; i < assets->size(); ++i) {
    const auto& a = (*assets)[i];
    const std::string path = fmt::format("/assets/{}", i);
    if (!a.is_object()) return r.Fail(path, "expected an object"), nullptr;
    Asset asset;
    if (!r.Text(a, "key", path, asset.key, true) || !r.Text(a, "guid", path, asset.guid, false) ||
        !r.Text(a, "type", path, asset.type, true) || !r.Text(a, "class", path, asset.className, false) ||
        !r.Text(a, "bundle", path, asset.bundle, true) || !r.Text(a, "path", path, asset.path, true) ||
        !r.TextList(a, "labels", path, asset.labels, limits.maxLabels) ||
        !r.TextList(a, "dependencies", path, asset.dependencies, limits.maxBundles))
      return nullptr;
    if (!IsKnownKind(asset.type))
      return r.Fail(path + "/type", fmt::format("unknown asset type '{}'", asset.type)), nullptr;
    if (!asset.guid.empty() && !IsHex(asset.guid, 32))
      return r.Fail(path + "/guid", "expected 32 hex digits"), nullptr;
    if (!catalog->FindBundle(asset.bundle))
      return r.Fail(path + "/bundle", fmt::format("no bundle '{}' in the catalog", asset.bundle)), nullptr;
    for (std::size_t d = 0; d < asset.dependencies.size(); ++d)
      if (!catalog->FindBundle(asset.dependencies[d]))
        return r.Fail(fmt::format("{}/dependencies/{}", path, d),
                      fmt::format("no bundle '{}' in the catalog", asset.dependencies[d])),
               nullptr;
    const std::size_t index = catalog->assets_.size();
    if (!catalog->byKey_.emplace(asset.key, index).second)
      return r.Fail(path + "/key", fmt::format("key '{}' is listed twice", asset.key)), nullptr;
    if (!asset.guid.empty() && !catalog->byGuid_.emplace(asset.guid, index).second)
      return r.Fail(path + "/guid", fmt::format("guid '{}' is listed twice", asset.guid)), nullptr;
    for (const auto& l : asset.labels) {
      auto& list = catalog->byLabel_[l];
      if (list.empty() || list.back() != index) list.push_back(index);
    }
    catalog->assets_.push_back(std::move(asset));
  }
  return catalog;
}

const Catalog::Asset* Catalog::FindKey(std::string_view key) const {
  auto it = byKey_.find(std::string(key));
  return it == byKey_.end() ? nullptr : &assets_[it->second];
}

const Catalog::Asset* Catalog::FindGuid(std::string_view guid) const {
  auto it = byGuid_.find(std::string(guid));
  return it == byGuid_.end() ? nullptr : &assets_[it->second];
}

const Catalog::BundleInfo* Catalog::FindBundle(std::string_view name) const {
  auto it = byBundle_.find(std::string(name));
  return it == byBundle_.end() ? nullptr : &bundles_[it->second];
}

std::vector<const Catalog::Asset*> Catalog::WithLabel(std::string_view label) const {
  std::vector<const Asset*> out;
  auto it = byLabel_.find(std::string(label));
  if (it == byLabel_.end()) return out;
  for (std::size_t i : it->second) out.push_back(&assets_[i]);
  return out;
}

ResourceLocation Catalog::LocationOf(const Asset& asset) const {
  ResourceLocation loc;
  loc.primaryKey = asset.key;
  loc.internalId = asset.path;
  loc.typeName = asset.type;
  loc.className = asset.className;
  loc.dependencies.push_back(asset.bundle);
  for (const auto& d : asset.dependencies)
    if (d != asset.bundle) loc.dependencies.push_back(d);
  loc.catalog = shared_from_this();
  return loc;
}

}  // namespace platform
