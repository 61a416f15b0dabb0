#pragma once

#include <memory>
#include <string>

#include "core/config/RoundData.h"
#include "platform/anim/Animator.h"
#include "platform/base/Event.h"
#include "platform/routines/Routine.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace Quorvel::Engine {

// Drives the mascot's state machine by named triggers and parameters, and the lever and
// raspberry props, and offers the sound hooks its animations call.
//
// A timed reaction: wait `animationDelay` (when above 0), fire the trigger, hold
// `reactionAnimationDuration`, then return to idle ("idleThinking" after "wrongAnswer"). At
// most one runs; a new one replaces it, and one cut short never returns to idle by itself.
// While no level runs an idle loop fires an idle variation every 5 s +- 0.3 s unless a
// reaction runs; the "idleRandom" variant changes on the same period for the whole life.
class CharacterController : public platform::Component {
  QV_COMPONENT(CharacterController)
 public:
  CharacterController() = default;
  CharacterController(const CharacterController&) = default;
  static void Register();

  float reactionAnimationDuration = 2;
  float animationDelay = 0;
  platform::Ref<platform::Animator> leverAnimator;
  platform::Ref<platform::Animator> raspberryAnimator;
  float idleAnimationInterval = 5;
  float idleAnimationVariance = 0.3f;

  // Reactions.
  void WaveToCamera();
  void RoundStartPullLever();
  void ReactionHappy();
  void ReactionSad();
  void WrongAnswer();
  void IdleThinking();
  void CelebrateRoundEnd();
  void CelebrateGameEnd();
  void TobboRaspberryPickup();

  void SetIdleState();
  void SetIdleLookaround();
  void OnGameStart();
  void OnGameEnd();
  bool IsGameActive() const { return *isGameActive; }
  bool IsType1SubtractionMode() const { return *isType1SubtractionMode; }

  void TriggerAnimation(const std::string& trigger, float duration);
  void StopCurrentAnimation();
  void StopAllAnimations();
  void StartIdleAnimationLoop();
  void StopIdleAnimationLoop();
  void StartIdleRandomUpdateLoop();
  void StopIdleRandomUpdateLoop();
  void UpdateIdleRandomParameter();
  void TriggerRandomIdleAnimation();
  void UpdateSingleDropZoneParameter(const Config::RoundData& round);
  void UpdateGameModeTracking(const Config::RoundData& round);
  bool IsReacting() const { return currentAnimation->IsRunning(); }

  // Sound hooks for animation events: each plays its clip once on the effect channel.
  void PlayItchSfx();
  void PlayJumpNegativeSfx();
  void PlayRandomSqueakSfx();
  void PlayRandomShortSqueakSfx();
  void PlayLeverSfx();
  void PlayRaspberryDropSfx();
  void PlayRaspberryUpSfx();
  void PlayJumpSfx();
  void PlaySniffingSfx();
  void PlayClapSfx();
  void PlayFootTapSfx();

  // Development hooks; nothing in the game calls them.
  void TestItchSfx() { PlayItchSfx(); }
  void TestJumpNegativeSfx() { PlayJumpNegativeSfx(); }
  void TestRandomSqueakSfx() { PlayRandomSqueakSfx(); }
  void TestRandomShortSqueakSfx() { PlayRandomShortSqueakSfx(); }
  void TestLeverSfx() { PlayLeverSfx(); }
  void TestRaspberryDropSfx() { PlayRaspberryDropSfx(); }
  void TestRaspberryUpSfx() { PlayRaspberryUpSfx(); }
  void TestJumpSfx() { PlayJumpSfx(); }
  void TestSniffingSfx() { PlaySniffingSfx(); }
  void TestClapSfx() { PlayClapSfx(); }
  void TestFootTapSfx() { PlayFootTapSfx(); }
  void TestCelebrateGameEnd() { CelebrateGameEnd(); }
  void TestCelebrateRoundEnd() { CelebrateRoundEnd(); }
  void TestReactionHappy() { ReactionHappy(); }
  void TestReactionSad() { ReactionSad(); }
  void TestIdleThinking() { IdleThinking(); }
  void TestWrongAnswer() { WrongAnswer(); }
  void TestWaveToCamera() { WaveToCamera(); }
  void TestRoundStartPullLever() { RoundStartPullLever(); }
  void TestTobboRaspberryPickup() { TobboRaspberryPickup(); }
  void TestRandomIdle() { TriggerRandomIdleAnimation(); }
  void TestLeverAnimationOnly();
  void TestRaspberryAnimationOnly();
  void DebugCheckAnimator();
  void DebugCheckSingleDropZoneParameter();

  void OnCreate() override;
  void OnStart() override;
  void OnDestroy() override;

 private:
  platform::Routine Reaction(std::string trigger, float duration);
  platform::Routine IdleLoop();
  platform::Routine IdleParameterLoop();
  double IdlePeriod() const;
  void HandleRoundStart(const std::shared_ptr<Config::RoundData>& round);
  void Stop(platform::Transient<platform::RoutineHandle>& routine);

  platform::Ref<platform::Animator> animator;  // the mascot's own, on the same object
  platform::Transient<platform::RoutineHandle> currentAnimation;
  platform::Transient<platform::RoutineHandle> idleLoop;
  platform::Transient<platform::RoutineHandle> idleParameterLoop;
  platform::Transient<bool> isGameActive;            // true while a level's rounds run
  platform::Transient<bool> isType1SubtractionMode;  // the current round subtracts
  platform::Transient<platform::SubscriptionSet> subscriptions;
};

}  // namespace Quorvel::Engine
