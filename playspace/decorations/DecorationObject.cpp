/*
 * Runs at most one reaction at a time, tracked by a single routine handle. Requests by result, by
 * name or for idle all meet in TriggerAnimation, which stops the stored routine first, so an older
 * reaction cannot send its idle trigger into a newer one. OnCreate must have found the animator
 * before a request has any effect.
 */
#include "playspace/decorations/DecorationObject.h"

#include <algorithm>

#include "platform/base/Log.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"

namespace Quorvel::Engine {

using platform::Log;

void DecorationObject::Register() {
  platform::ComponentRegistry::Instance()
      .Register<DecorationObject>("DecorationObject")
      .Field("animationDuration", &DecorationObject::animationDuration)
      .Field("animationDelay", &DecorationObject::animationDelay)
      .Method("TriggerCorrect", &DecorationObject::TriggerCorrect)
      .Method("TriggerIncorrect", &DecorationObject::TriggerIncorrect)
      .Method("SetIdleState", &DecorationObject::SetIdleState);
}

void DecorationObject::OnCreate() {
  animator = platform::Ref<platform::Animator>(GetComponent<platform::Animator>());
  if (!animator) {
    Log::Error("DecorationObject '" + Object().Name() + "' requires an Animator component!");
    return;
  }
  SetIdleState();
}

const char* DecorationObject::GetTriggerFromResult(RoundResult result) {
  // Anything other than Correct, InProgress included, gives the incorrect trigger.
  return result == RoundResult::Correct ? kTriggerCorrect : kTriggerIncorrect;
}

void DecorationObject::TriggerAnimation(const std::string& trigger) {
  platform::Animator* a = animator.Get();
  if (!a) return;
  StopRoutine(*currentAnimationCoroutine);
  *currentAnimationCoroutine = {};
  // Idle is fired at once: it skips animationDelay and needs no routine.
  if (trigger == kTriggerIdle) {
    a->SetTrigger(kTriggerIdle);
    return;
  }
  *currentAnimationCoroutine = StartRoutine(Reaction(trigger));
}

platform::Routine DecorationObject::Reaction(std::string trigger) {
  if (animationDelay > 0) co_await platform::WaitForSeconds(animationDelay);
  if (platform::Animator* a = animator.Get()) a->SetTrigger(trigger);
  co_await platform::WaitForSeconds(animationDuration);
  if (platform::Animator* a = animator.Get()) a->SetTrigger(kTriggerIdle);
  *currentAnimationCoroutine = {};
}

// A duration of 0 is stored as 0.1, and a negative delay below as 0.
void DecorationObject::SetAnimationDuration(float duration) { animationDuration = std::max(duration, 0.1f); }
void DecorationObject::SetAnimationDelay(float delay) { animationDelay = std::max(delay, 0.0f); }

bool DecorationObject::HasAnimatorParameter(std::string_view parameterName, platform::ParamType type) const {
  const platform::Animator* a = animator.Get();
  return a && a->HasController() && a->HasParameter(parameterName, type);
}

bool DecorationObject::ValidateAnimatorSetup() const {
  if (!animator) return false;
  bool valid = true;
  // Goes on after a miss, so one call reports every missing trigger.
  for (const char* trigger : {kTriggerCorrect, kTriggerIncorrect, kTriggerIdle}) {
    if (HasAnimatorParameter(trigger, platform::ParamType::Trigger)) continue;
    Log::Warning("DecorationObject '" + Object().Name() + "': Missing '" + trigger +
                 "' trigger parameter in Animator Controller");
    valid = false;
  }
  return valid;
}

}  // namespace Quorvel::Engine
