#pragma once

#include <string>

namespace Quorvel::Config {

// Objects a drop zone already holds when its round starts.
struct PrefilledManipulative {
  std::string manipulativeName;
  int count = 1;
};

}  // namespace Quorvel::Config
