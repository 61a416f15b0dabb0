#pragma once

#include <string>
#include <string_view>

#include "core/engine/RoundResult.h"
#include "platform/anim/Animator.h"
#include "platform/routines/Routine.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace Quorvel::Engine {

// Animated scenery (a plant, a machine, a sign) that plays a correct or incorrect reaction on
// its state machine and returns to idle. The scene effects drive it when a round completes.
// Its state machine needs the triggers "TriggerCorrect", "TriggerIncorrect" and "TriggerIdle".
//
// A reaction: wait `animationDelay` (when above 0), fire the trigger, wait `animationDuration`,
// fire "TriggerIdle". A new reaction or an idle request cuts a running one short, pending idle
// trigger included. Without a state machine every request is ignored.
class DecorationObject : public platform::Component {
  QV_COMPONENT(DecorationObject)
 public:
  static constexpr const char* kTriggerCorrect = "TriggerCorrect";
  static constexpr const char* kTriggerIncorrect = "TriggerIncorrect";
  static constexpr const char* kTriggerIdle = "TriggerIdle";

  DecorationObject() = default;
  DecorationObject(const DecorationObject&) = default;
  static void Register();

  float animationDuration = 2;  // seconds a reaction plays before the idle trigger
  float animationDelay = 0;     // seconds before a reaction's trigger

  static const char* GetTriggerFromResult(RoundResult result);
  void TriggerAnimation(RoundResult result) { TriggerAnimation(GetTriggerFromResult(result)); }
  void TriggerAnimation(const std::string& trigger);
  void TriggerCorrect() { TriggerAnimation(kTriggerCorrect); }
  void TriggerIncorrect() { TriggerAnimation(kTriggerIncorrect); }
  void SetIdleState() { TriggerAnimation(kTriggerIdle); }
  void SetAnimationDuration(float duration);
  void SetAnimationDelay(float delay);
  float AnimationDelay() const { return animationDelay; }
  bool ValidateAnimatorSetup() const;
  bool HasAnimatorParameter(std::string_view parameterName, platform::ParamType type) const;

  void OnCreate() override;

 private:
  platform::Routine Reaction(std::string trigger);

  platform::Ref<platform::Animator> animator;  // the one on the same object, taken at creation
  platform::Transient<platform::RoutineHandle> currentAnimationCoroutine;
};

}  // namespace Quorvel::Engine
