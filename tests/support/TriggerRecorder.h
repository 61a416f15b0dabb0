#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/anim/Animator.h"
#include "platform/base/Time.h"
#include "platform/scene/Ref.h"

namespace testsupport {

// A state machine with the given parameters and one state without transitions, so every trigger
// stays set until a TriggerRecorder takes it.
inline std::shared_ptr<const platform::AnimatorController> ParameterOnlyController(
    const std::vector<std::string>& triggers, const std::vector<std::string>& ints = {},
    const std::vector<std::string>& bools = {}) {
  auto c = std::make_shared<platform::AnimatorController>();
  c->name = "Recorded";
  for (const auto& t : triggers) c->parameters.push_back({t, platform::ParamType::Trigger});
  for (const auto& i : ints) c->parameters.push_back({i, platform::ParamType::Int});
  for (const auto& b : bools) c->parameters.push_back({b, platform::ParamType::Bool});
  platform::AnimatorLayer layer;
  layer.name = "Base";
  layer.states.push_back({"Still", 1, true});
  c->layers.push_back(layer);
  return c;
}

// Takes the triggers an animator fires, with the game time it saw them at. Call Take() after
// every frame (and after direct calls); each set trigger is recorded once and reset.
class TriggerRecorder {
 public:
  struct Fired {
    double at;
    std::string trigger;
  };

  explicit TriggerRecorder(platform::Animator& animator) : animator_(&animator) {}

  void Take() {
    platform::Animator* a = animator_.Get();
    if (!a) return;
    for (const auto& p : a->Parameters()) {
      if (p.type != platform::ParamType::Trigger || !a->IsTriggerSet(p.name)) continue;
      fired.push_back({platform::Time::GameTime(), p.name});
      a->ResetTrigger(p.name);
    }
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (const auto& f : fired) out.push_back(f.trigger);
    return out;
  }
  // Game time of the first recording of `trigger` at or after `from`; -1 when none.
  double TimeOf(const std::string& trigger, double from = 0) const {
    for (const auto& f : fired)
      if (f.trigger == trigger && f.at >= from - 1e-9) return f.at;
    return -1;
  }
  void Clear() { fired.clear(); }

  std::vector<Fired> fired;

 private:
  platform::Ref<platform::Animator> animator_;
};

}  // namespace testsupport
