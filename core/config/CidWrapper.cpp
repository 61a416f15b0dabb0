#include "core/config/CidWrapper.h"

#include <exception>

namespace Quorvel {

CidWrapper::Read CidWrapper::ReadDocument(std::string_view json) {
  Read result;
  try {
    platform::JsonValue doc;
    if (!platform::ParseJson(json, doc, result.error)) return result;
    auto wrapper = platform::BindJson<CidWrapper>(doc);
    if (!wrapper.ok) {
      result.error = std::move(wrapper.error);
      return result;
    }
    if (wrapper.value && wrapper.value->activity_info) {
      const std::string& base = wrapper.value->base_cdn_path;
      if (!base.empty() && base.starts_with("http")) result.baseCdnPath = base;
      result.root = std::make_shared<const CidRoot>(std::move(*wrapper.value->activity_info));
      result.ok = true;
      return result;
    }
    // A bare level definition: the same text read as the root itself.
    auto root = platform::BindJson<CidRoot>(doc);
    if (!root.ok) {
      result.error = std::move(root.error);
      return result;
    }
    if (root.value) result.root = std::make_shared<const CidRoot>(std::move(*root.value));
    result.ok = true;
  } catch (const std::exception& e) {  // only allocation can fail here
    result = {};
    result.error = e.what();
  }
  return result;
}

}  // namespace Quorvel
