/*
 * Turns the JSON text of a catalog into checked bundle and asset records and answers look-ups on
 * them. Parse feeds parser events to a StreamReader, which collects one entry at a time in entry_;
 * when that entry closes, Done passes it to the check of its section, which reads the fields
 * through Reader. Finish then makes sure the required top-level fields were seen, and Index builds
 * the maps and checks the links between entries. A fault in these stages leaves its message in the
 * shared error text and makes Parse return null.
 */
#include "platform/content/Catalog.h"

#include <algorithm>
#include <cctype>
#include <iterator>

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

  // The result is false in every case, so a check can report and stop in one return statement. A
  // message reads like "/assets/3/type: unknown asset type 'x'".
  bool Fail(const std::string& path, const std::string& message) {
    error_ = fmt::format("{}: {}", path, message);
    return false;
  }

  // A missing field and a null one count the same: a fault when required, otherwise success with
  // out left as it was. The required flag is passed on as nonEmpty, so a required text may not be
  // "" while an optional one may.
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
    // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would otherwise be
    // negative, compare below 0x20 and get ordinary accented text refused.
    for (char c : s)
      if (static_cast<unsigned char>(c) < 0x20) return Fail(path, "control character in text");
    out = s;
    return true;
  }

  // Appends to out entry by entry, so after a fault it can hold the entries before it; ReadAsset
  // drops the whole asset in that case. Empty entries are refused, and the path includes the
  // index, as in "/assets/3/labels/1".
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

