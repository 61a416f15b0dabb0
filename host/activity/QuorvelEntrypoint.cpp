/*
 * Carries one game activity from its start document to its teardown. Create records the new entry
 * point in a weak slot; Start stores the document, loads the loading scene beside what is already
 * open and makes it the active one. Stop first signals shutdown and waits for the loading flow to
 * drain, and only then ends routines, destroys service objects and unloads scenes. Start and Stop
 * can overlap, so Start checks after its load whether a stop has begun and then unloads the scene
 * itself.
 */
#include "host/activity/QuorvelEntrypoint.h"

#include <functional>

#include "core/content/ContentRegistry.h"
#include "core/content/CoroutineRunner.h"
#include "host/ProcessState.h"
#include "host/activity/ActivityLauncher.h"
#include "host/activity/ActivityPayloadStore.h"
#include "host/loading/LoadingSceneController.h"
#include "platform/base/Log.h"
#include "platform/base/Profiler.h"
#include "platform/content/ContentSystem.h"
#include "platform/scene/Scene.h"

namespace Quorvel::ActivityBridge {

using Engine::Loading::LoadingSceneController;
using platform::Log;

namespace {

// The slot is weak, so it does not keep an entry point alive: once the last shared owner lets go,
// Instance gives null even if Stop never ran.
std::weak_ptr<QuorvelEntrypoint>& InstanceSlot() {
  static std::weak_ptr<QuorvelEntrypoint> instance;
  return instance;
}

// Turns the operation's callback into something a coroutine can await. The callback gets its own
// copy of the completion source, which shares its state with the task awaited here. An invalid
// operation counts as finished, which is why Start looks the scene up again after the wait.
platform::Task<> WaitForSceneOperation(platform::SceneOperation operation) {
  if (!operation.IsValid() || operation.IsDone()) co_return;
  platform::TaskCompletionSource<> done;
  operation.OnDone([done]() mutable { done.TrySetResult(); });
  platform::Task<> finished = done.GetTask();
  co_await finished;
}

// Null stands both for a scene that is absent and for one still loading, so callers never touch a
// half-loaded scene.
platform::Scene* LoadedLoadingScene(platform::World& world) {
  platform::Scene* scene = world.FindScene(QuorvelEntrypoint::kLoadingSceneName);
  return scene && scene->IsValid() && scene->IsLoaded() ? scene : nullptr;
}

// The components whose routines the stop ends, in this order. Matched by type name, so the
// stop needs none of their headers and skips the ones a scene does not have.
constexpr const char* kRoutineOwnersToStop[] = {
    "GameEngine",         "LoadingSceneController", "PlayerInputController",
    "SceneEffectsManager", "FlutterBootstrapper",   "CameraTransitionController",
};

constexpr const char* kPersistentServiceObjects[] = {"AudioManager", "VFXManager", ::CoroutineRunner::kObjectName};

}  // namespace

// The raw text is kept as an owned string because Start runs later, when the view passed in may no
// longer be valid.
QuorvelEntrypoint::QuorvelEntrypoint(std::string_view activityStartPayload)
    : ActivityEntrypointBase(activityStartPayload), _rawPayloadJson(activityStartPayload) {}

std::shared_ptr<QuorvelEntrypoint> QuorvelEntrypoint::Create(std::string_view activityStartPayload) {
  auto entrypoint = std::make_shared<QuorvelEntrypoint>(activityStartPayload);
  InstanceSlot() = entrypoint;
  return entrypoint;
}

void QuorvelEntrypoint::InstallLauncherFactory() {
  FlutterLumoIntegration::ActivityLauncher::SetQuorvelEntrypointFactory(
      [](const std::string& document) -> std::shared_ptr<Vantor::ActivityBridge::IActivityEntrypoint> {
        return Create(document);
      });
}

std::shared_ptr<QuorvelEntrypoint> QuorvelEntrypoint::Instance() { return InstanceSlot().lock(); }

// The name must match exactly, so a derived type registered under another name is passed over. The
// walk ends at the first match, and the routines are stopped after it instead of during the visit.
void QuorvelEntrypoint::TryStopCoroutinesOnTypeName(std::string_view typeName) {
  platform::World* world = platform::World::Current();
  if (!world) return;
  platform::Component* found = nullptr;
  world->VisitObjects(false, [&](const platform::SceneObject& object) {
    for (std::size_t i = 0; i < object.ComponentCount() && !found; ++i) {
      platform::Component* component = object.ComponentAt(i);
      if (component && component->IsAlive() && component->TypeName() == typeName) found = component;
    }
    return found == nullptr;
  });
  if (found) found->StopAllRoutines();
}

void QuorvelEntrypoint::TryDestroySingletonByName(std::string_view objectName) {
  platform::World* world = platform::World::Current();
  if (!world) return;
  if (platform::SceneObject* object = world->FindObject(objectName)) world->Destroy(object);
}

platform::Task<> QuorvelEntrypoint::Start() {
  // The flag is set before the first await, so a second call returns at once even while the scene
  // is still loading. It is not reset, which limits an entry point to one start.
  if (_isStarted) co_return;
  _isStarted = true;
  {
    platform::ProfileScope scope(s_StartPayloadStore);
    // Start runs once: the store takes the entry point's copy of the document.
    ActivityPayloadStore::Set(std::move(_rawPayloadJson));
  }
  platform::World* world = platform::World::Current();
  if (!world) co_return;
  {
    platform::ProfileScope scope(s_StartLoadScene);
    auto operation = world->LoadSceneAsync(kLoadingSceneName, platform::LoadSceneMode::Additive, false);
    platform::Task<> loaded = WaitForSceneOperation(operation);
    co_await loaded;
  }
  platform::Scene* loading = LoadedLoadingScene(*world);
  // When the scene did not load, Start ends without an exception and IsStarted stays true.
  if (!loading) co_return;
  if (IsStopping()) {
    // The host cleaned up while the scene loaded: keep its flow from starting and take it away
    // again instead of showing a game nobody will stop.
    for (platform::SceneObject* root : loading->RootObjects()) root->SetActive(false);
    platform::Task<> unloaded = WaitForSceneOperation(world->UnloadSceneAsync(*loading));
    co_await unloaded;
    co_return;
  }
  world->SetActiveScene(*loading);
}

platform::Task<> QuorvelEntrypoint::Stop() {
  // Only the entry point in the slot may clear it. If A is created and then B, stopping A leaves B
  // as Instance.
  if (InstanceSlot().lock().get() == this) InstanceSlot().reset();

  Log::Info("[QuorvelEntrypoint] Stop SignalShutdown (cancel LoadingToken)");
  // The signal has to come before the drain: it tells the loading flow to give up, where the wait
  // below could otherwise last the full 5000 ms.
  Content::ContentRegistry::SignalShutdown();

  Log::Info("[QuorvelEntrypoint] Stop DrainCompletion ENTER");
  platform::Task<> drained = LoadingSceneController::DrainCompletion(kDrainTimeoutMs);
  co_await drained;
  Log::Info("[QuorvelEntrypoint] Stop DrainCompletion DONE");

  // Runs after the drain, so the loading flow has had its chance to finish by itself before its
  // routines are cut off.
  for (const char* typeName : kRoutineOwnersToStop) TryStopCoroutinesOnTypeName(typeName);
  for (const char* name : kPersistentServiceObjects) TryDestroySingletonByName(name);
  // Taken before the process state lets go of it, so this stop can unload the scene, and a
  // second stop finds nothing to release again.
  auto mainScene = LoadingSceneController::TakeMainSceneHandle();
  ProcessState::ForgetActivity();

  platform::World* world = platform::World::Current();
  if (!world) co_return;
  if (mainScene) {
    auto* content = world->FindService<platform::ContentSystem>();
    if (content && mainScene->IsValid() && mainScene->Result().IsLoaded()) {
      platform::Task<bool> unloaded = content->UnloadScene(*mainScene).AsTask();
      co_await unloaded;
    }
  }
  // A loading scene that is still on its way in is not found here; the stopping check in Start
  // unloads that one.
  if (platform::Scene* loading = LoadedLoadingScene(*world)) {
    platform::Task<> unloaded = WaitForSceneOperation(world->UnloadSceneAsync(*loading));
    co_await unloaded;
  }
}

}  // namespace Quorvel::ActivityBridge
