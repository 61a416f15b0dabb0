#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/Failure.h"
#include "platform/content/ResourceLocation.h"
#include "platform/routines/Task.h"
#include "platform/scene/Ref.h"
#include "platform/scene/SceneObject.h"

namespace platform {

class AudioClip;
class Catalog;
class DataAsset;
class Scene;
class World;
struct SceneDocument;

// What a scene load gives: the scene while it stays loaded. Kept as the scene's handle, so a
// stale result reads as null instead of following an unloaded scene.
struct SceneInstance {
  World* world = nullptr;
  std::uint64_t sceneHandle = 0;
  Scene* Get() const;  // null once unloaded
  bool IsLoaded() const { return Get() != nullptr; }
};

// Tags for results that are not assets.
struct SceneUnload {};   // an unload: true once the scene is gone
struct LocationList {};  // a location look-up

namespace detail {

// A loaded asset as the content system holds it, one per key while loaded.
struct AssetPayload {
  std::shared_ptr<const DataAsset> data;
  std::shared_ptr<AudioClip> clip;
  std::shared_ptr<SceneObject> objectTemplate;  // owned here; callers only get weak handles
  std::shared_ptr<const SceneDocument> scene;
};

struct ContentCore;

// Shared state of one load, download or catalog operation. Main thread only.
struct ContentOperation {
  virtual ~ContentOperation() = default;
  virtual void ClearValue() {}
  virtual std::uint64_t TotalBytes() const { return 0; }
  virtual std::uint64_t DownloadedBytes() const { return 0; }

  std::uint64_t id = 0;
  std::string debugName;
  bool valid = true;       // false from the release on, for every copy of the handle
  bool done = false;
  bool succeeded = false;
  std::string error;
  std::size_t stepsTotal = 0, stepsDone = 0;  // progress of a load with several parts
  std::vector<std::string> heldAssets;        // assets this operation keeps loaded
  std::uint64_t sceneHandle = 0;              // a scene load: the loaded scene, released with it
  std::vector<std::function<void()>> onDone;
  std::weak_ptr<ContentCore> core;
};

template <class V>
struct TypedOperation : ContentOperation {
  V value{};
  void ClearValue() override { value = V{}; }
};

bool ReleaseOperation(ContentCore& core, const std::shared_ptr<ContentOperation>& op);

}  // namespace detail

// What a handle of T gives back, and how an asset kind is named in the catalog.
template <class T>
struct AssetTraits;
template <>
struct AssetTraits<DataAsset> {
  using Value = std::shared_ptr<const DataAsset>;
  static constexpr const char* kKind = asset_kind::kData;
  static constexpr const char* kName = "data asset";
  static Value From(const detail::AssetPayload& p) { return p.data; }
};
template <>
struct AssetTraits<AudioClip> {
  using Value = std::shared_ptr<AudioClip>;
  static constexpr const char* kKind = asset_kind::kClip;
  static constexpr const char* kName = "sound clip";
  static Value From(const detail::AssetPayload& p) { return p.clip; }
};
// Object templates stay owned by the content system: a weak handle that reads null once the
// last handle of the template's load is released.
template <>
struct AssetTraits<SceneObject> {
  using Value = Ref<SceneObject>;
  static constexpr const char* kKind = asset_kind::kTemplate;
  static constexpr const char* kName = "object template";
  static Value From(const detail::AssetPayload& p) { return Ref<SceneObject>(p.objectTemplate.get()); }
};
template <>
struct AssetTraits<Scene> {
  using Value = SceneInstance;
};
template <>
struct AssetTraits<SceneUnload> {
  using Value = bool;
};
template <>
struct AssetTraits<Catalog> {
  using Value = std::shared_ptr<const Catalog>;
};
template <>
struct AssetTraits<LocationList> {
  using Value = std::vector<ResourceLocation>;
};
template <class T>
struct AssetTraits<std::vector<T>> {
  using Value = std::vector<typename AssetTraits<T>::Value>;
};
template <class T>
using AssetValue = typename AssetTraits<T>::Value;

// The untyped part of every handle: status, error, progress and release. Copies share one
// state: releasing through any copy invalidates them all.
class ContentHandleBase {
 public:
  ContentHandleBase() = default;
  explicit ContentHandleBase(std::shared_ptr<detail::ContentOperation> op) : op_(std::move(op)) {}

