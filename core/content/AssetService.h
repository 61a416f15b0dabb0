#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "core/content/DataRecordReader.h"
#include "platform/base/Log.h"
#include "platform/content/ContentSystem.h"
#include "platform/content/DataAsset.h"
#include "platform/routines/Routine.h"

namespace Quorvel::Content {

// What a load of T asks the content system for, and what the caller gets back: the content
// system's own kinds (data asset, clip, template) as they are, game records read from a data
// asset through their DataRecordReader.
template <class T>
struct AssetKind {
  using Load = T;
  using Value = platform::AssetValue<T>;
  static Value From(const platform::AssetValue<T>& asset, const std::string&) { return asset; }
};

template <DataRecord T>
struct AssetKind<T> {
  using Load = platform::DataAsset;
  using Value = std::shared_ptr<const T>;
  static Value From(const std::shared_ptr<const platform::DataAsset>& asset, const std::string& name) {
    if (!asset) return nullptr;
    std::string error;
    std::shared_ptr<const T> record = DataRecordReader<T>::Read(*asset, error);
    if (!record) platform::Log::Warning("AssetService: Could not read '" + name + "': " + error);
    return record;
  }
};

// The current world's content system; null without a world.
platform::ContentSystem* CurrentContentSystem();

}  // namespace Quorvel::Content

// Frame-stepped routines that load one asset by key or every asset of a label and hand them to
// callbacks. The handles are not kept: the assets stay loaded until the activity exit releases
// all content. The caller runs the routine, on its own component or on CoroutineRunner.
class AssetService {
 public:
  template <class T>
  using Value = typename Quorvel::Content::AssetKind<T>::Value;

  // onLoaded gets the asset, or null when the load fails.
  template <class T>
  static platform::Routine LoadAsset(std::string key, std::function<void(Value<T>)> onLoaded) {
    using Kind = Quorvel::Content::AssetKind<T>;
    platform::Log::Info("AssetService: Loading asset: " + key);
    Value<T> value{};
    if (platform::ContentSystem* content = Quorvel::Content::CurrentContentSystem()) {
      auto handle = content->template LoadAsset<typename Kind::Load>(key);
      while (!handle.IsDone()) co_await platform::WaitForNextFrame();
      if (handle.Succeeded()) value = Kind::From(handle.Result(), key);
    }
    if (onLoaded) onLoaded(std::move(value));
  }

  // onEach gets each asset that loaded; onAllDone comes once at the end, also after a failure.
  template <class T>
  static platform::Routine LoadAssetsByLabel(std::string label, std::function<void(Value<T>)> onEach,
                                             std::function<void()> onAllDone) {
    using Kind = Quorvel::Content::AssetKind<T>;
    platform::Log::Info("AssetService: Loading assets by label: " + label);
    if (platform::ContentSystem* content = Quorvel::Content::CurrentContentSystem()) {
      auto handle = content->template LoadAssetsByLabel<typename Kind::Load>(
          label, [onEach, label](const platform::AssetValue<typename Kind::Load>& asset) {
            if (!onEach) return;
            if (auto value = Kind::From(asset, label)) onEach(std::move(value));
          });
      while (!handle.IsDone()) co_await platform::WaitForNextFrame();
    }
    if (onAllDone) onAllDone();
  }
};
