/*
 * Turns parsed JSON into an AnimatorController and checks the result. FromJson drives a Reader
 * whose methods fill plain structs and return false at the first problem, after writing one
 * message into the error string they share with the caller; each caller just passes the false on.
 * Parameters are read before layers, because a condition looks up its parameter's type to decide
 * how its own fields are read. Validate then runs on the assembled controller and covers what
 * needs the whole picture: duplicate names, references between states, and whether a condition's
 * mode suits its parameter.
 */
#include "platform/anim/StateMachine.h"

#include <cctype>
#include <cmath>
#include <exception>
#include <initializer_list>
#include <utility>

namespace platform {

namespace {

// Limits on what a content file may ask for.
constexpr std::size_t kMaxLayers = 32;
// The caps apply per list, not per file: states and transitions count per layer, conditions per
// transition, events per state. So 32 layers of 512 states, 16384 in all, still pass.
constexpr std::size_t kMaxStates = 512;
constexpr std::size_t kMaxTransitions = 2048;
constexpr std::size_t kMaxParameters = 256;
constexpr std::size_t kMaxConditions = 32;
constexpr std::size_t kMaxEvents = 256;
// Counted in bytes, as std::string::size does: 200 letters of two UTF-8 bytes each make 400 and
// are refused.
constexpr std::size_t kMaxNameLength = 256;

// Used for the fixed words of the format, parameter types and condition modes. Names of states and
// parameters are compared exactly instead.
bool SameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // The casts to unsigned char matter: std::tolower is undefined for negative values, which a
  // plain char can hold for non-ASCII bytes.
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// Reads one JSON object; every failure sets a message with the JSON path of the offending value.
class Reader {
 public:
  explicit Reader(std::string& error) : error_(error) {}

  // Returns false in all cases, so a caller can report and leave in one statement. The empty path
  // stands for the document root and is printed as "/"; a text that is too long gives, for
  // example, "/layers/0/name: text too long".
  bool Fail(const std::string& path, const std::string& what) {
    error_ = (path.empty() ? std::string("/") : path) + ": " + what;
    return false;
  }

  // Call this before the field readers. They look keys up with find, which finds nothing in a
  // value that is not an object, so a list or a number would otherwise pass as an object with its
  // optional fields left out. Refusing unknown keys also turns a misspelt optional field into an
  // error instead of a silent default.
  bool CheckKeys(const nlohmann::json& obj, const std::string& path, std::initializer_list<std::string_view> known) {
    if (!obj.is_object()) return Fail(path, "expected an object");
    for (auto it = obj.begin(); it != obj.end(); ++it) {
      bool ok = false;
      for (auto k : known) ok = ok || it.key() == k;
      if (!ok) return Fail(path, "unknown field '" + it.key() + "'");
    }
    return true;
  }

  // A missing optional text leaves out untouched, so the caller's default stays. With required
  // set, both a missing and an empty text fail; without it, an empty one is accepted.
  bool Name(const nlohmann::json& obj, const std::string& path, const char* key, std::string& out, bool required) {
    auto it = obj.find(key);
    if (it == obj.end()) return required ? Fail(path, std::string("missing '") + key + "'") : true;
    if (!it->is_string()) return Fail(path + "/" + key, "expected a text");
    const auto& s = it->get_ref<const std::string&>();
    if (s.size() > kMaxNameLength) return Fail(path + "/" + key, "text too long");
    if (required && s.empty()) return Fail(path + "/" + key, "empty name");
    out = s;
    return true;
  }

  // A missing field counts as success and keeps the value already in out, which is how the
  // defaults in the structs take effect.
  bool Number(const nlohmann::json& obj, const std::string& path, const char* key, float& out) {
    auto it = obj.find(key);
    if (it == obj.end()) return true;
    if (!it->is_number()) return Fail(path + "/" + key, "expected a number");
    double d = it->get<double>();
    // Tested as a double, before narrowing: a value such as 1e300 does not fit a float. NaN needs
    // the isfinite test, since comparing it with 1e9 is false.
    if (!std::isfinite(d) || std::fabs(d) > 1e9) return Fail(path + "/" + key, "number out of range");
    out = static_cast<float>(d);
    return true;
  }

