/*
 * Parses a data asset's bytes as JSON text and wraps the value with its name and class; text that
 * does not parse gives null.
 */
#include "platform/content/DataAsset.h"

#include "platform/content/ContentJson.h"

namespace platform {

std::shared_ptr<const DataAsset> DataAsset::Read(std::span<const std::uint8_t> bytes, std::string name,
                                                 std::string className, std::string& error) {
  nlohmann::json value;
  if (!ParseContentJson(AsText(bytes), value, error)) return nullptr;
  return std::make_shared<const DataAsset>(std::move(name), std::move(className), std::move(value));
}

}  // namespace platform
