#include "host/activity/ActivityStartPayload.h"

#include "platform/base/TextForms.h"

namespace Vantor::ActivityBridge::detail {
bool ReadStartDocument(std::string_view text, std::optional<StartDocumentParts>& out, std::string& error) {
  out.reset();
  if (platform::Trim(text).empty()) return true;
  platform::JsonValue root;
  if (!platform::ParseJson(text, root, error)) return false;
  if (root.is_null()) return true;
  if (!root.is_object()) {
    error = "Cannot read " + std::string(root.type_name()) + " as the start document.";
    return false;
  }
  StartDocumentParts parts;
  if (const auto* base = platform::FindMemberIgnoreCase(root, "base_cdn_path")) {
    if (base->is_string()) {
      parts.baseCdnPath = base->get_ref<const std::string&>();
    } else if (base->is_number() || base->is_boolean()) {
      parts.baseCdnPath = base->dump();
    } else if (!base->is_null()) {
      error = "Cannot read " + std::string(base->type_name()) + " as a text. Path 'base_cdn_path'.";
      return false;
    }
  }
  if (const auto* info = platform::FindMemberIgnoreCase(root, "activity_info")) parts.activityInfo = *info;
  out = std::move(parts);
  return true;
}

}  // namespace Vantor::ActivityBridge::detail
