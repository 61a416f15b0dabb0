#pragma once

#include <string>

#include "platform/base/JsonBinder.h"

namespace Quorvel {

// One entry of the level's text table as the document writes it.
struct CidTextEntry {
  std::string key;
  std::string value;
};

}  // namespace Quorvel

template <>
struct platform::JsonSchema<Quorvel::CidTextEntry> {
  static void Describe(JsonFields<Quorvel::CidTextEntry>& f) {
    f.Field("key", &Quorvel::CidTextEntry::key).Field("value", &Quorvel::CidTextEntry::value);
  }
};
