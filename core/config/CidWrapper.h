#pragma once

#include <cstddef>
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
  // A real start document is a few kilobytes. Past this size the text is refused before it is
  // read, as an unreadable document: a bound on the memory a read may take, far above any level,
  // not a judgement of the host.
  static constexpr std::size_t kMaxDocumentBytes = std::size_t{64} << 20;

  // Reads the text as a start document; when it has no "activity_info" object, reads the whole
  // text as a bare level definition without base address. The records are bound straight from
  // the parser's events. Never throws; safe on any thread.
  static Read ReadDocument(std::string_view json);
  // The refusal of a text longer than kMaxDocumentBytes; empty for one within it.
  static std::string SizeFailure(std::size_t bytes);
};

}  // namespace Quorvel

template <>
struct platform::JsonSchema<Quorvel::CidWrapper> {
  static void Describe(JsonFields<Quorvel::CidWrapper>& f) {
    using T = Quorvel::CidWrapper;
    f.Field("base_cdn_path", &T::base_cdn_path).Field("activity_info", &T::activity_info);
  }
};
