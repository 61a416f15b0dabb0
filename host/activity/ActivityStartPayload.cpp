/*
 * Reads the start document's two keys in one of two ways, chosen by keepActivityInfo. The tree way
 * parses the whole text and copies the values out. The streamed way runs two nested frames over
 * the parser's events: the outer one notes the kind of the top-level value and opens the inner one
 * for an object, and the inner one picks the two values, which the outer one collects when it
 * closes. Both ways read the base path through the same function, and both fill the result only
 * once everything has been read, so a failure leaves it empty.
 */
#include "host/activity/ActivityStartPayload.h"

#include <exception>

#include <fmt/format.h>

#include "platform/base/TextForms.h"

namespace Vantor::ActivityBridge::detail {
namespace {

// A text value of the document: strings as they are, numbers and booleans as their JSON text.
bool ReadBase(const platform::JsonValue& base, std::string& out, std::string& error) {
  // A null matches no branch and leaves the text as it was, so it counts as a missing key. The
  // number 12 gives "12" and true gives "true"; an object or array is an error.
  if (base.is_string()) {
    out = base.get_ref<const std::string&>();
  } else if (base.is_number() || base.is_boolean()) {
    out = base.dump();
  } else if (!base.is_null()) {
    error = "Cannot read " + std::string(base.type_name()) + " as a text. Path 'base_cdn_path'.";
    return false;
  }
  return true;
}

// Which of several spellings of one key a value tree would keep: the exact name, the last of
// repeated ones; else the case variant first in key order.
class KeyChoice {
 public:
  explicit KeyChoice(std::string_view name) : name_(name) {}
  bool Matches(const std::string& key) const { return platform::detail::JsonEqualsIgnoreCase(key, name_); }
  // True when this spelling replaces what was read before.
  bool Takes(const std::string& key) {
    // Equal spellings replace each other, so the last one wins. For example "Base_Cdn_Path" is
    // taken first, "BASE_CDN_PATH" replaces it because it sorts lower, and the exact
    // "base_cdn_path" replaces both and shuts out every later variant.
    const bool exact = key == name_;
    if (!exact && (seen_ == Seen::Exact || (seen_ == Seen::Variant && key > variant_))) return false;
    seen_ = exact ? Seen::Exact : Seen::Variant;
    variant_ = exact ? std::string() : key;
    return true;
  }

 private:
  enum class Seen { None, Exact, Variant };
  std::string_view name_;
  Seen seen_ = Seen::None;
  std::string variant_;
};

// The document's top-level object: the two keys' values, of "activity_info" only the kind.
class TopLevelFrame final : public platform::detail::JsonFrame {
 public:
  void Key(const std::string& key) override {
    // Takes changes the choice's state, so it runs once per matching key. A spelling that loses
    // selects no slot, and its value is then dropped.
    current_ = base_.Matches(key) ? (base_.Takes(key) ? Slot::Base : Slot::None)
               : info_.Matches(key) ? (info_.Takes(key) ? Slot::Info : Slot::None)
                                    : Slot::None;
  }
  void Scalar(platform::JsonValue& v) override {
    if (current_ == Slot::Base) baseValue_ = std::move(v);
    if (current_ == Slot::Info) infoKind_ = std::move(v);
    // The slot is used up by one value; the next Key call selects again.
    current_ = Slot::None;
  }
  std::unique_ptr<JsonFrame> Open(bool object) override {
    // An empty container stands in for the real one. That is enough for ReadBase to refuse it by
    // its type name and for a reader of the activity info to tell an object from an array.
    platform::JsonValue kind = object ? platform::JsonValue::object() : platform::JsonValue::array();
    if (current_ == Slot::Base) baseValue_ = kind;
    if (current_ == Slot::Info) infoKind_ = kind;
    current_ = Slot::None;
    return nullptr;  // nothing inside is kept
  }
  void ChildClosed(JsonFrame&) override {}
  platform::detail::JsonOutcome Close(platform::detail::JsonBindContext&) override {
    return platform::detail::JsonOutcome::Value;
  }

  platform::JsonValue& BaseValue() { return baseValue_; }
  platform::JsonValue& InfoKind() { return infoKind_; }

