#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/StateMachine.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/scene/World.h"

namespace platform {

// Runs an AnimatorController on its object: parameters, the current state of each layer, and
// the animation events of those states. The AnimatorSystem advances it on scaled game time.
//
// Time and events:
//  - Normalised time is time in the state / its length. It keeps growing past 1 for every state,
//    looping or not; a looping state's pass count is its whole part.
//  - Each update first advances the states by delta × speed, fires the events crossed, then
//    takes at most one transition per layer. Triggers are consumed by the transition that uses
//    them; an unused trigger stays set until used or reset.
//  - An event fires once each time normalised time crosses its time (for a looping state again
//    on every pass). Events at the time a state is entered at fire on entering it: at once when
//    a transition enters it, in the next update after Play.
//  - An entered state starts at the transition's offset. During a crossfade the source stays the
//    current state, both states advance and fire events, and no other transition is taken.
//  - A disabled animator, or one on an inactive object, keeps its state and does not advance.
class Animator : public Component {
  QV_COMPONENT(Animator)
 public:
  static void Register();

  // Shared, read-only: copies of an object share their controller's data.
  std::shared_ptr<const AnimatorController> controller;
  float speed = 1;  // multiplies every state's speed

  Animator() = default;
  explicit Animator(std::shared_ptr<const AnimatorController> c) : controller(std::move(c)) {}

  bool HasController() const { return controller != nullptr; }
  void SetController(std::shared_ptr<const AnimatorController> c) { controller = std::move(c); }
  // The controller's parameters (names and types); empty without a controller.
  const std::vector<AnimatorParameter>& Parameters() const;
  bool HasParameter(std::string_view name, ParamType type) const;

  // Unknown names log "Parameter 'x' does not exist." and change nothing.
  void SetTrigger(std::string_view name);
  void ResetTrigger(std::string_view name);
  void SetInteger(std::string_view name, int value);
  void SetBool(std::string_view name, bool value);
  void SetFloat(std::string_view name, float value);
  int GetInteger(std::string_view name) const;
  bool GetBool(std::string_view name) const;
  float GetFloat(std::string_view name) const;
  bool IsTriggerSet(std::string_view name) const;

  // Jumps to a state at a normalised time, cancelling a crossfade. False (and a warning) for an
  // unknown state or layer.
  bool Play(std::string_view stateName, int layer = 0, float normalizedTime = 0);

  int LayerCount() const;
  // "" without a controller or for a layer without states.
  const std::string& CurrentStateName(int layer = 0) const;
  bool IsInState(int layer, std::string_view stateName) const;
  float CurrentNormalizedTime(int layer = 0) const;
  bool IsInTransition(int layer = 0) const;
  const std::string& NextStateName(int layer = 0) const;  // "" when not in a crossfade
  float NextNormalizedTime(int layer = 0) const;

  // One update of `seconds` of game time; the AnimatorSystem calls it every frame.
  void Advance(double seconds);

  void OnCreate() override;

 private:
  struct StateRun {
    int state = -1;
    double time = 0;           // seconds into the state, speed applied
    bool entryPending = false;  // events at the entry time still to fire
    double entryTime = 0;       // normalised time it was entered at
  };
  struct LayerRun {
    StateRun current;
    StateRun next;  // state of a crossfade, when next.state >= 0
    double fadeElapsed = 0;
    double fadeDuration = 0;
    std::uint64_t serial = 0;  // bumped by every change of state, to notice changes made by events
  };
  struct Runtime {
    const AnimatorController* built = nullptr;  // controller the values below belong to
    std::shared_ptr<const AnimatorController> keep;
    std::vector<float> floats;
    std::vector<int> ints;
    std::vector<bool> bools;  // bools and triggers
    std::vector<LayerRun> layers;
  };

  Runtime* Run();
  const Runtime* RunIfReady() const;
  int Param(std::string_view name, ParamType type, bool warn) const;
  const AnimatorState* StateOf(int layer, const StateRun& r) const;
  double Normalized(int layer, const StateRun& r) const;
  void Enter(int layer, int state, double normalizedTime, bool fireNow);
  void UpdateLayer(int layer, double seconds);
  // Fires the events of a state crossed from `from` to `to` (from itself too when inclusive).
  // False when the animator changed state, died or was switched off meanwhile.
  bool FireEvents(int layer, const StateRun& r, double from, double to, bool inclusive);
  bool CallEvent(const std::string& method);
  bool ConditionsHold(const AnimatorTransition& t) const;
  static bool ExitTimeReached(const AnimatorState& s, const AnimatorTransition& t, double from, double to,
                              bool inclusive);

  // Parameter values and states are run-time only: a copy starts afresh from the defaults.
  Transient<Runtime> run_;
};

// Advances every enabled animator on an active object in FramePhase::Animation, in the order the
// animators were created.
class AnimatorSystem : public FrameService {
 public:
  explicit AnimatorSystem(World&) {}
  void OnPhase(FramePhase phase, World& world) override;
  void Add(Animator& animator) { animators_.emplace_back(&animator); }
  std::size_t Count() const { return animators_.size(); }

 private:
  std::vector<Ref<Animator>> animators_;
};

}  // namespace platform
