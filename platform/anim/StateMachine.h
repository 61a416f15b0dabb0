#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace platform {

// Data of an animation state machine: parameters, and per layer its states and transitions.
// Content files describe controllers in JSON (see FromJson); the Animator component runs them.

enum class ParamType { Float, Int, Bool, Trigger };
std::string_view ParamTypeName(ParamType type);

struct AnimatorParameter {
  std::string name;
  ParamType type = ParamType::Trigger;
  float defaultFloat = 0;
  int defaultInt = 0;
  bool defaultBool = false;
};

// Calls `method` on the animated object's components when the state passes normalizedTime.
struct AnimationEvent {
  float normalizedTime = 0;
  std::string method;
};

struct AnimatorState {
  std::string name;
  float length = 1;   // seconds of one pass at speed 1
  bool loop = false;  // only changes how exit times and events repeat; the time keeps growing
  float speed = 1;
  std::vector<AnimationEvent> events;
};

enum class ConditionMode {
  If,         // trigger set, or bool true
  IfNot,      // bool false
  Equals,     // int
  NotEquals,  // int
  Greater,    // int or float
  Less,       // int or float
};

struct TransitionCondition {
  std::string parameter;
  ConditionMode mode = ConditionMode::If;
  float threshold = 0;  // compared with int and float parameters
};

struct AnimatorTransition {
  bool fromAnyState = false;
  std::string from;  // ignored for any-state transitions
  std::string to;
  std::vector<TransitionCondition> conditions;  // all must hold
  // Normalised time of the source from which the transition may be taken; none: at any time.
  std::optional<float> exitTime;
  float duration = 0;  // seconds of crossfade; 0 switches at once
  float offset = 0;    // normalised time the destination starts at
  // Any-state transitions only: whether one may restart the state it leads to.
  bool canTransitionToSelf = true;
};

struct AnimatorLayer {
  std::string name;
  std::vector<AnimatorState> states;
  std::vector<AnimatorTransition> transitions;
  std::string defaultState;  // empty: the first state

  const AnimatorState* FindState(std::string_view stateName) const;
  int StateIndex(std::string_view stateName) const;  // -1 when unknown
};

struct AnimatorController {
  std::string name;
  std::vector<AnimatorParameter> parameters;
  std::vector<AnimatorLayer> layers;

  const AnimatorParameter* FindParameter(std::string_view parameterName) const;
  int ParameterIndex(std::string_view parameterName) const;  // -1 when unknown

  // Reads a controller without throwing; nullopt and a message naming the JSON path on failure.
  // {
  //   "name": "Mascot",
  //   "parameters": [{"name": "wave", "type": "Trigger"}, {"name": "count", "type": "Int", "default": 0}],
  //   "layers": [{
  //     "name": "Base", "defaultState": "Idle",
  //     "states": [{"name": "Idle", "length": 2, "loop": true, "speed": 1,
  //                 "events": [{"time": 0.5, "method": "PlayStep"}]}],
  //     "transitions": [{"from": "Idle" or "*" (any state), "to": "Wave",
  //                      "conditions": [{"parameter": "wave"}, {"parameter": "count", "mode": "Greater", "value": 2}],
  //                      "exitTime": 0.9, "duration": 0.25, "offset": 0, "canTransitionToSelf": true}]
  //   }]
  // }
  // A controller with one layer may give "states", "transitions" and "defaultState" at the top.
  // A condition's mode defaults to If for triggers, to If/IfNot from "value" for bools, and to
  // Equals for ints; floats need Greater or Less.
  static std::optional<AnimatorController> FromJson(const nlohmann::json& json, std::string& error);

  // Checks names and references (states, parameters, condition modes); "" when sound.
  std::string Validate() const;
};

}  // namespace platform
