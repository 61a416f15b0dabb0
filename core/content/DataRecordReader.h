#pragma once

#include <concepts>
#include <memory>
#include <string>

#include "core/config/GameTextData.h"
#include "core/config/GameTuningConfig.h"
#include "core/content/ContentCatalog.h"
#include "platform/content/DataAsset.h"

namespace Quorvel::Content {

// Turns a data asset of the content system into one of the game's records. Specialise it for
// a record type to load that type by key or label (AssetService):
//   static std::shared_ptr<T> Read(const platform::DataAsset& asset, std::string& error);
// Read never throws; null with `error` set when the asset does not hold such a record.
template <class T>
struct DataRecordReader;

template <class T>
concept DataRecord = requires(const platform::DataAsset& asset, std::string& error) {
  { DataRecordReader<T>::Read(asset, error) } -> std::convertible_to<std::shared_ptr<T>>;
};

// Every value of the asset is taken, also 0 and false; keys it lacks keep the record's defaults.
template <>
struct DataRecordReader<Config::GameTuningConfig> {
  static std::shared_ptr<Config::GameTuningConfig> Read(const platform::DataAsset& asset, std::string& error);
};

template <>
struct DataRecordReader<GameTextData> {
  static std::shared_ptr<GameTextData> Read(const platform::DataAsset& asset, std::string& error);
};

template <>
struct DataRecordReader<ContentCatalog> {
  static std::shared_ptr<ContentCatalog> Read(const platform::DataAsset& asset, std::string& error);
};

}  // namespace Quorvel::Content
