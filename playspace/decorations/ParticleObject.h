#pragma once

#include "core/engine/RoundResult.h"
#include "platform/base/Event.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/routines/Routine.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "playspace/decorations/RoundEventType.h"

namespace Quorvel::Engine {

// A particle effect that plays for `playDuration` when one of the round events chosen by
// `subscribedEvents` is raised. A play: wait `startDelay` (when above 0), play the system with
// its children, wait `playDuration`, stop and clear. Replaying restarts from the delay; a new
// round stops a playing effect when `autoStopOnNewRound` is set.
//
// The subscriptions are made when the component is enabled, so changed flags take effect at the
// next enabling. Without a particle system every request is ignored.
class ParticleObject : public platform::Component {
  QV_COMPONENT(ParticleObject)
 public:
  ParticleObject() = default;
  ParticleObject(const ParticleObject&) = default;
  static void Register();

  float playDuration = 3;
  float startDelay = 0;
  bool autoStopOnNewRound = true;
  RoundEventType subscribedEvents = RoundEventType::RoundComplete;
  // The result that plays it on a round completion; InProgress means any result.
  RoundResult triggerOnRoundCompleteResult = RoundResult::Correct;
  bool debug = false;  // diagnostic lines

  void PlayParticles();
  void StopParticles();
  bool IsPlaying() const;
  void SetTriggerOnRoundCompleteResult(RoundResult result) { triggerOnRoundCompleteResult = result; }
  void SetPlayDuration(float seconds);
  void SetStartDelay(float seconds);
  void ConfigureEventSubscriptions(RoundEventType events) { subscribedEvents = events; }
  void AddEventSubscription(RoundEventType events) { subscribedEvents = subscribedEvents | events; }
  void RemoveEventSubscription(RoundEventType events) { subscribedEvents = subscribedEvents & ~events; }
  RoundEventType GetEventSubscriptions() const { return subscribedEvents; }
  bool ShouldRespondToResult(RoundResult result) const;
  bool ValidateParticleSetup() const;

  void HandleRoundInit();
  void HandleRoundStart();
  void HandleRoundComplete(RoundResult result);
  void HandleAllRoundsComplete();
  void HandleCorrectAnswer();
  void HandleIncorrectAnswer();

  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  platform::Routine PlaySequence();
  void Debug(const std::string& line) const;
  void StopSystem();

  platform::Ref<platform::ParticleSystem> _particleSystem;  // the one on the same object
  platform::Transient<platform::RoutineHandle> currentParticleCoroutine;
  platform::Transient<bool> isPlaying;  // between the start and the end of a play
  platform::Transient<platform::SubscriptionSet> subscriptions;
};

}  // namespace Quorvel::Engine
