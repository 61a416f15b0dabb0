/*
 * Loads a scene asset by address, has the world build its document, and unloads scenes through
 * their handles. Control passes from LoadScene to BuildScene once the asset has arrived, and to
 * FinishSceneLoad once the world is done. The load callbacks hold the core weakly and the
 * operation strongly, so they do nothing after the core is gone. UnloadScene releases the load
 * handle before it asks the world to unload.
 */
#include "platform/content/ContentSystemInternal.h"

#include <fmt/format.h>

#include "platform/base/TextForms.h"
#include "platform/content/SceneFile.h"

// Scenes by address: a scene asset loaded, then built into the world as a scene load.

namespace platform {

using detail::ContentCore;
using detail::TypedOperation;

// The scene is looked up on each call instead of keeping a pointer. A zero handle, an unknown
// scene or one that is not loaded gives null.
Scene* SceneInstance::Get() const {
  if (!world || sceneHandle == 0) return nullptr;
  Scene* s = world->SceneByHandle(sceneHandle);
  return s && s->IsLoaded() ? s : nullptr;
}

namespace {

using SceneLoad = std::shared_ptr<TypedOperation<SceneInstance>>;

// The world's scene load is done: the handle takes the scene. Released meanwhile, nobody owns
// the scene, so it goes again.
void FinishSceneLoad(ContentCore& core, const SceneLoad& op, const SceneOperation& load) {
  if (!op->valid) {
    if (Scene* s = SceneInstance{&core.world, load.SceneHandle()}.Get()) core.world.UnloadSceneAsync(*s);
    return;
  }
  // Value and handle are set before Complete, whose callbacks may read the result at once. The
  // message passed there is dropped on success.
  op->value = SceneInstance{&core.world, load.SceneHandle()};
  op->sceneHandle = load.SceneHandle();
  ContentCore::Complete(op, load.Succeeded(), fmt::format("scene '{}' could not be built", load.SceneName()));
}

// The scene asset is loaded: its document is built into the world as a scene load.
void BuildScene(ContentCore& core, const SceneLoad& op, const std::string& key, LoadSceneMode mode, bool activate,
                std::shared_ptr<const SceneDocument> doc) {
  // The builder shares ownership of the document, so it is still there when the world runs the
  // build.
  SceneBuilder build = [doc](World& world, Scene&) {
    InstantiateDocument(world, *doc);
    return true;
  };
  SceneOperation load =
      core.world.LoadSceneAsync(FileNameWithoutExtension(key), key, -1, std::move(build), mode, activate);
  load.OnDone([weak = core.weak_from_this(), op, load] {
    if (auto c = weak.lock()) FinishSceneLoad(*c, op, load);
  });
}

}  // namespace

ContentHandle<Scene> ContentSystem::LoadScene(std::string_view address, bool additive, bool activateOnLoad,
                                              int priority) {
  auto op = std::make_shared<TypedOperation<SceneInstance>>();
  core_->Register(op, fmt::format("LoadScene({}, priority {})", address, priority));
  ResourceLocation location;
  // A failed lookup does not return early: StartLoad gets the reason with an empty list, and the
  // caller still receives a handle.
  std::string failure = FindSingle(address, asset_kind::kScene, "scene", location);
  std::vector<ResourceLocation> list;
  if (failure.empty()) list.push_back(location);
  const LoadSceneMode mode = additive ? LoadSceneMode::Additive : LoadSceneMode::Single;
  auto loaded = [weak = std::weak_ptr<ContentCore>(core_), op, key = std::string(address), mode, activateOnLoad](
                    const std::shared_ptr<detail::AssetRecord>& record, const std::string& error) {
    auto core = weak.lock();
    if (!core) return;
    if (!record) {
      ContentCore::Complete(op, false, error);
      return;
    }
    BuildScene(*core, op, key, mode, activateOnLoad, record->payload.scene);
  };
  core_->StartLoad(op, std::move(list), std::move(failure), {}, std::move(loaded));
  return ContentHandle<Scene>(op);
}

ContentHandle<SceneUnload> ContentSystem::UnloadScene(const ContentHandle<Scene>& scene) {
  auto op = std::make_shared<TypedOperation<bool>>();
  core_->Register(op, fmt::format("UnloadScene({})", scene.DebugName()));
  if (!scene.IsValid()) {
    core_->CompleteLater(op, false, "the scene handle is not valid");
    return ContentHandle<SceneUnload>(op);
  }
  if (!scene.IsDone()) {
    core_->CompleteLater(op, false, "the scene has not finished loading");
    return ContentHandle<SceneUnload>(op);
  }
  // The instance is copied out first, because Release clears the operation's value. Release goes
  // through a copy of the const handle; both share one operation, so the caller's handle becomes
  // invalid too.
  SceneInstance instance = scene.Result();
  ContentHandle<Scene>(scene).Release();
  Scene* s = instance.Get();
  if (!s) {
    core_->CompleteLater(op, false, "the scene is not loaded");
    return ContentHandle<SceneUnload>(op);
  }
  SceneOperation unload = core_->world.UnloadSceneAsync(*s);
  unload.OnDone([op, unload] {
    // If the unload handle was released meanwhile, no value is stored, and Complete returns at
    // once because Release already marked it done.
    if (op->valid) op->value = unload.Succeeded();
    ContentCore::Complete(op, unload.Succeeded(), "the scene could not be unloaded");
  });
  return ContentHandle<SceneUnload>(op);
}

}  // namespace platform
