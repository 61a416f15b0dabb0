#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/config/CidRoot.h"
#include "platform/base/JsonBinder.h"

namespace Quorvel {

// The host's start document: the level definition and the remote base address of its audio.
struct CidWrapper {
  std::string base_cdn_path;
  std::optional<CidRoot> activity_info;

  // Result of reading a start document with the wrapper rule.
  struct Read {
    bool ok = false;                      // false: unreadable, `error` says why
    std::shared_ptr<const CidRoot> root;  // none for the JSON null
    std::string baseCdnPath;              // only a non-empty one beginning with "http"
    std::string error;
  };
  // Reads the text as a start document; when it has no "activity_info" object, reads the whole
  // text as a bare level definition without base address. Never throws; safe on any thread.
  static Read ReadDocument(std::string_view json);
};

}  // namespace Quorvel

template <>
struct platform::JsonSchema<Quorvel::CidWrapper> {
  static void Describe(JsonFields<Quorvel::CidWrapper>& f) {
    using T = Quorvel::CidWrapper;
    f.Field("base_cdn_path", &T::base_cdn_path).Field("activity_info", &T::activity_info);
  }
};
