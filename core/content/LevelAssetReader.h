#pragma once

#include <memory>
#include <string>

#include "core/config/LevelAsset.h"
#include "core/content/DataRecordReader.h"

namespace Quorvel::Content {

// A level asset is a data asset holding a level definition (a start document or a bare level).
// Its level is read through the level-definition reader, which looks the theme and templates up
// in the published content, so level assets are read once the content registry is initialised
// and only in starts without a host document (the reader prefers the host's level when one is
// parsed). An asset whose text holds no level still reads, as an asset without a level.
template <>
struct DataRecordReader<Config::LevelAsset> {
  static std::shared_ptr<Config::LevelAsset> Read(const platform::DataAsset& asset, std::string& error);
  // Reads the asset's level again from its document; nothing for an asset without one.
  static void Reread(Config::LevelAsset& asset);
};

}  // namespace Quorvel::Content
