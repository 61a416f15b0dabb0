#include "platform/content/ContentSystemInternal.h"

#include <fmt/format.h>

#include "platform/base/TextForms.h"
#include "platform/content/SceneFile.h"

// Scenes by address: a scene asset loaded, then built into the world as a scene load.

namespace platform {

using detail::ContentCore;
using detail::TypedOperation;

Scene* SceneInstance::Get() const {
  if (!world || sceneHandle == 0) return nullptr;
  Scene* s = world->SceneByHandle(sceneHandle);
  return s && s->IsLoaded() ? s : nullptr;
}

ContentHandle<Scene> ContentSystem::LoadScene(std::string_view address, bool additive, bool activateOnLoad,
                                              int priority) {
  auto op = std::make_shared<TypedOperation<SceneInstance>>();
  core_->Register(op, fmt::format("LoadScene({}, priority {})", address, priority));
  ResourceLocation location;
  std::string failure = FindSingle(address, asset_kind::kScene, "scene", location);
  std::vector<ResourceLocation> list;
  if (failure.empty()) list.push_back(location);
  const std::string key(address);
  std::weak_ptr<ContentCore> weak = core_;
  core_->StartLoad(op, std::move(list), std::move(failure), {},
                   [weak, op, key, additive, activateOnLoad](const std::shared_ptr<detail::AssetRecord>& record,
                                                             const std::string& error) {
                     auto core = weak.lock();
                     if (!core) return;
                     if (!record) {
                       ContentCore::Complete(op, false, error);
                       return;
                     }
                     std::shared_ptr<const SceneDocument> doc = record->payload.scene;
                     SceneBuilder build = [doc](World& world, Scene&) {
                       InstantiateDocument(world, *doc);
                       return true;
                     };
                     SceneOperation load = core->world.LoadSceneAsync(
                         FileNameWithoutExtension(key), key, -1, std::move(build),
                         additive ? LoadSceneMode::Additive : LoadSceneMode::Single, activateOnLoad);
                     load.OnDone([weak, op, load] {
                       auto c = weak.lock();
                       if (!c) return;
                       if (!op->valid) {
                         // Released while loading: nobody owns the scene, so it goes again.
                         if (Scene* s = SceneInstance{&c->world, load.SceneHandle()}.Get()) c->world.UnloadSceneAsync(*s);
                         return;
                       }
                       op->value = SceneInstance{&c->world, load.SceneHandle()};
                       op->sceneHandle = load.SceneHandle();
                       ContentCore::Complete(op, load.Succeeded(),
                                             fmt::format("scene '{}' could not be built", load.SceneName()));
                     });
                   });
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
  SceneInstance instance = scene.Result();
  ContentHandle<Scene>(scene).Release();
  Scene* s = instance.Get();
  if (!s) {
    core_->CompleteLater(op, false, "the scene is not loaded");
    return ContentHandle<SceneUnload>(op);
  }
  SceneOperation unload = core_->world.UnloadSceneAsync(*s);
  unload.OnDone([op, unload] {
    if (op->valid) op->value = unload.Succeeded();
    ContentCore::Complete(op, unload.Succeeded(), "the scene could not be unloaded");
  });
  return ContentHandle<SceneUnload>(op);
}

}  // namespace platform