  bool Integer(const nlohmann::json& obj, const std::string& path, const char* key, int& out) {
    auto it = obj.find(key);
    if (it == obj.end()) return true;
    // The library stores 2.0 as a floating-point number, so it is refused here although its value
    // is whole; the file has to say 2.
    if (!it->is_number_integer()) return Fail(path + "/" + key, "expected a whole number");
    long long v = it->get<long long>();
    if (v < -2147483647LL || v > 2147483647LL) return Fail(path + "/" + key, "number out of range");
    out = static_cast<int>(v);
    return true;
  }

  bool Bool(const nlohmann::json& obj, const std::string& path, const char* key, bool& out) {
    auto it = obj.find(key);
    if (it == obj.end()) return true;
    if (!it->is_boolean()) return Fail(path + "/" + key, "expected true or false");
    out = it->get<bool>();
    return true;
  }

  // Success with out still null means the field is missing, so callers test the pointer before
  // looping. Otherwise out points into obj and holds only while that JSON stays alive and
  // unchanged. The size is checked before any entry is read.
  bool Array(const nlohmann::json& obj, const std::string& path, const char* key, std::size_t limit,
             const nlohmann::json*& out) {
    out = nullptr;
    auto it = obj.find(key);
    if (it == obj.end()) return true;
    if (!it->is_array()) return Fail(path + "/" + key, "expected a list");
    if (it->size() > limit) return Fail(path + "/" + key, "too many entries (at most " + std::to_string(limit) + ")");
    out = &*it;
    return true;
  }

  bool Parameter(const nlohmann::json& j, const std::string& path, AnimatorParameter& p) {
    if (!CheckKeys(j, path, {"name", "type", "default"})) return false;
    if (!Name(j, path, "name", p.name, true)) return false;
    // The type has to be known before the default is read, since it decides which of the three
    // default fields is filled and which JSON type is accepted.
    std::string type;
    if (!Name(j, path, "type", type, true)) return false;
    static constexpr std::pair<const char*, ParamType> kTypes[] = {
        {"Float", ParamType::Float}, {"Int", ParamType::Int}, {"Bool", ParamType::Bool}, {"Trigger", ParamType::Trigger}};
    bool found = false;
    for (auto& [n, t] : kTypes)
      if (SameNoCase(type, n)) p.type = t, found = true;
    if (!found) return Fail(path + "/type", "unknown parameter type '" + type + "'");
    auto d = j.find("default");
    // Leaving early is needed for triggers: the switch below fails for them whatever the value, so
    // a trigger without a default must not get there.
    if (d == j.end()) return true;
    switch (p.type) {
      case ParamType::Float: return Number(j, path, "default", p.defaultFloat);
      case ParamType::Int: return Integer(j, path, "default", p.defaultInt);
      case ParamType::Bool: return Bool(j, path, "default", p.defaultBool);
      case ParamType::Trigger: return Fail(path + "/default", "a trigger has no default");
    }
    return true;
  }

  bool State(const nlohmann::json& j, const std::string& path, AnimatorState& s) {
    if (!CheckKeys(j, path, {"name", "length", "loop", "speed", "events"})) return false;
    if (!Name(j, path, "name", s.name, true) || !Number(j, path, "length", s.length) ||
        !Bool(j, path, "loop", s.loop) || !Number(j, path, "speed", s.speed))
      return false;
    // A missing length keeps the default of 1 and passes; a given 0 or -2 fails. Speed has no such
    // limit, so zero and negative speeds are accepted.
    if (!(s.length > 0)) return Fail(path + "/length", "a state's length must be above 0");
    const nlohmann::json* events = nullptr;
    if (!Array(j, path, "events", kMaxEvents, events)) return false;
    if (!events) return true;
    for (std::size_t i = 0; i < events->size(); ++i) {
      std::string p = path + "/events/" + std::to_string(i);
      const auto& e = (*events)[i];
      AnimationEvent ev;
      if (!CheckKeys(e, p, {"time", "method"}) || !Number(e, p, "time", ev.normalizedTime) ||
          !Name(e, p, "method", ev.method, true))
        return false;
      // Both ends are allowed. The time is a fraction of one pass: 0.5 in a state of length 2 lies
      // 1 second in at speed 1. A missing time stays 0.
      if (ev.normalizedTime < 0 || ev.normalizedTime > 1) return Fail(p + "/time", "expected a time in 0..1");
      // Events keep the order of the file; nothing here sorts them by time.
      s.events.push_back(std::move(ev));
    }
    return true;
  }

