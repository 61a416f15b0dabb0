#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/base/Event.h"
#include "platform/routines/RoutineScheduler.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"

namespace platform {

class World;

// The phases of one frame, in the order they run. This is the one place the order is written.
enum class FramePhase {
  Queue,       // posted work, host messages, finished loads and downloads
  Input,       // sample the pointer
  Physics,     // fixed steps with their trigger and collision notifications
  Start,       // start notifications
  Update,      // per-frame calls
  Routines,    // resume routines whose waits are over
  Animation,   // state machines and their events
  Tweens,      // tweens, then delayed calls
  LateUpdate,  // after-frame calls
  Destroy,     // carry out destroy requests
};
inline constexpr FramePhase kFramePhases[] = {
    FramePhase::Queue,    FramePhase::Input,     FramePhase::Physics, FramePhase::Start,      FramePhase::Update,
    FramePhase::Routines, FramePhase::Animation, FramePhase::Tweens,  FramePhase::LateUpdate, FramePhase::Destroy};

// An engine service (physics, input, tweens, animation) that takes part in the frame.
class FrameService {
 public:
  virtual ~FrameService() = default;
  virtual void OnPhase(FramePhase phase, World& world) = 0;
};

struct SceneOperationState;  // kept by the world (WorldInternal.h)

// Handle of an asynchronous scene load or unload; completes at a queue drain, never inside the
// call that starts it.
class SceneOperation {
 public:
  SceneOperation() = default;
  explicit SceneOperation(std::shared_ptr<SceneOperationState> s);
  bool IsValid() const { return state_ != nullptr; }
  bool IsDone() const;
  bool Succeeded() const;
  float Progress() const { return IsDone() ? 1.0f : 0.0f; }
  const std::string& SceneName() const;
  std::uint64_t SceneHandle() const;
  // Runs at once when already done.
  void OnDone(std::function<void()> fn) const;

 private:
  std::shared_ptr<SceneOperationState> state_;
};

// Builds the objects of a scene known by name. Returns false when the scene could not be read.
using SceneBuilder = std::function<bool(World& world, Scene& scene)>;

// The running game: scenes, objects, the frame loop and the engine services. One world is
// current at a time; components reach it through World::Current() or their object.
class World {
 public:
  World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;
  ~World();

  static World* Current();

  // --- frames
  void Step();                 // one frame on the time source
  void Step(double seconds);   // moves the manual source on, then one frame
  void RunFrames(int frames, double secondsEach);
  bool InFrame() const { return inFrame_; }
  FramePhase CurrentPhase() const { return phase_; }

  // --- scenes
  // A scene made at once, without a load notification (tests, the default scene).
  Scene& CreateScene(std::string name, std::string path = "", int buildIndex = -1);
  Scene* ActiveScene() const { return active_; }
  bool SetActiveScene(Scene& scene);
  Scene& KeptScene() { return *kept_; }
  std::vector<Scene*> LoadedScenes() const;  // load order, kept set excluded
  Scene* FindScene(std::string_view nameOrPath) const;
  Scene* SceneByHandle(std::uint64_t handle) const;
  // Scenes that can be loaded by name (or path).
  void RegisterSceneSource(std::string name, std::string path, int buildIndex, SceneBuilder build);
  bool HasSceneSource(std::string_view nameOrPath) const;
  // Empty operation when no such scene is known.
  SceneOperation LoadSceneAsync(std::string_view nameOrPath, LoadSceneMode mode = LoadSceneMode::Additive,
                                bool activate = false);
  // Loads a scene from a builder given by the caller (content scenes by address).
  SceneOperation LoadSceneAsync(std::string name, std::string path, int buildIndex, SceneBuilder build,
                                LoadSceneMode mode, bool activate);
  SceneOperation UnloadSceneAsync(Scene& scene);
  // Raised once per finished load, after its objects were created and enabled.
  Event<const Scene&, LoadSceneMode> SceneLoaded;

  // --- objects
  // A new empty root object in the active scene (or under parent).
  SceneObject& CreateObject(std::string name, SceneObject* parent = nullptr);
  // Copies a template or a live object tree; created and enabled run inside this call.
  SceneObject& Instantiate(const SceneObject& source, SceneObject* parent = nullptr, bool keepWorld = false);
  SceneObject& Instantiate(const SceneObject& source, Vec3 position, Quat rotation, SceneObject* parent = nullptr);
  // Reads as destroyed at once; notifications and freeing at the end of the frame.
  void Destroy(SceneObject* object, double delaySeconds = 0);
  void Destroy(Component* component);
  // Moves a root object out of scene ownership: only an explicit destroy ends it.
  void KeepAcrossLoads(SceneObject& object);

  // --- finds: newest-loaded scene first, then the kept objects; roots in creation order,
  // depth-first. Inactive objects are skipped unless asked for; dying ones always are.
  template <class F>
  void VisitObjects(bool includeInactive, F&& visit) const {
    for (Scene* s : SearchOrder())
      for (auto& r : s->roots_)
        if (!r->VisitDepthFirst(includeInactive, visit)) return;
  }
  template <class T>
  T* FindFirst(bool includeInactive = false) const {
    T* found = nullptr;
    VisitObjects(includeInactive, [&](const SceneObject& o) {
      found = o.GetComponent<T>();
      return found == nullptr;
    });
    return found;
  }
  template <class T>
  std::vector<T*> FindAll(bool includeInactive = false) const {
    std::vector<T*> out;
    VisitObjects(includeInactive, [&](const SceneObject& o) {
      for (T* t : o.GetComponents<T>()) out.push_back(t);
      return true;
    });
    return out;
  }
  SceneObject* FindObject(std::string_view name) const;

