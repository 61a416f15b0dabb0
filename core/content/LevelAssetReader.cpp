#include "core/content/LevelAssetReader.h"

#include <nlohmann/json.hpp>

#include "core/config/CidConfigLoader.h"
#include "platform/base/Log.h"

namespace Quorvel::Content {

namespace {

constexpr const char* kCompletionEffectKey = "vfxAllRoundsCompleted";
constexpr std::size_t kMaxEffectIdLength = 128;

// The level-wide fields only a level asset sets, read from beside its level definition; the
// start-document reader skips them, so a host's start document never names an effect.
void ApplyAssetFields(const Config::LevelAsset& asset, Config::LevelData& level) {
  const auto document = nlohmann::json::parse(asset.document, nullptr, /*allow_exceptions=*/false);
  if (!document.is_object()) return;
  const auto effect = document.find(kCompletionEffectKey);
  if (effect == document.end()) return;
  if (!effect->is_string() || effect->get_ref<const std::string&>().size() > kMaxEffectIdLength) {
    platform::Log::Warning("LevelAsset '" + asset.name + "': " + kCompletionEffectKey +
                           " is not an effect id; the level plays without one.");
    return;
  }
  level.vfxAllRoundsCompleted = effect->get<std::string>();
}

}  // namespace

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
  if (asset.level) ApplyAssetFields(asset, *asset.level);
}

}  // namespace Quorvel::Content
