#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/config/CidManipulative.h"
#include "platform/base/JsonBinder.h"

namespace Quorvel {

// A zone rule as the document writes it.
struct CidDropZoneConfig {
  std::vector<std::string> valid_manipulative_names;
  std::vector<std::optional<CidManipulative>> prefilled_manipulatives;
  std::string zone_name;
  // The reader skips values equal to their type's default, so a false here is never read and
  // every zone rule from a document stays enabled.
  bool is_enabled = true;
};

}  // namespace Quorvel

template <>
struct platform::JsonSchema<Quorvel::CidDropZoneConfig> {
  static void Describe(JsonFields<Quorvel::CidDropZoneConfig>& f) {
    using T = Quorvel::CidDropZoneConfig;
    f.Field("valid_manipulative_names", &T::valid_manipulative_names)
        .Field("prefilled_manipulatives", &T::prefilled_manipulatives)
        .Field("zone_name", &T::zone_name)
        .Field("is_enabled", &T::is_enabled);
  }
};