  // Needs the complete parameter list, because the parameter's type decides what "value" means and
  // which mode applies when none is given.
  bool Condition(const nlohmann::json& j, const std::string& path, const std::vector<AnimatorParameter>& params,
                 TransitionCondition& c) {
    if (!CheckKeys(j, path, {"parameter", "mode", "value"})) return false;
    if (!Name(j, path, "parameter", c.parameter, true)) return false;
    const AnimatorParameter* param = nullptr;
    for (auto& p : params)
      if (p.name == c.parameter) param = &p;
    if (!param) return Fail(path + "/parameter", "unknown parameter '" + c.parameter + "'");
    std::string mode;
    if (!Name(j, path, "mode", mode, false)) return false;
    auto value = j.find("value");
    // For a bool, "value" selects the mode rather than a threshold: true becomes If, false becomes
    // IfNot. Giving a mode as well could contradict it, so the pair is refused.
    if (param->type == ParamType::Bool && value != j.end()) {
      if (!value->is_boolean()) return Fail(path + "/value", "expected true or false");
      if (!mode.empty()) return Fail(path + "/mode", "give a bool condition either a mode or a value");
      c.mode = value->get<bool>() ? ConditionMode::If : ConditionMode::IfNot;
      return true;
    }
    // For the other types the value becomes the threshold. An int condition with "value": 3 and no
    // mode ends up as Equals 3; without a value the threshold stays 0 and it tests for 0.
    if (value != j.end() && !Number(j, path, "value", c.threshold)) return false;
    if (mode.empty()) {
      switch (param->type) {
        case ParamType::Trigger:
        case ParamType::Bool: c.mode = ConditionMode::If; break;
        case ParamType::Int: c.mode = ConditionMode::Equals; break;
        case ParamType::Float: return Fail(path, "a float condition needs the mode Greater or Less");
      }
      return true;
    }
    static constexpr std::pair<const char*, ConditionMode> kModes[] = {
        {"If", ConditionMode::If},         {"IfNot", ConditionMode::IfNot},     {"Equals", ConditionMode::Equals},
        {"NotEquals", ConditionMode::NotEquals}, {"Greater", ConditionMode::Greater}, {"Less", ConditionMode::Less}};
    // This settles the word only, not whether it suits the parameter: "greater" on a trigger
    // passes here and is refused by Validate.
    for (auto& [n, m] : kModes)
      if (SameNoCase(mode, n)) {
        c.mode = m;
        return true;
      }
    return Fail(path + "/mode", "unknown condition mode '" + mode + "'");
  }

  // The state names are taken as they come; Validate looks them up once the layer's states are all
  // there.
  bool Transition(const nlohmann::json& j, const std::string& path, const std::vector<AnimatorParameter>& params,
                  AnimatorTransition& t) {
    if (!CheckKeys(j, path, {"from", "to", "conditions", "exitTime", "duration", "offset", "canTransitionToSelf"}))
      return false;
    if (!Name(j, path, "from", t.from, true) || !Name(j, path, "to", t.to, true)) return false;
    // "*" becomes a flag and the name is cleared, so Validate skips the source lookup. A state
    // actually named "*" therefore cannot be singled out as a source.
    if (t.from == "*") {
      t.fromAnyState = true;
      t.from.clear();
    }
    // Read through a local so that a missing field leaves the optional empty, which differs from
    // 0. Values above 1 are accepted.
    if (j.contains("exitTime")) {
      float e = 0;
      if (!Number(j, path, "exitTime", e)) return false;
      if (e < 0) return Fail(path + "/exitTime", "expected a time of 0 or more");
      t.exitTime = e;
    }
    if (!Number(j, path, "duration", t.duration) || !Number(j, path, "offset", t.offset) ||
        !Bool(j, path, "canTransitionToSelf", t.canTransitionToSelf))
      return false;
    if (t.duration < 0) return Fail(path + "/duration", "expected a duration of 0 or more");
    if (t.offset < 0) return Fail(path + "/offset", "expected an offset of 0 or more");
    const nlohmann::json* conds = nullptr;
    if (!Array(j, path, "conditions", kMaxConditions, conds)) return false;
    if (conds)
      for (std::size_t i = 0; i < conds->size(); ++i) {
        TransitionCondition c;
        if (!Condition((*conds)[i], path + "/conditions/" + std::to_string(i), params, c)) return false;
        t.conditions.push_back(std::move(c));
      }
    return true;
  }