// The length must match exactly, and digits of either case pass. isxdigit is undefined for
// negative values, hence the cast.
bool IsHex(std::string_view s, std::size_t n) {
  if (s.size() != n) return false;
  for (char c : s)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

bool IsKnownKind(std::string_view t) {
  return t == asset_kind::kData || t == asset_kind::kClip || t == asset_kind::kTemplate || t == asset_kind::kScene;
}

// Counts every open object and list, including those inside skipped values. The root is level 1,
// the assets list 2, an asset 3 and its labels 4; opening a seventeenth level ends the parse.
constexpr int kMaxDepth = 16;

// Reads the catalog from the parser's events: the top level is followed event by event and
// each bundle or asset entry is built as a small tree of its own, checked, kept as a record
// and dropped, so no tree of the whole text is ever held. Cross-entry checks (bundles named by
// assets, keys and guids listed twice) run once everything is read.
class StreamReader final : public nlohmann::json_sax<json> {
 public:
  // r_ is bound to the member limits_ and not to the parameter, which is gone once the constructor
  // returns.
  StreamReader(Catalog::Limits limits, std::string& error, int maxDepth)
      : limits_(limits), error_(error), r_(limits_, error), maxDepth_(maxDepth) {}

  bool null() override { return Value(json(nullptr)); }
  bool boolean(bool v) override { return Value(json(v)); }
  bool number_integer(number_integer_t v) override { return Value(json(v)); }
  bool number_unsigned(number_unsigned_t v) override { return Value(json(v)); }
  bool number_float(number_float_t v, const string_t&) override { return Value(json(v)); }
  bool string(string_t& v) override { return Value(json(std::move(v))); }
  bool binary(binary_t&) override { return Value(json(nullptr)); }
  // The key of a top-level field goes to topKey_, where it still names the section after its list
  // has opened. Inside an entry each key replaces pendingKey_, which works because JSON gives a
  // key directly before its value.
  bool key(string_t& k) override {
    if (depth_ == 1) {
      topKey_ = k;
      return true;
    }
    if (!building_.empty()) pendingKey_ = std::move(k);
    return true;
  }
  bool start_object(std::size_t) override { return Open(json::object()); }
  bool start_array(std::size_t) override { return Open(json::array()); }
  bool end_object() override { return Close(); }
  bool end_array() override { return Close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override {
    if (error_.empty()) error_ = ex.what();
    return false;
  }

  // After a parse that went through: the checks of the whole catalog.
  bool Finish(std::vector<Catalog::Asset>& assets) {
    if (!rootIsObject_) return r_.Fail("/", "expected an object");
    // sawFormat_ is also false when the format was given as null. Text gets an empty object just
    // to produce its message about a missing field, so this branch returns false whenever it is
    // entered.
    if (!sawFormat_ && !r_.Text(json::object(), "format", "", format_, true)) return false;
    if (!sawVersion_) return r_.Fail("/version", "expected a whole number");
    if (!sawBundles_) return r_.Fail("/bundles", "expected a list");
    if (!sawAssets_) return r_.Fail("/assets", "expected a list");
    assets = std::move(assets_);
    return true;
  }

  std::vector<Catalog::BundleInfo> bundles;

 private:
  enum class Section { None, Format, Version, Bundles, Assets, Skip };

  bool Enter() {
    if (++depth_ <= maxDepth_) return true;
    error_ = fmt::format("nesting deeper than {} levels", maxDepth_);
    return false;
  }

  // Enter comes before the skip test because Close lowers depth_ for skipped values too. After
  // that the level decides: 1 is the root, 2 a top-level field, 3 an entry, and anything deeper is
  // placed in the tree of the open entry.
  bool Open(json v) {
    if (!Enter()) return false;
    if (skip_ > 0) return ++skip_, true;
    if (depth_ == 1) {
      rootIsObject_ = v.is_object();
      return true;
    }
    if (depth_ == 2 && rootIsObject_) {
      section_ = SectionOf(topKey_);
      if (section_ == Section::Bundles || section_ == Section::Assets) {
        if (!v.is_array()) return r_.Fail(section_ == Section::Bundles ? "/bundles" : "/assets", "expected a list");
        (section_ == Section::Bundles ? sawBundles_ : sawAssets_) = true;
        return true;
      }
      if (section_ == Section::Format) return r_.Fail("/format", "expected a text");
      if (section_ == Section::Version) return r_.Fail("/version", "expected a whole number");
      return true;  // an unknown field: ignored, its events pass by
    }
    // A list in place of an entry is started here as well; it is built like an object and then
    // refused by ReadBundle or ReadAsset with "expected an object".
    if (depth_ == 3 && (section_ == Section::Bundles || section_ == Section::Assets) && building_.empty())
      return Begin(std::move(v));
    if (building_.empty()) return true;
    // From here the whole value is passed by. For "x": {"y": [1]} skip_ becomes 1 at the object
    // and 2 at the list, and the two closing brackets bring it back to 0, so the next key of the
    // entry is read as usual.
    if (SkipsField()) return skip_ = 1, true;
    json* placed = Place(std::move(v));
    if (!placed) return false;
    building_.push_back(placed);
    return true;
  }

  // The end of a top-level list or of the root finds building_ empty and only lowers depth_. When
  // the pop removes the last open level, the entry is complete and Done checks it at once.
  bool Close() {
    --depth_;
    if (skip_ > 0) return --skip_, true;
    if (building_.empty()) return true;
    building_.pop_back();
    return building_.empty() ? Done() : true;
  }

  bool Value(json v) {
    if (skip_ > 0) return true;
    if (depth_ == 0) return true;  // a bare value at the root: not an object, failed at the end
    if (depth_ == 1) {
      if (!rootIsObject_) return true;
      section_ = SectionOf(topKey_);
      if (section_ == Section::Bundles) return r_.Fail("/bundles", "expected a list");
      if (section_ == Section::Assets) return r_.Fail("/assets", "expected a list");
      // A plain top-level value takes the same way as a finished entry: it is put in entry_, and
      // section_, set just above, picks its check in Done.
      if (section_ == Section::Format || section_ == Section::Version) {
        entry_ = std::move(v);
        return Done();
      }
      return true;
    }
    if (depth_ == 2 && (section_ == Section::Bundles || section_ == Section::Assets)) {
      entry_ = std::move(v);  // an entry that is not an object: its check says so
      return Done();
    }
    if (building_.empty() || SkipsField()) return true;
    return Place(std::move(v)) != nullptr;
  }

  // An entry keeps only the fields it is read for, so an entry padded with other data costs
  // no more than its own fields.
  bool SkipsField() const {
    // Only keys directly inside the entry object are filtered. Everything below a kept field is
    // kept, so a value of the wrong shape still reaches the check that reports it.
    if (building_.size() != 1 || !building_.back()->is_object()) return false;
    // Bundle and asset fields share this list. A field newly read in ReadBundle or ReadAsset must
    // be added here too, or it is dropped before the check and looks missing.
    static constexpr std::string_view kFields[] = {"name", "location", "hash",   "size", "key",    "guid",
                                                   "type", "class",    "bundle", "path", "labels", "dependencies"};
    return std::find(std::begin(kFields), std::end(kFields), pendingKey_) == std::end(kFields);
  }

  bool Begin(json v) {
    entry_ = std::move(v);
    building_.push_back(&entry_);
    return true;
  }

  // Null past the entry count a list inside an entry may have.
  json* Place(json v) {
    json& top = *building_.back();
    if (top.is_array()) {
      if (top.size() >= limits_.maxBundles) {
        r_.Fail(fmt::format("{}/{}", EntryPath(), fieldKey_), fmt::format("more than {} entries", limits_.maxBundles));
        return nullptr;
      }
      top.push_back(std::move(v));
      return &top.back();
    }
    // Objects nested in a field overwrite pendingKey_, so the name of the entry's own field is
    // kept apart for the path in the message above.
    if (building_.size() == 1) fieldKey_ = pendingKey_;
    // A key repeated within one object finds the same slot, and the later value replaces the
    // earlier one.
    json& slot = top[pendingKey_];
    slot = std::move(v);
    return &slot;
  }

  // The entry being built is not in its vector yet, so the count of finished entries is its index.
  std::string EntryPath() const {
    return section_ == Section::Bundles ? fmt::format("/bundles/{}", bundles.size())
                                        : fmt::format("/assets/{}", assets_.size());
  }

  static Section SectionOf(const std::string& key) {
    if (key == "format") return Section::Format;
    if (key == "version") return Section::Version;
    if (key == "bundles") return Section::Bundles;
    if (key == "assets") return Section::Assets;
    return Section::Skip;
  }

  // One finished entry (or top-level field) in entry_.
  bool Done() {
    json entry = std::move(entry_);
    entry_ = json();
    switch (section_) {
      case Section::Format: return ReadFormat(entry);
      case Section::Version: return ReadVersion(entry);
      case Section::Bundles: return ReadBundle(entry);
      case Section::Assets: return ReadAsset(entry);
      default: return true;
    }
  }

  bool ReadFormat(const json& v) {
    sawFormat_ = !v.is_null();
    if (!sawFormat_) return true;
    json holder = json::object();
    // Text looks a field up by name, so the bare value is wrapped in an object to get the same
    // checks as any other text.
    holder["format"] = v;
    if (!r_.Text(holder, "format", "", format_, true)) return false;
    if (format_ != Catalog::kFormat) return r_.Fail("/format", fmt::format("'{}' is not a content catalog", format_));
    return true;
  }

  bool ReadVersion(const json& v) {
    sawVersion_ = true;
    if (!v.is_number_integer()) return r_.Fail("/version", "expected a whole number");
    // An unsigned number beyond the signed range turns negative in this conversion and so fails
    // the lower bound; it cannot slip into the accepted range from 1 to kVersion.
    if (v.get<long long>() < 1 || v.get<long long>() > Catalog::kVersion)
      return r_.Fail("/version", fmt::format("version {} is not read here (newest {})", v.dump(), Catalog::kVersion));
    return true;
  }

  bool ReadBundle(const json& b) {
    const std::size_t i = bundles.size();
    if (i >= limits_.maxBundles) return r_.Fail("/bundles", fmt::format("more than {} bundles", limits_.maxBundles));
    const std::string path = fmt::format("/bundles/{}", i);
    if (!b.is_object()) return r_.Fail(path, "expected an object");
    Catalog::BundleInfo info;
    if (!r_.Text(b, "name", path, info.name, true) || !r_.Text(b, "location", path, info.location, true) ||
        !r_.Text(b, "hash", path, info.hash, false))
      return false;
    if (!IsSafeBundleName(info.name))
      return r_.Fail(path + "/name",
                     fmt::format("bundle name '{}' is refused (letters, digits, '-', '_', '.' only)", info.name));
    if (!info.hash.empty() && !IsHex(info.hash, 16)) return r_.Fail(path + "/hash", "expected 16 hex digits");
    auto size = b.find("size");
    if (size != b.end() && !size->is_null()) {
      // The parser reports a whole number as unsigned only when it has no minus sign, so -1 and
      // 5.0 both fail here. A size equal to the limit passes, and a missing or null one leaves
      // info.size at 0.
      if (!size->is_number_unsigned() || size->get<std::uint64_t>() > limits_.maxBundleBytes)
        return r_.Fail(path + "/size", "expected a byte count");
      info.size = size->get<std::uint64_t>();
    }
    bundles.push_back(std::move(info));
    return true;
  }

  bool ReadAsset(const json& a) {
    const std::size_t i = assets_.size();
    if (i >= limits_.maxAssets) return r_.Fail("/assets", fmt::format("more than {} assets", limits_.maxAssets));
    const std::string path = fmt::format("/assets/{}", i);
    if (!a.is_object()) return r_.Fail(path, "expected an object");
    Catalog::Asset asset;
    if (!r_.Text(a, "key", path, asset.key, true) || !r_.Text(a, "guid", path, asset.guid, false) ||
        !r_.Text(a, "type", path, asset.type, true) || !r_.Text(a, "class", path, asset.className, false) ||
        !r_.Text(a, "bundle", path, asset.bundle, true) || !r_.Text(a, "path", path, asset.path, true) ||
        !r_.TextList(a, "labels", path, asset.labels, limits_.maxLabels) ||
        !r_.TextList(a, "dependencies", path, asset.dependencies, limits_.maxBundles))
      return false;
    if (!IsKnownKind(asset.type)) return r_.Fail(path + "/type", fmt::format("unknown asset type '{}'", asset.type));
    if (!asset.guid.empty() && !IsHex(asset.guid, 32)) return r_.Fail(path + "/guid", "expected 32 hex digits");
    // Both lists grew by push_back and may have spare capacity, which would add up over a catalog
    // of many thousand assets.
    asset.labels.shrink_to_fit();
    asset.dependencies.shrink_to_fit();
    assets_.push_back(std::move(asset));
    return true;
  }

  const Catalog::Limits limits_;
  std::string& error_;
  Reader r_;
  const int maxDepth_;
  int depth_ = 0;
  int skip_ = 0;  // open levels of a value that is passed by
  bool rootIsObject_ = false;
  bool sawFormat_ = false, sawVersion_ = false, sawBundles_ = false, sawAssets_ = false;
  Section section_ = Section::None;
  std::string topKey_, pendingKey_, fieldKey_, format_;
  json entry_;                     // the entry being built
  std::vector<json*> building_;    // its open objects and lists, innermost last
  std::vector<Catalog::Asset> assets_;
};

}  // namespace

std::shared_ptr<Catalog> Catalog::Parse(std::string_view text, std::string& error, Limits limits) {
  error.clear();
  // Refused before a byte is parsed.
  if (text.size() > limits.maxBytes) {
    error = fmt::format("catalog of {} bytes is larger than the limit of {} bytes", text.size(), limits.maxBytes);
    return nullptr;
  }
  auto catalog = std::make_shared<Catalog>();
  StreamReader reader(limits, error, kMaxDepth);
  // The last argument asks for a strict parse, so anything but white space after the root value is
  // an error. A callback that returns false ends the parse there, with its message already in
  // error.
  const bool parsed = json::sax_parse(text, &reader, json::input_format_t::json, true);
  if (!parsed) {
    if (error.empty()) error = "malformed JSON";
    return nullptr;
  }
  if (!reader.Finish(catalog->assets_)) return nullptr;
  catalog->bundles_ = std::move(reader.bundles);
  // Shrinking can move the records, and a short string keeps its characters inside itself, so
  // views taken earlier would dangle. Both vectors must therefore be shrunk before Index takes its
  // views.
  catalog->bundles_.shrink_to_fit();
  catalog->assets_.shrink_to_fit();
  return catalog->Index(error) ? catalog : nullptr;
}

bool Catalog::Index(std::string& error) {
  // This Reader is used for Fail alone. The default limits only satisfy its constructor and are
  // compared with nothing here.
  const Limits limits;
  Reader r(limits, error);
  // Bundle names go in first because FindBundle, used for the assets below, searches this map.
  byBundle_.reserve(bundles_.size());
  for (std::size_t i = 0; i < bundles_.size(); ++i)
    if (!byBundle_.emplace(bundles_[i].name, i).second)
      return r.Fail(fmt::format("/bundles/{}/name", i), fmt::format("bundle '{}' is listed twice", bundles_[i].name));
  byKey_.reserve(assets_.size());
  for (std::size_t i = 0; i < assets_.size(); ++i) {
    const Asset& asset = assets_[i];
    const std::string path = fmt::format("/assets/{}", i);
    if (!FindBundle(asset.bundle))
      return r.Fail(path + "/bundle", fmt::format("no bundle '{}' in the catalog", asset.bundle));
    for (std::size_t d = 0; d < asset.dependencies.size(); ++d)
      if (!FindBundle(asset.dependencies[d]))
        return r.Fail(fmt::format("{}/dependencies/{}", path, d),
                      fmt::format("no bundle '{}' in the catalog", asset.dependencies[d]));
    if (!byKey_.emplace(asset.key, i).second)
      return r.Fail(path + "/key", fmt::format("key '{}' is listed twice", asset.key));
    if (!asset.guid.empty() && !byGuid_.emplace(asset.guid, i).second)
      return r.Fail(path + "/guid", fmt::format("guid '{}' is listed twice", asset.guid));
    for (const auto& l : asset.labels) {
      auto& list = byLabel_[l];
      // An asset that repeats a label is listed once: with labels "ui", "ui" on asset 4, the
      // second pass finds 4 at the back. Looking at the back is enough because i only rises, which
      // also keeps each list in catalog order.
      if (list.empty() || list.back() != i) list.push_back(i);
    }
  }
  return true;
}

// The result points into assets_ and is valid only while the catalog lives. An unknown key gives
// null.
const Catalog::Asset* Catalog::FindKey(std::string_view key) const {
  auto it = byKey_.find(key);
  return it == byKey_.end() ? nullptr : &assets_[it->second];
}

const Catalog::Asset* Catalog::FindGuid(std::string_view guid) const {
  auto it = byGuid_.find(guid);
  return it == byGuid_.end() ? nullptr : &assets_[it->second];
}

const Catalog::BundleInfo* Catalog::FindBundle(std::string_view name) const {
  auto it = byBundle_.find(name);
  return it == byBundle_.end() ? nullptr : &bundles_[it->second];
}

std::vector<const Catalog::Asset*> Catalog::WithLabel(std::string_view label) const {
  std::vector<const Asset*> out;
  auto it = byLabel_.find(label);
  if (it == byLabel_.end()) return out;
  for (std::size_t i : it->second) out.push_back(&assets_[i]);
  return out;
}

// The asset's own bundle always comes first in dependencies, and ContentCore::DecodeAsset relies
// on that to find the content. Bundle "a" with dependencies "b", "a" gives "a", "b". The catalog
// must be owned by a shared_ptr, as Parse makes it, or shared_from_this throws.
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
