#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "core/config/CidRoot.h"

namespace Quorvel::ActivityBridge {

enum class CidPayloadParseStatus : std::int32_t { EmptyInput = 0, Success = 1, DeserializationError = 2 };

// One parse of a start document. Immutable, so it can be made on a worker thread and handed to
// the main thread.
class CidPayloadParseResult {
 public:
  CidPayloadParseResult(CidPayloadParseStatus status, std::shared_ptr<const CidRoot> root, std::string baseCdnPath,
                        std::string errorMessage)
      : status_(status), root_(std::move(root)), baseCdnPath_(std::move(baseCdnPath)), errorMessage_(std::move(errorMessage)) {}

  CidPayloadParseStatus Status() const { return status_; }
  const std::shared_ptr<const CidRoot>& Root() const { return root_; }  // none for the JSON null
  const std::string& BaseCdnPath() const { return baseCdnPath_; }       // "" for none
  const std::string& ErrorMessage() const { return errorMessage_; }

 private:
  CidPayloadParseStatus status_;
  std::shared_ptr<const CidRoot> root_;
  std::string baseCdnPath_;
  std::string errorMessage_;
};

}  // namespace Quorvel::ActivityBridge