  bool IsValid() const { return op_ && op_->valid; }
  bool IsDone() const { return op_ && op_->done; }
  bool Succeeded() const { return IsDone() && op_->succeeded; }
  bool Failed() const { return IsDone() && !op_->succeeded; }
  // Empty unless failed.
  const std::string& Error() const { return op_ ? op_->error : Empty(); }
  const std::string& DebugName() const { return op_ ? op_->debugName : Empty(); }
  float PercentComplete() const;
  std::uint64_t Id() const { return op_ ? op_->id : 0; }

  // Invalidates this handle and its copies at once and frees what it holds once no other
  // handle holds it. False, freeing nothing, when the handle is not valid.
  bool Release();

  // Runs fn when the operation ends, at once when it has. Every operation ends exactly once,
  // a release before the end counting as a failure.
  void OnCompleted(std::function<void()> fn) const {
    if (!op_ || !fn) return;
    if (op_->done)
      fn();
    else
      op_->onDone.push_back(std::move(fn));
  }

  friend bool operator==(const ContentHandleBase& a, const ContentHandleBase& b) { return a.op_ == b.op_; }

 protected:
  static const std::string& Empty() {
    static const std::string e;
    return e;
  }
  std::shared_ptr<detail::ContentOperation> op_;
};

// Handle of one load. Loads never complete inside the call that starts them: they complete at
// a main-thread queue drain. Routines poll IsDone(); task coroutines await AsTask().
template <class T>
class ContentHandle : public ContentHandleBase {
  using V = AssetValue<T>;
  using Op = detail::TypedOperation<V>;

 public:
  ContentHandle() = default;
  explicit ContentHandle(std::shared_ptr<Op> op) : ContentHandleBase(std::move(op)) {}

  // The result: empty while loading, after a failed single load and after the release. A load
  // of several assets that partly failed gives the ones that loaded.
  V Result() const {
    if (!op_ || !op_->valid || !op_->done) return V{};
    return static_cast<const Op&>(*op_).value;
  }

  // Ends with the operation and never faults: read Succeeded() or Error() after it.
  Task<V> AsTask() const {
    if (!op_ || op_->done) return Task<V>::FromResult(Result());
    TaskCompletionSource<V> source;
    std::weak_ptr<detail::ContentOperation> weak = op_;
    op_->onDone.push_back([source, weak]() mutable {
      auto op = weak.lock();
      source.TrySetResult(op && op->valid ? static_cast<const Op&>(*op).value : V{});
    });
    return source.GetTask();
  }
  // Ends with the operation; faults with InvalidOperation (the error text) when it failed.
  Task<V> AsCheckedTask() const {
    if (!op_) return Task<V>::FromException(std::make_exception_ptr(InvalidOperation("empty content handle")));
    if (op_->done) return Checked(op_);
    TaskCompletionSource<V> source;
    std::weak_ptr<detail::ContentOperation> weak = op_;
    op_->onDone.push_back([source, weak]() mutable {
      auto op = weak.lock();
      if (op && op->succeeded && op->valid)
        source.TrySetResult(static_cast<const Op&>(*op).value);
      else
        source.TrySetException(std::make_exception_ptr(InvalidOperation(op ? op->error : "content handle gone")));
    });
    return source.GetTask();
  }

 private:
  static Task<V> Checked(const std::shared_ptr<detail::ContentOperation>& op) {
    if (op->succeeded && op->valid) return Task<V>::FromResult(static_cast<const Op&>(*op).value);
    return Task<V>::FromException(
        std::make_exception_ptr(InvalidOperation(op->error.empty() ? "content handle released" : op->error)));
  }
};

// Handle of a dependency download. The byte counts are known in the frame it starts; bundles
// already in the download cache and bundles read from a local folder count no bytes.
class DownloadHandle : public ContentHandleBase {
 public:
  DownloadHandle() = default;
  explicit DownloadHandle(std::shared_ptr<detail::TypedOperation<bool>> op) : ContentHandleBase(std::move(op)) {}
  std::uint64_t TotalBytes() const { return op_ ? op_->TotalBytes() : 0; }
  std::uint64_t DownloadedBytes() const { return op_ ? op_->DownloadedBytes() : 0; }
  // Ends with the download and never faults: true when it succeeded.
  Task<bool> AsTask() const {
    if (!op_ || op_->done) return Task<bool>::FromResult(Succeeded());
    TaskCompletionSource<bool> source;
    std::weak_ptr<detail::ContentOperation> weak = op_;
    op_->onDone.push_back([source, weak]() mutable {
      auto op = weak.lock();
      source.TrySetResult(op && op->succeeded);
    });
    return source.GetTask();
  }
};

}  // namespace platform
