#pragma once

#include "platform/base/Failure.h"

namespace Vantor::ActivityBridge {

// The start document handed to an entry point could not be read.
class ActivityPayloadReadFailure : public platform::Failure {
 public:
  using Failure::Failure;
};

}  // namespace Vantor::ActivityBridge
