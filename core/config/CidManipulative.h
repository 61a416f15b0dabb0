#pragma once

#include <optional>
#include <string>

#include "platform/base/JsonBinder.h"

namespace Quorvel {

// A target item of a round, or a prefilled entry of a zone rule, as the document writes it.
struct CidManipulative {
  std::string key;
  std::optional<std::string> prefab_key;  // a missing key and an empty one are looked up differently
  std::optional<int> count;
};

}  // namespace Quorvel

template <>
struct platform::JsonSchema<Quorvel::CidManipulative> {
  static void Describe(JsonFields<Quorvel::CidManipulative>& f) {
    using T = Quorvel::CidManipulative;
    f.Field("key", &T::key).Field("prefab_key", &T::prefab_key).Field("count", &T::count);
  }
};
