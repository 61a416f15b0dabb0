#pragma once

#include <string>

#include "core/config/ConfigTypes.h"

namespace Quorvel::Config {

// One kind of manipulative a round spawns.
struct SpawnItem {
  ObjectTemplate prefab;         // null when the content has no template under its key
  int count = 1;
  std::string manipulativeName;  // the name zone rules and the tutorial match
  bool useRandomSpawn = true;    // kept for authored levels; nothing reads it
};

}  // namespace Quorvel::Config
