#include "core/config/CidWrapper.h"

#include <exception>

#include <fmt/format.h>

namespace Quorvel {

std::string CidWrapper::SizeFailure(std::size_t bytes) {
  if (bytes <= kMaxDocumentBytes) return {};
  return fmt::format("The start document is {} bytes long; a start document may be at most {} bytes.", bytes,
                     kMaxDocumentBytes);
}

CidWrapper::Read CidWrapper::ReadDocument(std::string_view json) {
  Read result;
  result.error = SizeFailure(json.size());
  if (!result.error.empty()) return result;
  try {
    // The wrapper's read binds only its two keys and skips the rest of the text.
    auto wrapper = platform::ReadJson<CidWrapper>(json);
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
    auto root = platform::ReadJson<CidRoot>(json);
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