  // --- services
  template <class S>
  S& Service() {
    auto key = std::type_index(typeid(S));
    auto it = serviceIndex_.find(key);
    if (it != serviceIndex_.end()) return static_cast<S&>(*services_[it->second]);
    auto s = std::make_unique<S>(*this);
    S& ref = *s;
    serviceIndex_[key] = services_.size();
    services_.push_back(std::move(s));
    return ref;
  }
  template <class S>
  S* FindService() const {
    auto it = serviceIndex_.find(std::type_index(typeid(S)));
    return it == serviceIndex_.end() ? nullptr : static_cast<S*>(services_[it->second].get());
  }

  RoutineScheduler& Routines() { return routines_; }

  // Calls a component method after a span of scaled game time, unless the component dies first.
  void ScheduleInvoke(Component& target, std::string method, std::function<void(Component&)> call, double delay);
  void CancelInvokes(const Component& target);
  bool IsInvoking(const Component& target, std::string_view method) const;

  std::size_t LiveComponentCount() const;

 private:
  friend class SceneObject;
  friend class Component;

  std::vector<Scene*> SearchOrder() const;
  SceneObject& NewRoot(std::string name, Scene& scene);
  std::unique_ptr<SceneObject> CloneTree(const SceneObject& src, RefRemap& remap);
  void Register(Component& c);
  void Unregister(Component& c);
  void NotifyActivate(Component& c);
  void NotifyDeactivate(Component& c);
  void QueueStart(Component& c);
  bool ActivationSuspended() const { return buildDepth_ > 0; }
  void RunStarts();
  void RunUpdates(bool late);
  void RunInvokes();
  void RunDestroys();
  void StartDueDelayedDestroys();
  void DestroyQueuedComponents();
  void FreeQueuedObjects();
  static bool DestroyQueuedFrom(const SceneObject* o);
  void FreeObject(SceneObject& o);
  void CompleteUnloads();
  Scene* NextActiveScene() const;
  void ForgetFreedSlots();
  void RunServices(FramePhase phase);
  void FinishLoad(const std::shared_ptr<SceneOperationState>& op, std::string name, std::string path, int buildIndex,
                  const SceneBuilder& build, LoadSceneMode mode, bool activate);
  std::unique_ptr<SceneObject> DetachFromOwner(SceneObject& o);

  struct SceneSource {
    std::string name, path;
    int buildIndex;
    SceneBuilder build;
  };
  struct PendingInvoke {
    Ref<Component> target;
    std::string method;
    std::function<void(Component&)> call;
    double due;
  };
  struct DelayedDestroy {
    Ref<SceneObject> object;
    double due;
  };
  struct PendingUnload {
    std::uint64_t sceneHandle;
    std::shared_ptr<SceneOperationState> op;
  };

  std::vector<std::unique_ptr<Scene>> scenes_;  // load order
  std::unique_ptr<Scene> kept_;
  Scene* active_ = nullptr;
  Scene* building_ = nullptr;  // new roots go here while a scene is being built
  int buildDepth_ = 0;
  std::uint64_t nextSceneHandle_ = 1;
  std::uint64_t nextOrder_ = 1;
  std::vector<SceneSource> sources_;

  std::vector<Component*> live_;  // creation order; null where freed
  std::vector<Ref<Component>> pendingStarts_;
  std::vector<SceneObject*> destroyObjects_;
  std::vector<Component*> destroyComponents_;
  std::vector<DelayedDestroy> delayedDestroys_;
  std::vector<PendingInvoke> invokes_;
  std::vector<PendingUnload> unloads_;

  RoutineScheduler routines_;
  std::vector<std::unique_ptr<FrameService>> services_;
  std::unordered_map<std::type_index, std::size_t> serviceIndex_;

  bool inFrame_ = false;
  FramePhase phase_ = FramePhase::Queue;
  World* previous_ = nullptr;
};

// Maps objects and components of a copied tree to their copies.
class RefRemap {
 public:
  void Add(const SceneObject* from, SceneObject* to) { objects_[from] = to; }
  void Add(const Component* from, Component* to) { components_[from] = to; }
  // The copy of a target inside the copied tree, or the target itself when it lies outside.
  SceneObject* Map(SceneObject* o) const {
    auto it = objects_.find(o);
    return it == objects_.end() ? o : it->second;
  }
  Component* Map(Component* c) const {
    auto it = components_.find(c);
    return it == components_.end() ? c : it->second;
  }
  template <class T>
  void Apply(Ref<T>& ref) const {
    T* t = ref.Get();
    if (!t) return;
    if constexpr (std::is_base_of_v<SceneObject, T>) {
      ref = Ref<T>(static_cast<T*>(Map(static_cast<SceneObject*>(t))));
    } else {
      ref = Ref<T>(dynamic_cast<T*>(Map(static_cast<Component*>(t))));
    }
  }

 private:
  std::unordered_map<const SceneObject*, SceneObject*> objects_;
  std::unordered_map<const Component*, Component*> components_;
};

}  // namespace platform
