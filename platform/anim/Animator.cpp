/*
 * Plays the state machine of a shared, read-only controller, keeping parameter values and layer
 * positions in a separate run state. That run state is built on first use and rebuilt when the
 * controller pointer changes, so the methods that need it go through Run first. In the animation
 * phase AnimatorSystem advances the active animators; each layer moves its time, fires the events
 * it passed, then continues a fade or looks for a transition. Events call methods on sibling
 * components, which may destroy the animator, swap the controller or change state. After such
 * calls the code therefore checks liveness, the built controller and the layer's serial before it
 * goes on.
 */
#include "platform/anim/Animator.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

#include "platform/base/Failure.h"
#include "platform/base/Log.h"
#include "platform/base/Time.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"

namespace platform {

namespace {

// Accessors that return references need an object that outlives the call when there is no state or
// controller to refer to.
const std::string kEmpty;
const std::vector<AnimatorParameter> kNoParameters;

// A huge step on a short looping state must not fire its events without end.
constexpr int kMaxPassesPerUpdate = 64;

}  // namespace

// "controller" in content is an inline controller document; null leaves the animator without one.
template <>
struct FieldCodec<std::shared_ptr<const AnimatorController>> {
  static bool Read(const nlohmann::json& v, std::shared_ptr<const AnimatorController>& out, FieldReader&,
                   std::string& error) {
    if (v.is_null()) {
      out.reset();
      return true;
    }
    auto c = AnimatorController::FromJson(v, error);
    // On a parse failure the field keeps its former value and error carries the reason.
    if (!c) return false;
    out = std::make_shared<const AnimatorController>(std::move(*c));
    return true;
  }
};

void Animator::Register() {
  ComponentRegistry::Instance()
      .Register<Animator>("Animator")
      .Field("controller", &Animator::controller)
      .Field("speed", &Animator::speed);
}

// ---------------------------------------------------------------- runtime

Animator::Runtime* Animator::Run() {
  if (!controller) return nullptr;
  Runtime& r = *run_;
  // The usual path: the same controller object keeps its run state. A different object, even with
  // equal content, resets parameters and layers.
  if (r.built == controller.get()) return &r;
  r = Runtime{};
  r.built = controller.get();
  // Holding on to the controller keeps a later one from reusing its address and passing the
  // pointer check above.
  r.keep = controller;
  const auto& params = controller->parameters;
  // All three arrays have one slot per parameter, so a parameter's index works in whichever array
  // its type uses. Triggers share the bool array.
  r.floats.resize(params.size(), 0.0f);
  r.ints.resize(params.size(), 0);
  r.bools.resize(params.size(), false);
  for (std::size_t i = 0; i < params.size(); ++i) {
    r.floats[i] = params[i].defaultFloat;
    r.ints[i] = params[i].defaultInt;
    // Triggers start unset whatever default the content gives them.
    r.bools[i] = params[i].type == ParamType::Bool && params[i].defaultBool;
  }
  r.layers.resize(controller->layers.size());
  for (std::size_t li = 0; li < controller->layers.size(); ++li) {
    const auto& layer = controller->layers[li];
    // A layer without states keeps a negative state index, which StateOf turns into null and
    // UpdateLayer skips.
    if (layer.states.empty()) continue;
    // StateIndex gives a negative value for an unknown name, so a wrong default state falls back
    // to the first one.
    int first = layer.defaultState.empty() ? 0 : std::max(0, layer.StateIndex(layer.defaultState));
    // Events at the entry point wait for the first update, because even a getter can trigger this
    // build and must not call out to other components.
    Enter(static_cast<int>(li), first, 0, false);
  }
  return &r;
}

const Animator::Runtime* Animator::RunIfReady() const {
  // Building the run-time state on first use is not an observable change.
  return const_cast<Animator*>(this)->Run();
}

// Turns a name into an index, or -1 when the controller, the parameter or the expected type is
// missing. It builds the run state first, so callers may index run_ directly after a result of 0
// or more.
int Animator::Param(std::string_view name, ParamType type, bool warn) const {
  const Runtime* r = RunIfReady();
  if (!r) {
    if (warn) Log::Warning("Animator on '{}' has no controller.", Object().Name());
    return -1;
  }
  int i = controller->ParameterIndex(name);
  if (i < 0) {
    if (warn) Log::Warning("Parameter '{}' does not exist.", name);
    return -1;
  }
  ParamType actual = controller->parameters[static_cast<std::size_t>(i)].type;
  if (actual != type) {
    if (warn) Log::Warning("Parameter '{}' is of type {}, not {}.", name, ParamTypeName(actual), ParamTypeName(type));
    return -1;
  }
  return i;
}

// Checks both indices against the current controller, so a stale or unset state gives null rather
// than an access out of range.
const AnimatorState* Animator::StateOf(int layer, const StateRun& r) const {
  if (!controller || r.state < 0 || layer < 0 || static_cast<std::size_t>(layer) >= controller->layers.size())
    return nullptr;
  const auto& states = controller->layers[static_cast<std::size_t>(layer)].states;
  return static_cast<std::size_t>(r.state) < states.size() ? &states[static_cast<std::size_t>(r.state)] : nullptr;
}

double Animator::Normalized(int layer, const StateRun& r) const {
  const AnimatorState* s = StateOf(layer, r);
  if (!s) return 0;
  // The whole part counts finished passes: 5 seconds into a state of length 2 is 2.5. A state
  // without length counts as finished at once.
  return s->length > 0 ? r.time / s->length : 1.0;
}

// ---------------------------------------------------------------- parameters

const std::vector<AnimatorParameter>& Animator::Parameters() const {
  return controller ? controller->parameters : kNoParameters;
}

bool Animator::HasParameter(std::string_view name, ParamType type) const {
  // Asks the controller directly, so a query neither builds the run state nor logs a warning.
  const AnimatorParameter* p = controller ? controller->FindParameter(name) : nullptr;
  return p && p->type == type;
}

void Animator::SetTrigger(std::string_view name) {
  // The trigger stays set until a transition that names it is taken or ResetTrigger clears it.
  if (int i = Param(name, ParamType::Trigger, true); i >= 0) run_->bools[static_cast<std::size_t>(i)] = true;
}
void Animator::ResetTrigger(std::string_view name) {
  if (int i = Param(name, ParamType::Trigger, true); i >= 0) run_->bools[static_cast<std::size_t>(i)] = false;
}
void Animator::SetInteger(std::string_view name, int value) {
  if (int i = Param(name, ParamType::Int, true); i >= 0) run_->ints[static_cast<std::size_t>(i)] = value;
}
void Animator::SetBool(std::string_view name, bool value) {
  if (int i = Param(name, ParamType::Bool, true); i >= 0) run_->bools[static_cast<std::size_t>(i)] = value;
}
void Animator::SetFloat(std::string_view name, float value) {
  if (int i = Param(name, ParamType::Float, true); i >= 0) run_->floats[static_cast<std::size_t>(i)] = value;
}
int Animator::GetInteger(std::string_view name) const {
  int i = Param(name, ParamType::Int, true);
  return i < 0 ? 0 : run_->ints[static_cast<std::size_t>(i)];
}
bool Animator::GetBool(std::string_view name) const {
  int i = Param(name, ParamType::Bool, true);
  return i >= 0 && run_->bools[static_cast<std::size_t>(i)];
}
float Animator::GetFloat(std::string_view name) const {
  int i = Param(name, ParamType::Float, true);
  return i < 0 ? 0.0f : run_->floats[static_cast<std::size_t>(i)];
}
bool Animator::IsTriggerSet(std::string_view name) const {
  int i = Param(name, ParamType::Trigger, true);
  return i >= 0 && run_->bools[static_cast<std::size_t>(i)];
}

// ---------------------------------------------------------------- states

bool Animator::Play(std::string_view stateName, int layer, float normalizedTime) {
  Runtime* r = Run();
  if (!r) {
    Log::Warning("Animator on '{}' has no controller.", Object().Name());
    return false;
  }
  if (layer < 0 || static_cast<std::size_t>(layer) >= r->layers.size()) {
    Log::Warning("Animator.Play: invalid layer index {}.", layer);
    return false;
  }
  int state = controller->layers[static_cast<std::size_t>(layer)].StateIndex(stateName);
  if (state < 0) {
    Log::Warning("Animator.Play: state '{}' could not be found on layer {}.", stateName, layer);
    return false;
  }
  // Negative start times become 0. Entering drops a running fade, and events at the start point
  // fire on the next update.
  Enter(layer, state, std::max(0.0f, normalizedTime), false);
  return true;
}

int Animator::LayerCount() const { return controller ? static_cast<int>(controller->layers.size()) : 0; }

const std::string& Animator::CurrentStateName(int layer) const {
  const Runtime* r = RunIfReady();
  if (!r || layer < 0 || static_cast<std::size_t>(layer) >= r->layers.size()) return kEmpty;
  const AnimatorState* s = StateOf(layer, r->layers[static_cast<std::size_t>(layer)].current);
  return s ? s->name : kEmpty;
}

bool Animator::IsInState(int layer, std::string_view stateName) const {
  const AnimatorState* s = nullptr;
  if (const Runtime* r = RunIfReady(); r && layer >= 0 && static_cast<std::size_t>(layer) < r->layers.size())
    s = StateOf(layer, r->layers[static_cast<std::size_t>(layer)].current);
  return s && s->name == stateName;
}

float Animator::CurrentNormalizedTime(int layer) const {
  const Runtime* r = RunIfReady();
  if (!r || layer < 0 || static_cast<std::size_t>(layer) >= r->layers.size()) return 0;
  return static_cast<float>(Normalized(layer, r->layers[static_cast<std::size_t>(layer)].current));
}

bool Animator::IsInTransition(int layer) const {
  const Runtime* r = RunIfReady();
  return r && layer >= 0 && static_cast<std::size_t>(layer) < r->layers.size() &&
         r->layers[static_cast<std::size_t>(layer)].next.state >= 0;
}

const std::string& Animator::NextStateName(int layer) const {
  if (!IsInTransition(layer)) return kEmpty;
  const AnimatorState* s = StateOf(layer, run_->layers[static_cast<std::size_t>(layer)].next);
  return s ? s->name : kEmpty;
}

float Animator::NextNormalizedTime(int layer) const {
  if (!IsInTransition(layer)) return 0;
  return static_cast<float>(Normalized(layer, run_->layers[static_cast<std::size_t>(layer)].next));
}

// Makes a state current at once and ends any fade. With fireNow the events exactly at the entry
// point run inside this call; otherwise entryPending leaves them to the next update.
void Animator::Enter(int layer, int state, double normalizedTime, bool fireNow) {
  LayerRun& l = run_->layers[static_cast<std::size_t>(layer)];
  StateRun s;
  s.state = state;
  s.entryTime = normalizedTime;
  const AnimatorState* data = StateOf(layer, s);
  // Time is kept in seconds of the state: entering a 2 second state at 0.25 starts it at 0.5.
  s.time = data ? normalizedTime * data->length : 0;
  s.entryPending = !fireNow;
  l.current = s;
  l.next = StateRun{};
  l.fadeElapsed = l.fadeDuration = 0;
  // The new serial tells code further up the call stack, such as UpdateLayer or FireEvents, that
  // the state it was handling has been replaced.
  ++l.serial;
  // From and to are equal and the range is inclusive, so only events at exactly this time match.
  if (fireNow) FireEvents(layer, l.current, normalizedTime, normalizedTime, true);
}

// ---------------------------------------------------------------- update

void Animator::Advance(double seconds) {
  // Held for the whole update, so an event that swaps the controller cannot free the data in use.
  std::shared_ptr<const AnimatorController> hold = controller;
  if (!Run()) return;
  // The animator's speed applies to state times and fades alike; a state's own speed is applied
  // later, to its time only.
  const double step = seconds * static_cast<double>(speed);
  for (std::size_t li = 0; li < run_->layers.size(); ++li) {
    UpdateLayer(static_cast<int>(li), step);
    // Once a callback has destroyed the animator or rebuilt the run state, the remaining layers no
    // longer belong to this update.
    if (!IsAlive() || run_->built != hold.get()) return;
  }
}

void Animator::UpdateLayer(int layer, double seconds) {
  const AnimatorController* built = run_->built;
  // Looks the layer up afresh on each use, since an event can rebuild run_ and leave an older
  // reference dangling.
  auto layerRun = [&]() -> LayerRun& { return run_->layers[static_cast<std::size_t>(layer)]; };
  auto still = [&](std::uint64_t serial) {
    return IsAlive() && run_->built == built && layerRun().serial == serial;
  };

  LayerRun& l = layerRun();
  const AnimatorState* s = StateOf(layer, l.current);
  if (!s) return;
  const std::uint64_t serial = l.serial;

  // Read before the flag is cleared: the first update after an entry includes its starting point,
  // later ones exclude it so that no event fires twice.
  const bool inclusive = l.current.entryPending;
  const double from = Normalized(layer, l.current);
  // The time is not wrapped for looping states; event and exit checks work on the growing pass
  // count.
  l.current.time += seconds * s->speed;
  l.current.entryPending = false;
  const double to = Normalized(layer, l.current);
  if (!FireEvents(layer, l.current, from, to, inclusive) || !still(serial)) return;

  // During a fade both states advance and fire events, the current one first. No new transition is
  // considered until the fade has ended.
  if (layerRun().next.state >= 0) {
    LayerRun& f = layerRun();
    const AnimatorState* ns = StateOf(layer, f.next);
    if (!ns) return;
    const bool nInclusive = f.next.entryPending;
    const double nFrom = Normalized(layer, f.next);
    f.next.time += seconds * ns->speed;
    f.next.entryPending = false;
    if (!FireEvents(layer, f.next, nFrom, Normalized(layer, f.next), nInclusive) || !still(serial)) return;
    LayerRun& g = layerRun();
    // Fades run on the scaled step, so at animator speed 2 a fade of 0.5 takes a quarter of a
    // second.
    g.fadeElapsed += seconds;
    if (g.fadeElapsed >= g.fadeDuration) {
      // The incoming state keeps the time it built up during the fade instead of starting again.
      g.current = g.next;
      g.next = StateRun{};
      g.fadeElapsed = g.fadeDuration = 0;
      ++g.serial;
    }
    return;
  }

  // Any-state transitions are tried first, then the state's own, each in the order given.
  const AnimatorLayer& data = controller->layers[static_cast<std::size_t>(layer)];
  const AnimatorTransition* taken = nullptr;
  int dest = -1;
  for (int pass = 0; pass < 2 && !taken; ++pass) {
    for (const auto& t : data.transitions) {
      if (pass == 0 ? !t.fromAnyState : (t.fromAnyState || t.from != s->name)) continue;
      int d = data.StateIndex(t.to);
      // A transition to a state this layer does not have is passed over, and the search goes on.
      if (d < 0) continue;
      if (t.fromAnyState && d == layerRun().current.state && !t.canTransitionToSelf) continue;
      if (t.exitTime && !ExitTimeReached(*s, t, from, to, inclusive)) continue;
      if (!ConditionsHold(t)) continue;
      taken = &t;
      dest = d;
      break;
    }
  }
  if (!taken) return;

  // Only the taken transition uses up its triggers, and it does so before any entry event runs, so
  // a trigger set again by such an event survives.
  for (const auto& c : taken->conditions) {
    int i = controller->ParameterIndex(c.parameter);
    if (i >= 0 && controller->parameters[static_cast<std::size_t>(i)].type == ParamType::Trigger)
      run_->bools[static_cast<std::size_t>(i)] = false;
  }
  if (taken->duration <= 0) {
    // Without a fade the new state takes over at once, and its entry events fire in this update.
    Enter(layer, dest, taken->offset, true);
    return;
  }
  // Starting a fade leaves the serial alone, because the current state is still the same one.
  LayerRun& f = layerRun();
  StateRun n;
  n.state = dest;
  n.entryTime = taken->offset;
  n.time = taken->offset * data.states[static_cast<std::size_t>(dest)].length;
  f.next = n;
  f.fadeElapsed = 0;
  f.fadeDuration = taken->duration;
  // Fires what sits exactly at the offset; the next update then starts just after it.
  FireEvents(layer, f.next, n.entryTime, n.entryTime, true);
}

bool Animator::ExitTimeReached(const AnimatorState& s, const AnimatorTransition& t, double from, double to,
                               bool inclusive) {
  const double e = *t.exitTime;
  // A looping state offers an exit time below 1 once per pass; otherwise it stays open once reached.
  if (!(s.loop && e < 1)) return to >= e;
  // Finds the first pass k whose exit point k + e is not before from. With e = 0.75, moving from
  // 1.6 to 1.8 gives k = 1 and the point 1.75, which was crossed.
  double k = std::max(0.0, std::ceil(from - e));
  // A point exactly at from was already offered by the previous update, so the next pass is used.
  if (!inclusive && k + e <= from) k += 1;
  return k + e <= to;
}

// All conditions must hold; an empty list passes, and an unknown parameter blocks the transition.
bool Animator::ConditionsHold(const AnimatorTransition& t) const {
  for (const auto& c : t.conditions) {
    int i = controller->ParameterIndex(c.parameter);
    if (i < 0) return false;
    const auto idx = static_cast<std::size_t>(i);
    switch (controller->parameters[idx].type) {
      case ParamType::Trigger:
        if (!run_->bools[idx]) return false;
        break;
      case ParamType::Bool:
        // IfNot asks for false; every other mode on a bool asks for true.
        if (run_->bools[idx] != (c.mode != ConditionMode::IfNot)) return false;
        break;
      case ParamType::Int: {
        const int v = run_->ints[idx];
        const float th = c.threshold;
        bool ok = false;
        switch (c.mode) {
          case ConditionMode::Equals: ok = static_cast<float>(v) == th; break;
          case ConditionMode::NotEquals: ok = static_cast<float>(v) != th; break;
          case ConditionMode::Greater: ok = static_cast<float>(v) > th; break;
          case ConditionMode::Less: ok = static_cast<float>(v) < th; break;
          // Modes without a meaning for integers leave ok false and block the transition.
          default: break;
        }
        if (!ok) return false;
        break;
      }
      case ParamType::Float: {
        const float v = run_->floats[idx];
        // Floats support only Greater and Less. The negated comparisons also make a NaN value
        // fail.
        if (c.mode == ConditionMode::Greater ? !(v > c.threshold)
                                             : c.mode == ConditionMode::Less ? !(v < c.threshold) : true)
          return false;
        break;
      }
    }
  }
  return true;
}

// Calls the events between from and to in time order. A false result means a callback changed the
// animator so much that the caller must stop; having nothing to fire counts as true.
bool Animator::FireEvents(int layer, const StateRun& r, double from, double to, bool inclusive) {
  const AnimatorState* s = StateOf(layer, r);
  // Time running backwards, as with a negative speed, fires no events.
  if (!s || s->events.empty() || to < from) return true;
  struct Due {
    double at;
    std::size_t index;
  };
  std::vector<Due> due;
  for (std::size_t i = 0; i < s->events.size(); ++i) {
    const double t = s->events[i].normalizedTime;
    if (!s->loop) {
      if ((inclusive ? t >= from : t > from) && t <= to) due.push_back({t, i});
      continue;
    }
    // Starts at the first pass that can contain the event. For an event at 0.25 and a step from
    // 0.9 to 2.3, k starts at 1 and the event is due at 1.25 and 2.25.
    double k = std::max(0.0, std::ceil(from - t));
    if (!inclusive && k + t <= from) k += 1;
    // The limit counts per event, so one event is queued at most 64 times in a call.
    for (int n = 0; k + t <= to && n < kMaxPassesPerUpdate; ++n, k += 1) due.push_back({k + t, i});
  }
  if (due.empty()) return true;
  // A stable sort keeps events due at the same moment in the order the state lists them.
  std::stable_sort(due.begin(), due.end(), [](const Due& a, const Due& b) { return a.at < b.at; });
  // The names are copied before the first call, so the loop does not depend on the state's event
  // list while callbacks run.
  std::vector<std::string> methods;
  methods.reserve(due.size());
  for (const auto& d : due) methods.push_back(s->events[d.index].method);

  const AnimatorController* built = run_->built;
  const std::uint64_t serial = run_->layers[static_cast<std::size_t>(layer)].serial;
  for (const auto& m : methods) {
    CallEvent(m);
    // A callee may destroy or switch off the animator, or move it to another state.
    if (!IsAlive() || !IsActiveAndEnabled() || run_->built != built ||
        run_->layers[static_cast<std::size_t>(layer)].serial != serial)
      return false;
  }
  return true;
}

bool Animator::CallEvent(const std::string& method) {
  // Receivers are collected before any is called, because a method may add or remove components
  // and upset the walk over the object.
  std::vector<Ref<Component>> receivers;
  const SceneObject& o = Object();
  for (std::size_t i = 0; i < o.ComponentCount(); ++i) {
    Component* c = o.ComponentAt(i);
    if (c && c->IsAlive() && ComponentRegistry::Instance().FindMethod(c->TypeName(), method))
      receivers.emplace_back(c);
  }
  if (receivers.empty()) {
    Log::Warning("AnimationEvent '{}' on '{}' has no receiver.", method, o.Name());
    return false;
  }
  for (auto& ref : receivers) {
    Component* c = ref.Get();
    // An earlier receiver may have destroyed this one.
    if (!c) continue;
    RunGuarded([&] { CallMethodByName(*c, method); });
  }
  return true;
}

void Animator::OnCreate() {
  // There is no matching removal here: the system drops references to dead animators at the start
  // of its animation phase.
  if (World* w = GetWorld()) w->Service<AnimatorSystem>().Add(*this);
}

// ---------------------------------------------------------------- system

void AnimatorSystem::OnPhase(FramePhase phase, World&) {
  if (phase != FramePhase::Animation) return;
  std::erase_if(animators_, [](const Ref<Animator>& a) { return !a; });
  const double dt = Time::DeltaTime();
  // The count is fixed before the loop, so animators added by an event wait for the next frame.
  // Access by index stays valid if the list grows meanwhile.
  const std::size_t n = animators_.size();
  for (std::size_t i = 0; i < n; ++i) {
    Animator* a = animators_[i].Get();
    // Inactive animators stay listed and continue from where they stopped once they are active
    // again.
    if (!a || !a->IsActiveAndEnabled()) continue;
    RunGuarded([&] { a->Advance(dt); });
  }
}

}  // namespace platform