 private:
  enum class Slot { None, Base, Info };
  KeyChoice base_{"base_cdn_path"};
  KeyChoice info_{"activity_info"};
  Slot current_ = Slot::None;
  platform::JsonValue baseValue_;
  platform::JsonValue infoKind_;
};

// The document's top-level value; an object hands its two values over when it ends.
class DocumentFrame final : public platform::detail::JsonFrame {
 public:
  // For a scalar the type name is all that is needed: "null" means no document, and any other name
  // goes into the error text.
  void Scalar(platform::JsonValue& v) override { kind_ = v.type_name(); }
  std::unique_ptr<JsonFrame> Open(bool object) override {
    kind_ = object ? "object" : "array";
    if (!object) return nullptr;
    return std::make_unique<TopLevelFrame>();
  }
  void ChildClosed(JsonFrame& child) override {
    // The cast holds because Open creates no other kind of child; a top-level array opens none.
    auto& top = static_cast<TopLevelFrame&>(child);
    base_ = std::move(top.BaseValue());
    info_ = std::move(top.InfoKind());
  }
  platform::detail::JsonOutcome Close(platform::detail::JsonBindContext&) override {
    return platform::detail::JsonOutcome::Value;
  }

  // Returned as a view so that comparing it with a literal compares the characters, not the
  // pointers.
  std::string_view Kind() const { return kind_; }
  platform::JsonValue& Base() { return base_; }
  platform::JsonValue& Info() { return info_; }

 private:
  const char* kind_ = "null";
  platform::JsonValue base_;
  platform::JsonValue info_;
};

bool ReadStreamed(std::string_view text, std::optional<StartDocumentParts>& out, std::string& error) {
  DocumentFrame document;
  if (!platform::detail::RunJsonFrames(text, document, error, platform::kJsonMaxDepth)) return false;
  // The JSON null is a successful read with no parts, so out stays empty.
  if (document.Kind() == "null") return true;
  if (document.Kind() != "object") {
    error = "Cannot read " + std::string(document.Kind()) + " as the start document.";
    return false;
  }
  // Built locally and moved into out last, so a base path of the wrong kind leaves no half-filled
  // result.
  StartDocumentParts parts;
  if (!ReadBase(document.Base(), parts.baseCdnPath, error)) return false;
  parts.activityInfo = std::move(document.Info());
  out = std::move(parts);
  return true;
}

}  // namespace

bool ReadStartDocument(std::string_view text, std::optional<StartDocumentParts>& out, std::string& error,
                       bool keepActivityInfo) {
  // Cleared before any check, so no early return can leave the parts of an earlier read behind.
  out.reset();
  // The limit itself is accepted: 67108864 bytes pass and 67108865 are refused, before any
  // parsing.
  if (text.size() > kMaxStartDocumentBytes) {
    error = fmt::format("The start document is {} bytes long; a start document may be at most {} bytes.",
                        text.size(), kMaxStartDocumentBytes);
    return false;
  }
  // Text made up only of whitespace counts as empty, which is a success without parts and not a
  // syntax error.
  if (platform::Trim(text).empty()) return true;
  if (!keepActivityInfo) {
    try {
      return ReadStreamed(text, out, error);
    } catch (const std::exception& e) {  // allocation failure: the document cannot be read
      out.reset();
      error = e.what();
      return false;
    }
  }
  // The full tree is needed here because the caller binds its own type from the whole
  // "activity_info" value.
  platform::JsonValue root;
  if (!platform::ParseJson(text, root, error)) return false;
  if (root.is_null()) return true;
  if (!root.is_object()) {
    error = "Cannot read " + std::string(root.type_name()) + " as the start document.";
    return false;
  }
  StartDocumentParts parts;
  // A missing key is no error and leaves the path empty.
  if (const auto* base = platform::FindMemberIgnoreCase(root, "base_cdn_path"))
    if (!ReadBase(*base, parts.baseCdnPath, error)) return false;
  // Copied because root, which owns the value, ends with this function.
  if (const auto* info = platform::FindMemberIgnoreCase(root, "activity_info")) parts.activityInfo = *info;
  out = std::move(parts);
  return true;
}

}  // namespace Vantor::ActivityBridge::detail
