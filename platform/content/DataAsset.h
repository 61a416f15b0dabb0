#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include <nlohmann/json.hpp>

namespace platform {

// A JSON data asset: one record the game binds to its own types (tuning, texts, themes,
// levels). Its name, the file name of its key without the extension, is its identity.
class DataAsset {
 public:
  DataAsset(std::string name, std::string className, nlohmann::json value)
      : name_(std::move(name)), className_(std::move(className)), value_(std::move(value)) {}

  const std::string& Name() const { return name_; }
  // The record type the catalog names for it ("GameTuningConfig"); may be empty.
  const std::string& ClassName() const { return className_; }
  const nlohmann::json& Value() const { return value_; }

  // Non-throwing; null with a message for malformed or too deeply nested JSON.
  static std::shared_ptr<const DataAsset> Read(std::span<const std::uint8_t> bytes, std::string name,
                                               std::string className, std::string& error);

 private:
  std::string name_, className_;
  nlohmann::json value_;
};

}  // namespace platform