  // With topLevel set, j is the whole controller: its keys were already checked by FromJson
  // against a wider list, and its "name" belongs to the controller, so both steps are skipped. A
  // layer without states or transitions is accepted.
  bool Layer(const nlohmann::json& j, const std::string& path, const std::vector<AnimatorParameter>& params,
             AnimatorLayer& l, bool topLevel) {
    if (!topLevel && !CheckKeys(j, path, {"name", "defaultState", "states", "transitions"})) return false;
    if (!topLevel && !Name(j, path, "name", l.name, false)) return false;
    if (!Name(j, path, "defaultState", l.defaultState, false)) return false;
    const nlohmann::json* states = nullptr;
    const nlohmann::json* transitions = nullptr;
    if (!Array(j, path, "states", kMaxStates, states) ||
        !Array(j, path, "transitions", kMaxTransitions, transitions))
      return false;
    if (states)
      for (std::size_t i = 0; i < states->size(); ++i) {
        AnimatorState s;
        if (!State((*states)[i], path + "/states/" + std::to_string(i), s)) return false;
        l.states.push_back(std::move(s));
      }
    if (transitions)
      for (std::size_t i = 0; i < transitions->size(); ++i) {
        AnimatorTransition t;
        if (!Transition((*transitions)[i], path + "/transitions/" + std::to_string(i), params, t)) return false;
        l.transitions.push_back(std::move(t));
      }
    return true;
  }

