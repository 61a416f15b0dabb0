/*
 * Drives a tree of scenes, objects and components through fixed frame phases, and delivers their
 * create, enable, start, update, disable and destroy notifications. Loads are posted to the
 * main-thread queue and finish when it drains, while destroy requests mark their target dead at
 * once and free it in the Destroy phase. Unloading a scene queues its roots for destruction and
 * completes once none are left. Live components sit in live_ in registration order, and each
 * remembers its slot, so slots are emptied during a frame and compacted after the destroys.
 * Notifications run user code that can re-enter the world, so flags are set before each call and
 * state is checked again after it.
 */
#include "platform/scene/World.h"

#include <algorithm>

#include "platform/base/Failure.h"
#include "platform/base/Log.h"
#include "platform/base/Time.h"
#include "platform/routines/MainThreadQueue.h"
#include "platform/scene/WorldInternal.h"

namespace platform {
namespace {

// Worlds nest: each constructor saves the current one in previous_, and the destructor puts it
// back if this world is still the current one.
World* g_current = nullptr;

// Marks the operation done and runs its callbacks once.
void Complete(SceneOperationState& op, bool succeeded) {
  // Set before the callbacks run, so a callback that calls OnDone again has its function run at
  // once rather than added to a list already taken.
  op.done = true;
  op.succeeded = succeeded;
  auto callbacks = std::move(op.onDone);
  op.onDone.clear();
  for (auto& cb : callbacks) RunGuarded(cb);
}

}  // namespace

// A null state is what refused requests return: such an operation does not become done, has handle
// 0, and OnDone drops its function.
SceneOperation::SceneOperation(std::shared_ptr<SceneOperationState> s) : state_(std::move(s)) {}
bool SceneOperation::IsDone() const { return state_ && state_->done; }
bool SceneOperation::Succeeded() const { return state_ && state_->done && state_->succeeded; }
std::uint64_t SceneOperation::SceneHandle() const { return state_ ? state_->sceneHandle : 0; }

const std::string& SceneOperation::SceneName() const {
  static const std::string empty;
  return state_ ? state_->sceneName : empty;
}

void SceneOperation::OnDone(std::function<void()> fn) const {
  if (!state_ || !fn) return;
  if (state_->done)
    fn();
  else
    state_->onDone.push_back(std::move(fn));
}

// The kept scene stays outside scenes_, so a Single load does not unload it and LoadedScenes does
// not list it. The closing CreateScene call finds active_ null and makes "Untitled" the active
// scene.
World::World() : kept_(new Scene()) {
  previous_ = g_current;
  g_current = this;
  kept_->name_ = "KeptAcrossLoads";
  kept_->kept_ = true;
  kept_->loaded_ = true;
  kept_->handle_ = nextSceneHandle_++;
  CreateScene("Untitled");
}

World::~World() {
  // Tear down in frame terms: every object is destroyed with its notifications, then the
  // services go, so components can still unregister from them while they are freed.
  routines_.StopAll();
  invokes_.clear();
  pendingStarts_.clear();
  delayedDestroys_.clear();
  // Destroy marks and queues without removing anything from roots_, so these loops can iterate the
  // lists directly. RunDestroys then sends the notifications and frees the objects.
  for (auto& s : scenes_)
    for (auto& r : s->roots_) Destroy(r.get());
  for (auto& r : kept_->roots_) Destroy(r.get());
  RunDestroys();
  // Unloads still pending here are marked done without running their callbacks.
  for (auto& u : unloads_) u.op->done = true;
  unloads_.clear();
  scenes_.clear();
  kept_.reset();
  // Stopped a second time because the disable and destroy notifications above may have started new
  // routines.
  routines_.StopAll();
  services_.clear();
  if (g_current == this) g_current = previous_;
}

World* World::Current() { return g_current; }

// ---------------------------------------------------------------- frames

void World::Step() {
  inFrame_ = true;
  Time::BeginFrame();
  for (FramePhase p : kFramePhases) {
    phase_ = p;
    // The world's own work of a phase comes first, then the services of that phase.
    switch (p) {
      case FramePhase::Queue: MainThreadQueue::Drain(); break;
      case FramePhase::Start: RunStarts(); break;
      case FramePhase::Update: RunUpdates(false); break;
      case FramePhase::Routines: routines_.Step(); break;
      case FramePhase::LateUpdate: RunUpdates(true); break;
      default: break;
    }
    // Services go first here, so a destroy they request in this phase is carried out in the same
    // frame.
    if (p == FramePhase::Destroy) {
      RunServices(p);
      RunDestroys();
    } else {
      RunServices(p);
      if (p == FramePhase::Tweens) RunInvokes();
    }
  }
  phase_ = FramePhase::Queue;
  inFrame_ = false;
}

void World::Step(double seconds) {
  Time::AdvanceManual(seconds);
  Step();
}

void World::RunFrames(int frames, double secondsEach) {
  for (int i = 0; i < frames; ++i) Step(secondsEach);
}

void World::RunServices(FramePhase phase) {
  // The size is read again on each turn, so a service added during the phase is also called in it.
  // Indexing stays valid if the vector grows.
  for (std::size_t i = 0; i < services_.size(); ++i) {
    FrameService* s = services_[i].get();
    RunGuarded([&] { s->OnPhase(phase, *this); });
  }
}

void World::RunStarts() {
  // The list is taken over before any OnStart runs, so components queued by those calls wait for
  // the next Start phase.
  auto pending = std::move(pendingStarts_);
  pendingStarts_.clear();
  for (auto& r : pending) {
    Component* c = r.Get();
    if (!c) continue;
    // Cleared before the checks below: QueueStart ignores a component whose flag is still set, so
    // one skipped here could not be queued again.
    c->startQueued_ = false;
    if (c->started_ || !c->IsActiveAndEnabled()) continue;  // queued again when enabled
    c->started_ = true;
    RunGuarded([&] { c->OnStart(); });
  }
}

void World::RunUpdates(bool late) {
  // The count is fixed up front, so components registered during the pass wait for the next one.
  // Those removed leave a null slot, which keeps the indexes of the rest unchanged.
  const std::size_t n = live_.size();
  for (std::size_t i = 0; i < n; ++i) {
    Component* c = live_[i];
    if (!c || !c->started_ || !c->IsActiveAndEnabled()) continue;
    if (late)
      RunGuarded([&] { c->OnLateUpdate(); });
    else
      RunGuarded([&] { c->OnUpdate(); });
  }
}

void World::RunInvokes() {
  const double now = Time::GameTime();
  // Calls scheduled while these run wait for their own time, even a delay of 0 (next frame).
  std::vector<PendingInvoke> due;
  // Due calls are moved out before any of them runs, because a call may schedule or cancel others
  // and change invokes_. A call due exactly now is taken: delay 0 requested at time 5.0 runs in
  // the next RunInvokes with time 5.0 or later.
  std::erase_if(invokes_, [&](PendingInvoke& p) {
    if (!p.target) return true;
    if (p.due > now) return false;
    due.push_back(std::move(p));
    return true;
  });
  // The target is looked up again, since an earlier call in this batch may have destroyed it.
  for (auto& p : due)
    if (Component* c = p.target.Get()) RunGuarded([&] { p.call(*c); });
}

// ---------------------------------------------------------------- components

void World::Register(Component& c) {
  // Objects and components draw from the same counter, so their order values can be compared with
  // each other.
  c.order_ = nextOrder_++;
  c.slot_ = live_.size();
  live_.push_back(&c);
}

void World::Unregister(Component& c) {
  // The slot is emptied rather than erased, because RunUpdates may be walking the list by index.
  // Checking that the slot still holds this component makes a repeated call harmless.
  if (c.slot_ < live_.size() && live_[c.slot_] == &c) live_[c.slot_] = nullptr;
  c.slot_ = SIZE_MAX;
}

// Sends OnCreate once per component, even to a disabled one, then OnEnable if the component is
// enabled and has not been told yet. The flags are set before the calls, so a nested activation
// does not repeat them.
void World::NotifyActivate(Component& c) {
  if (!c.IsAlive()) return;
  if (!c.created_) {
    c.created_ = true;
    RunGuarded([&] { c.OnCreate(); });
    // OnCreate may have destroyed the component or deactivated its object, in which case it must
    // not be enabled.
    if (!c.IsAlive() || !c.object_->ActiveInHierarchy()) return;
  }
  if (c.enabled_ && !c.enabledNotified_) {
    c.enabledNotified_ = true;
    RunGuarded([&] { c.OnEnable(); });
    if (!c.started_) QueueStart(c);
  }
}

void World::NotifyDeactivate(Component& c) {
  // OnDisable is sent only to match an earlier OnEnable, so a component that was not enabled hears
  // nothing.
  if (c.enabledNotified_) {
    c.enabledNotified_ = false;
    RunGuarded([&] { c.OnDisable(); });
  }
  // Routines end with their object's activity, not with the component's own flag.
  if (!c.object_->ActiveInHierarchy()) {
    routines_.StopAllOf(c);
  }
}

void World::QueueStart(Component& c) {
  if (c.startQueued_ || c.started_) return;
  c.startQueued_ = true;
  pendingStarts_.emplace_back(&c);
}

void World::ScheduleInvoke(Component& target, std::string method, std::function<void(Component&)> call,
                           double delay) {
  // The due time is in game time, and a negative delay counts as 0.
  invokes_.push_back(PendingInvoke{Ref<Component>(&target), std::move(method), std::move(call),
                                   Time::GameTime() + std::max(0.0, delay)});
}

void World::CancelInvokes(const Component& target) {
  // Destroy calls this after the component's life flag is already false, so the match goes by
  // identity and not through Get().
  std::erase_if(invokes_, [&](const PendingInvoke& p) { return p.target.Identity() == &target; });
}

bool World::IsInvoking(const Component& target, std::string_view method) const {
  return std::any_of(invokes_.begin(), invokes_.end(), [&](const PendingInvoke& p) {
    return p.target.Get() == &target && p.method == method;
  });
}

std::size_t World::LiveComponentCount() const {
  return static_cast<std::size_t>(std::count_if(live_.begin(), live_.end(), [](Component* c) { return c != nullptr; }));
}

// ---------------------------------------------------------------- scenes

Scene& World::CreateScene(std::string name, std::string path, int buildIndex) {
  auto s = std::unique_ptr<Scene>(new Scene());
  s->name_ = std::move(name);
  s->path_ = std::move(path);
  s->buildIndex_ = buildIndex;
  s->handle_ = nextSceneHandle_++;
  s->loaded_ = true;
  Scene& ref = *s;
  scenes_.push_back(std::move(s));
  // With no active scene the new one takes over, which a Single load relies on after every old
  // scene has started unloading.
  if (!active_) active_ = &ref;
  return ref;
}

bool World::SetActiveScene(Scene& scene) {
  // Refusing the kept scene and scenes being unloaded keeps new root objects from being placed in
  // them by default.
  if (!scene.loaded_ || scene.kept_ || scene.unloading_) return false;
  active_ = &scene;
  return true;
}

std::vector<Scene*> World::LoadedScenes() const {
  std::vector<Scene*> out;
  for (auto& s : scenes_)
    if (s->loaded_) out.push_back(s.get());
  return out;
}

std::vector<Scene*> World::SearchOrder() const {
  std::vector<Scene*> out;
  // Newest scenes come first and the kept scene last. Scenes still unloading are included.
  for (auto it = scenes_.rbegin(); it != scenes_.rend(); ++it) out.push_back(it->get());
  out.push_back(kept_.get());
  return out;
}

Scene* World::FindScene(std::string_view nameOrPath) const {
  // Searches from the newest scene, so it wins when two share a name. An empty path is not
  // compared, so a scene without one cannot match an empty query by path.
  for (auto it = scenes_.rbegin(); it != scenes_.rend(); ++it)
    if ((*it)->loaded_ && ((*it)->name_ == nameOrPath || (!(*it)->path_.empty() && (*it)->path_ == nameOrPath)))
      return it->get();
  return nullptr;
}

Scene* World::SceneByHandle(std::uint64_t handle) const {
  if (kept_->handle_ == handle) return kept_.get();
  for (auto& s : scenes_)
    if (s->handle_ == handle) return s.get();
  return nullptr;
}

void World::RegisterSceneSource(std::string name, std::string path, int buildIndex, SceneBuilder build) {
  // Registering a name again replaces the earlier source. Paths are not checked for duplicates,
  // and a lookup takes the first match.
  std::erase_if(sources_, [&](const SceneSource& s) { return s.name == name; });
  sources_.push_back(SceneSource{std::move(name), std::move(path), buildIndex, std::move(build)});
}

bool World::HasSceneSource(std::string_view nameOrPath) const {
  return std::any_of(sources_.begin(), sources_.end(),
                     [&](const SceneSource& s) { return s.name == nameOrPath || s.path == nameOrPath; });
}

SceneOperation World::LoadSceneAsync(std::string_view nameOrPath, LoadSceneMode mode, bool activate) {
  auto it = std::find_if(sources_.begin(), sources_.end(),
                         [&](const SceneSource& s) { return s.name == nameOrPath || s.path == nameOrPath; });
  if (it == sources_.end()) {
    Log::Error("Scene '{}' couldn't be loaded because it is not a known scene", nameOrPath);
    return {};
  }
  // The name, path and builder are passed by value, so replacing this source before the queue
  // drains does not affect the load.
  return LoadSceneAsync(it->name, it->path, it->buildIndex, it->build, mode, activate);
}

SceneOperation World::LoadSceneAsync(std::string name, std::string path, int buildIndex, SceneBuilder build,
                                     LoadSceneMode mode, bool activate) {
  // The operation carries the scene's name at once, but its handle is filled in by FinishLoad when
  // the scene exists.
  auto op = std::make_shared<SceneOperationState>();
  op->sceneName = name;
  // The load finishes at a queue drain, never inside this call.
  MainThreadQueue::Post([this, op, name = std::move(name), path = std::move(path), buildIndex,
                         build = std::move(build), mode, activate]() mutable {
    FinishLoad(op, std::move(name), std::move(path), buildIndex, build, mode, activate);
  });
  return SceneOperation(op);
}

void World::FinishLoad(const std::shared_ptr<SceneOperationState>& op, std::string name, std::string path,
                       int buildIndex, const SceneBuilder& build, LoadSceneMode mode, bool activate) {
  // Runs before the new scene is created, so that one is not unloaded too. The old scenes stay in
  // scenes_ until CompleteUnloads, so old and new exist side by side until the Destroy phase.
  if (mode == LoadSceneMode::Single) {
    for (auto& s : scenes_)
      if (s->loaded_ && !s->unloading_) UnloadSceneAsync(*s);
  }
  Scene& scene = CreateScene(std::move(name), std::move(path), buildIndex);
  op->sceneHandle = scene.handle_;
  // 1. create every object of the scene, 2. created and enabled for the active ones.
  Scene* previousBuilding = building_;
  // While building_ is set, CreateObject and Instantiate put new roots in this scene instead of
  // the active one. The previous value is restored afterwards, so a build inside another build
  // hands control back correctly.
  building_ = &scene;
  ++buildDepth_;
  // Stays false unless the builder returns true or there is no builder. A failed scene is still
  // kept and announced; valid_ and the operation's result carry the failure.
  bool ok = false;
  RunGuarded([&] { ok = build ? build(*this, scene) : true; });
  --buildDepth_;
  building_ = previousBuilding;
  scene.valid_ = ok;
  if (buildDepth_ == 0) {
    // A copy: a root may move to the kept set (or make new roots) from its created notification.
    std::vector<Ref<SceneObject>> roots;
    for (auto& r : scene.roots_) roots.emplace_back(r.get());
    for (auto& r : roots)
      if (SceneObject* o = r.Get(); o && o->ActiveInHierarchy()) o->PropagateActivation(true);
  }
  if (mode == LoadSceneMode::Single || activate || active_ == nullptr || active_->unloading_) SetActiveScene(scene);
  // 3. the scene-loaded notification, 4. the handle completes.
  RunGuarded([&] { SceneLoaded.Raise(scene, mode); });
  Complete(*op, ok);
}

SceneOperation World::UnloadSceneAsync(Scene& scene) {
  if (scene.kept_ || !scene.loaded_) return {};
  auto op = std::make_shared<SceneOperationState>();
  op->sceneName = scene.name_;
  op->sceneHandle = scene.handle_;
  if (scene.unloading_) {
    for (auto& u : unloads_)
      if (u.sceneHandle == scene.handle_) return SceneOperation(u.op);
  }
  // Set before NextActiveScene is called, which would otherwise pick this scene again. A second
  // request finds the flag and returns the operation already pending.
  scene.unloading_ = true;
  // This only marks and queues the roots. The scene itself is removed by CompleteUnloads once its
  // root list is empty.
  for (auto& r : scene.roots_) Destroy(r.get());
  if (active_ == &scene) active_ = NextActiveScene();
  unloads_.push_back(PendingUnload{scene.handle_, op});
  return SceneOperation(op);
}

// ---------------------------------------------------------------- objects

SceneObject& World::NewRoot(std::string name, Scene& scene) {
  auto o = std::unique_ptr<SceneObject>(new SceneObject(std::move(name)));
  o->world_ = this;
  o->scene_ = &scene;
  o->order_ = nextOrder_++;
  SceneObject& ref = *o;
  scene.roots_.push_back(std::move(o));
  return ref;
}

// A parent that is a template or belongs to another world is ignored, and the object becomes a
// root. Children leave scene_ null, since it is set on roots only.
SceneObject& World::CreateObject(std::string name, SceneObject* parent) {
  if (parent && parent->world_ == this) {
    auto o = std::unique_ptr<SceneObject>(new SceneObject(std::move(name)));
    o->world_ = this;
    o->parent_ = parent;
    o->order_ = nextOrder_++;
    SceneObject& ref = *o;
    parent->children_.push_back(std::move(o));
    return ref;
  }
  Scene* target = building_ ? building_ : active_;
  if (!target) target = &CreateScene("Untitled");
  return NewRoot(std::move(name), *target);
}

// Copies the object, its living components and its living children, and records each old and new
// pair in remap. References are not remapped here: a component on the root may point at a child
// whose copy does not exist yet, so Instantiate does it once the tree is complete.
std::unique_ptr<SceneObject> World::CloneTree(const SceneObject& src, RefRemap& remap) {
  auto o = std::unique_ptr<SceneObject>(new SceneObject(src.name_));
  o->tag_ = src.tag_;
  o->layer_ = src.layer_;
  o->activeSelf_ = src.activeSelf_;
  o->world_ = this;
  o->order_ = nextOrder_++;
  o->transform_.localPosition_ = src.transform_.localPosition_;
  o->transform_.localRotation_ = src.transform_.localRotation_;
  o->transform_.localScale_ = src.transform_.localScale_;
  remap.Add(&src, o.get());
  for (auto& c : src.components_) {
    if (!c->IsAlive()) continue;
    auto copy = c->Clone();
    copy->object_ = o.get();
    remap.Add(c.get(), copy.get());
    o->components_.push_back(std::move(copy));
  }
  for (auto& ch : src.children_) {
    if (!ch->IsAlive()) continue;
    auto copy = CloneTree(*ch, remap);
    copy->parent_ = o.get();
    o->children_.push_back(std::move(copy));
  }
  return o;
}

SceneObject& World::Instantiate(const SceneObject& source, SceneObject* parent, bool keepWorld) {
  RefRemap remap;
  auto tree = CloneTree(source, remap);
  SceneObject& ref = *tree;
  // Register every component of the copy before any notification, so created-time finds see
  // the whole tree.
  std::vector<Component*> added;
  // Inactive objects are included, since their components also need a slot and remapped
  // references.
  ref.VisitDepthFirst(true, [&](const SceneObject& o) {
    for (auto& c : o.components_) added.push_back(c.get());
    return true;
  });
  for (Component* c : added) {
    Register(*c);
    c->RemapReferences(remap);
  }
  const Vec3 worldPos = source.transform_.Position();
  const Quat worldRot = source.transform_.Rotation();
  if (parent && parent->world_ == this) {
    ref.parent_ = parent;
    parent->children_.push_back(std::move(tree));
  } else {
    Scene* target = building_ ? building_ : active_;
    if (!target) target = &CreateScene("Untitled");
    ref.scene_ = target;
    target->roots_.push_back(std::move(tree));
  }
  // World position and rotation are restored, while scale stays as the copied local value. For a
  // root source at (1,0,0) and an unrotated, unscaled parent at (5,0,0), the copy's local position
  // becomes (-4,0,0); with keepWorld false it stays (1,0,0) and the copy appears at (6,0,0).
  if (keepWorld) {
    ref.transform_.SetPosition(worldPos);
    ref.transform_.SetRotation(worldRot);
  }
  // Comes last, when the copy is attached and posed, because the notifications can look at its
  // parent, scene and position.
  if (!ActivationSuspended() && ref.ActiveInHierarchy()) ref.PropagateActivation(true);
  return ref;
}

SceneObject& World::Instantiate(const SceneObject& source, Vec3 position, Quat rotation, SceneObject* parent) {
  // Place the copy before it wakes, so created-time code sees its final pose.
  ++buildDepth_;
  SceneObject& o = Instantiate(source, parent, false);
  o.transform_.SetPosition(position);
  o.transform_.SetRotation(rotation);
  --buildDepth_;
  if (!ActivationSuspended() && o.ActiveInHierarchy()) o.PropagateActivation(true);
  return o;
}

SceneObject* World::FindObject(std::string_view name) const {
  SceneObject* found = nullptr;
  VisitObjects(false, [&](const SceneObject& o) {
    if (o.Name() != name) return true;
    found = const_cast<SceneObject*>(&o);
    return false;
  });
  return found;
}

void World::KeepAcrossLoads(SceneObject& object) {
  if (object.world_ != this || !object.IsAlive()) return;
  // The whole tree moves, not just the given object, because a scene owns roots and not single
  // children.
  SceneObject& root = object.Root();
  if (root.scene_ == kept_.get()) return;
  auto self = DetachFromOwner(root);
  if (!self) return;
  // Must follow DetachFromOwner, which clears scene_.
  root.scene_ = kept_.get();
  kept_->roots_.push_back(std::move(self));
}

// Hands ownership of the object to the caller, who must store it elsewhere or let it be freed.
// Returns null if no owner holds it. The parent_ pointer is left unchanged.
std::unique_ptr<SceneObject> World::DetachFromOwner(SceneObject& o) {
  std::vector<std::unique_ptr<SceneObject>>* owner = nullptr;
  if (o.parent_)
    owner = &o.parent_->children_;
  else if (o.scene_)
    owner = &o.scene_->roots_;
  if (!owner) return nullptr;
  auto it = std::find_if(owner->begin(), owner->end(), [&](auto& p) { return p.get() == &o; });
  if (it == owner->end()) return nullptr;
  auto self = std::move(*it);
  owner->erase(it);
  o.scene_ = nullptr;
  return self;
}

void World::Destroy(SceneObject* object, double delaySeconds) {
  if (!object || object->world_ != this || !object->IsAlive()) return;  // templates are inert
  if (delaySeconds > 0) {
    delayedDestroys_.push_back(DelayedDestroy{Ref<SceneObject>(object), Time::GameTime() + delaySeconds});
    return;
  }
  // Who was enabled is still known from the components' own notification flags.
  object->destroyQueued_ = true;
  object->MarkDead();
  destroyObjects_.push_back(object);
}

void World::Destroy(Component* component) {
  if (!component || !component->object_ || component->object_->world_ != this || !component->IsAlive()) return;
  // Routines and scheduled calls end here at once, while OnDisable and OnDestroy wait for
  // DestroyQueuedComponents.
  component->life_->alive = false;
  routines_.StopAllOf(*component);
  CancelInvokes(*component);
  destroyComponents_.push_back(component);
}

void World::RunDestroys() {
  StartDueDelayedDestroys();
  // Destroyed notifications may ask for more destroys; carry those out in the same pass.
  while (!destroyComponents_.empty() || !destroyObjects_.empty()) {
    DestroyQueuedComponents();
    FreeQueuedObjects();
  }
  // Must follow the loop, because a scene counts as unloaded only when its root list is empty.
  CompleteUnloads();
  if (!active_) active_ = NextActiveScene();
  ForgetFreedSlots();
}

void World::StartDueDelayedDestroys() {
  const double now = Time::GameTime();
  std::erase_if(delayedDestroys_, [&](DelayedDestroy& d) {
    if (!d.object) return true;
    if (d.due > now) return false;
    // This adds to destroyObjects_ and leaves delayedDestroys_ alone, so it can be called while
    // that list is being filtered.
    Destroy(d.object.Get());
    return true;
  });
}

bool World::DestroyQueuedFrom(const SceneObject* o) {
  for (; o; o = o->parent_)
    if (o->destroyQueued_) return true;
  return false;
}

void World::DestroyQueuedComponents() {
  auto comps = std::move(destroyComponents_);
  destroyComponents_.clear();
  for (Component* c : comps) {
    SceneObject* o = c->object_;
    // FreeObject sends the notifications for these, so handling them here as well would deliver
    // them twice.
    if (DestroyQueuedFrom(o)) continue;  // freed with its object
    if (c->enabledNotified_) {
      c->enabledNotified_ = false;
      RunGuarded([&] { c->OnDisable(); });
    }
    if (c->created_) RunGuarded([&] { c->OnDestroy(); });
    Unregister(*c);
    auto& v = o->components_;
    // Looked up after the notifications, since they may have added components and moved the list.
    auto it = std::find_if(v.begin(), v.end(), [&](auto& p) { return p.get() == c; });
    if (it != v.end()) v.erase(it);
  }
}

void World::FreeQueuedObjects() {
  auto objects = std::move(destroyObjects_);
  destroyObjects_.clear();
  // Only the top of each destroyed subtree is freed; its descendants go with it.
  std::vector<SceneObject*> tops;
  // If B and then its parent A were destroyed, B is skipped because A is queued, and only A is
  // freed. The list is finished before anything is freed, as freeing A would leave the pointer to
  // B dangling.
  for (SceneObject* o : objects)
    if (!DestroyQueuedFrom(o->parent_)) tops.push_back(o);
  for (SceneObject* o : tops) FreeObject(*o);
}

// Unloads complete after their objects' destroyed notifications. The callbacks run once every
// finished unload is taken off the list, so one that asks for another unload does not disturb
// this pass.
void World::CompleteUnloads() {
  std::vector<std::shared_ptr<SceneOperationState>> finished;
  for (auto it = unloads_.begin(); it != unloads_.end();) {
    Scene* s = SceneByHandle(it->sceneHandle);
    // Roots found here are queued again and the unload waits for a later RunDestroys. Destroy
    // ignores those already dying.
    if (s && !s->roots_.empty()) {
      for (auto& r : s->roots_) Destroy(r.get());  // objects moved in since the request
      ++it;
      continue;
    }
    if (s) {
      s->loaded_ = false;
      // Cleared before the scene is freed; RunDestroys picks a replacement after the callbacks
      // have run.
      if (active_ == s) active_ = nullptr;
      std::erase_if(scenes_, [&](auto& p) { return p.get() == s; });
    }
    finished.push_back(std::move(it->op));
    it = unloads_.erase(it);
  }
  for (auto& op : finished) Complete(*op, true);
}

// The newest loaded scene that is not on its way out; null when there is none.
Scene* World::NextActiveScene() const {
  for (auto it = scenes_.rbegin(); it != scenes_.rend(); ++it)
    if ((*it)->loaded_ && !(*it)->unloading_) return it->get();
  return nullptr;
}

// Forgets freed slots once they are a quarter of the list, keeping creation order.
void World::ForgetFreedSlots() {
  // The holes must exceed a quarter, rounded down: with 10 slots the limit is 2, so the third hole
  // triggers compaction.
  if (std::count(live_.begin(), live_.end(), nullptr) <= static_cast<std::ptrdiff_t>(live_.size() / 4)) return;
  std::erase(live_, nullptr);
  // Slots must match the new positions, or Unregister would fail to find the component and leave a
  // pointer to freed memory.
  for (std::size_t i = 0; i < live_.size(); ++i) live_[i]->slot_ = i;
}

void World::FreeObject(SceneObject& top) {
  // Disabled, then destroyed, parents before children.
  std::vector<SceneObject*> subtree;
  // Walks children_ directly because VisitDepthFirst skips dying objects, which are the ones
  // wanted here.
  std::function<void(SceneObject&)> collect = [&](SceneObject& o) {
    subtree.push_back(&o);
    for (auto& ch : o.children_) collect(*ch);
  };
  collect(top);
  for (SceneObject* o : subtree) {
    // Indexed with the size read on each turn, because a notification may add components to this
    // object. All its components are disabled before the first is destroyed.
    for (std::size_t i = 0; i < o->components_.size(); ++i) {
      Component& c = *o->components_[i];
      if (c.enabledNotified_) {
        c.enabledNotified_ = false;
        RunGuarded([&] { c.OnDisable(); });
      }
    }
    for (std::size_t i = 0; i < o->components_.size(); ++i) {
      Component& c = *o->components_[i];
      if (c.created_) RunGuarded([&] { c.OnDestroy(); });
    }
  }
  // Components added during those notifications are collected again here.
  subtree.clear();
  collect(top);
  for (SceneObject* o : subtree)
    for (auto& c : o->components_) {
      // Every component is cut off from routines and live_ before the memory goes, including those
      // that received no notifications.
      c->life_->alive = false;
      routines_.StopAllOf(*c);
      Unregister(*c);
    }
  auto owned = DetachFromOwner(top);
  // Dropping the top object frees the whole subtree, since each object owns its children and
  // components.
  owned.reset();
}

}  // namespace platform
