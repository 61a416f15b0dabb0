#pragma once

#include <string>
#include <vector>

#include "core/config/PrefilledManipulative.h"

namespace Quorvel::Config {

// The rule of one drop zone of a round, in zone order (left to right).
struct DropZoneConfig {
  std::vector<std::string> validManipulativeNames;  // empty: any kind is accepted
  std::vector<PrefilledManipulative> prefilledManipulatives;
  std::string zoneName;
  bool isEnabled = true;
};

}  // namespace Quorvel::Config