 private:
  // Borrowed from the caller, so the string must outlive the reader.
  std::string& error_;
};

}  // namespace

// Used in Validate's messages. The views refer to string literals, so they stay valid; "?" covers
// a value outside the enum.
std::string_view ParamTypeName(ParamType type) {
  switch (type) {
    case ParamType::Float: return "Float";
    case ParamType::Int: return "Int";
    case ParamType::Bool: return "Bool";
    case ParamType::Trigger: return "Trigger";
  }
  return "?";
}

// The pointer leads into the states vector, so adding or removing states can leave it dangling.
// Null when the name is unknown.
const AnimatorState* AnimatorLayer::FindState(std::string_view stateName) const {
  int i = StateIndex(stateName);
  return i < 0 ? nullptr : &states[static_cast<std::size_t>(i)];
}

// Linear search, first match, case-sensitive: "idle" does not find "Idle".
int AnimatorLayer::StateIndex(std::string_view stateName) const {
  for (std::size_t i = 0; i < states.size(); ++i)
    if (states[i].name == stateName) return static_cast<int>(i);
  return -1;
}

// Points into the parameters vector, with the same limit on its lifetime as FindState; null when
// unknown.
const AnimatorParameter* AnimatorController::FindParameter(std::string_view parameterName) const {
  int i = ParameterIndex(parameterName);
  return i < 0 ? nullptr : &parameters[static_cast<std::size_t>(i)];
}

int AnimatorController::ParameterIndex(std::string_view parameterName) const {
  for (std::size_t i = 0; i < parameters.size(); ++i)
    if (parameters[i].name == parameterName) return static_cast<int>(i);
  return -1;
}

// Stops at the first problem and names it by layer and transition index rather than by JSON path,
// so it also works on controllers built in code. Number ranges are not looked at here; the Reader
// checks those.
std::string AnimatorController::Validate() const {
  // Each name is compared with the ones before it; at the limit of 256 parameters that is at most
  // 32640 comparisons.
  for (std::size_t i = 0; i < parameters.size(); ++i)
    for (std::size_t k = 0; k < i; ++k)
      if (parameters[i].name == parameters[k].name) return "parameter '" + parameters[i].name + "' is given twice";
  for (std::size_t li = 0; li < layers.size(); ++li) {
    const auto& l = layers[li];
    const std::string where = "layer " + std::to_string(li);
    for (std::size_t i = 0; i < l.states.size(); ++i)
      for (std::size_t k = 0; k < i; ++k)
        if (l.states[i].name == l.states[k].name) return where + ": state '" + l.states[i].name + "' is given twice";
    if (!l.defaultState.empty() && !l.FindState(l.defaultState))
      return where + ": unknown default state '" + l.defaultState + "'";
    for (std::size_t ti = 0; ti < l.transitions.size(); ++ti) {
      const auto& t = l.transitions[ti];
      const std::string tw = where + ", transition " + std::to_string(ti);
      if (!t.fromAnyState && !l.FindState(t.from)) return tw + ": unknown state '" + t.from + "'";
      if (!l.FindState(t.to)) return tw + ": unknown state '" + t.to + "'";
      for (const auto& c : t.conditions) {
        const AnimatorParameter* p = FindParameter(c.parameter);
        if (!p) return tw + ": unknown parameter '" + c.parameter + "'";
        // Stays false unless the parameter's type accepts the mode. A trigger takes If alone, so
        // IfNot on one is an error, and floats have no equality test.
        bool fits = false;
        switch (p->type) {
          case ParamType::Trigger: fits = c.mode == ConditionMode::If; break;
          case ParamType::Bool: fits = c.mode == ConditionMode::If || c.mode == ConditionMode::IfNot; break;
          case ParamType::Int:
            fits = c.mode == ConditionMode::Equals || c.mode == ConditionMode::NotEquals ||
                   c.mode == ConditionMode::Greater || c.mode == ConditionMode::Less;
            break;
          case ParamType::Float: fits = c.mode == ConditionMode::Greater || c.mode == ConditionMode::Less; break;
        }
        if (!fits) return tw + ": the condition on '" + c.parameter + "' does not suit a " +
                          std::string(ParamTypeName(p->type)) + " parameter";
      }
    }
  }
  return "";
}

std::optional<AnimatorController> AnimatorController::FromJson(const nlohmann::json& json, std::string& error) {
  // Cleared up front so that an old message does not survive a successful read.
  error.clear();
  try {
    Reader r(error);
    AnimatorController c;
    if (!json.is_object()) {
      r.Fail("", "expected an object");
      return std::nullopt;
    }
    // Any one of the three keys marks the short form. With none of them and no "layers" either,
    // the result is a controller without layers, which is accepted.
    const bool flat = json.contains("states") || json.contains("transitions") || json.contains("defaultState");
    if (flat && json.contains("layers")) {
      r.Fail("", "give either 'layers' or one layer's 'states' at the top, not both");
      return std::nullopt;
    }
    // The list joins the keys of both forms, which works because mixing them was refused just
    // above.
    if (!r.CheckKeys(json, "", {"name", "parameters", "layers", "states", "transitions", "defaultState"}) ||
        !r.Name(json, "", "name", c.name, false))
      return std::nullopt;
    const nlohmann::json* params = nullptr;
    if (!r.Array(json, "", "parameters", kMaxParameters, params)) return std::nullopt;
    if (params)
      for (std::size_t i = 0; i < params->size(); ++i) {
        AnimatorParameter p;
        if (!r.Parameter((*params)[i], "/parameters/" + std::to_string(i), p)) return std::nullopt;
        c.parameters.push_back(std::move(p));
      }
    if (flat) {
      AnimatorLayer l;
      // The "name" at the top is the controller's, so the single layer gets a fixed one.
      l.name = "Base Layer";
      if (!r.Layer(json, "", c.parameters, l, true)) return std::nullopt;
      c.layers.push_back(std::move(l));
    } else {
      const nlohmann::json* layers = nullptr;
      if (!r.Array(json, "", "layers", kMaxLayers, layers)) return std::nullopt;
      if (layers)
        for (std::size_t i = 0; i < layers->size(); ++i) {
          AnimatorLayer l;
          if (!r.Layer((*layers)[i], "/layers/" + std::to_string(i), c.parameters, l, false)) return std::nullopt;
          // Unnamed layers are numbered by their index from 0, so the third one becomes "Layer 2".
          if (l.name.empty()) l.name = i == 0 ? "Base Layer" : "Layer " + std::to_string(i);
          c.layers.push_back(std::move(l));
        }
    }
    // Runs last, since a transition may refer to any state in its layer and duplicates show only
    // in complete lists.
    if (std::string problem = c.Validate(); !problem.empty()) {
      error = problem;
      return std::nullopt;
    }
    return c;
  } catch (const std::exception& e) {
    // The reader checks types before reading; this only guards against a missed case.
    error = std::string("unreadable controller: ") + e.what();
    return std::nullopt;
  }
}

}  // namespace platform
