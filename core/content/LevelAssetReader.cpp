#include "core/content/LevelAssetReader.h"

#include "core/config/CidConfigLoader.h"

namespace Quorvel::Content {

std::shared_ptr<Config::LevelAsset> DataRecordReader<Config::LevelAsset>::Read(const platform::DataAsset& asset,
                                                                               std::string& /*error*/) {
  auto levelAsset = std::make_shared<Config::LevelAsset>();
  levelAsset->name = asset.Name();
  // The data asset was read with its size and depth limits, so its text form is bounded too.
  levelAsset->document = asset.Value().dump();
  Reread(*levelAsset);
  return levelAsset;
}

void DataRecordReader<Config::LevelAsset>::Reread(Config::LevelAsset& asset) {
  if (asset.document.empty()) return;
  asset.level = CidConfigLoader::ParseCidJson(asset.document, /*preloadAudio=*/false, {});
}

}  // namespace Quorvel::Content
