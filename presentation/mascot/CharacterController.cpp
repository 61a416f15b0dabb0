/*
 * Three routine handles carry the mascot's timing: one for the current reaction, one for the idle
 * loop and one for the loop that varies the idle parameter. Starting any of them stops its
 * predecessor first, so two of a kind never run together. Reactions pass through TriggerAnimation,
 * which either fires at once or starts a routine that ends in an idle state. The animator must be
 * found in OnCreate before the loops can start. Round data sets flags that later calls read, while
 * the sound hooks depend only on the loaded audio content.
 */
#include "presentation/mascot/CharacterController.h"

#include <vector>

#include <fmt/format.h>

#include "core/config/LevelEnums.h"
#include "core/content/AddressableContent.h"
#include "core/engine/RoundEvents.h"
#include "platform/base/Log.h"
#include "platform/base/Random.h"
#include "platform/base/TextForms.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "presentation/audio/AudioManager.h"

namespace Quorvel::Engine {

using platform::Log;

namespace {

using ClipOf = Config::AudioClipPtr Content::AudioContent::*;

// A missing clip or audio manager means silence, so the hooks can be called before the audio is
// available.
void PlayClip(const Config::AudioClipPtr& clip) {
  if (!clip) return;
  if (AudioManager* audio = AudioManager::Instance()) audio->PlaySfx(clip, 1.0f);
}

// The clip is passed as a pointer to member, so a hook can name it before any content exists; it
// is read only after the content is known to be there.
void PlayContentClip(ClipOf clip) {
  if (const auto& content = Content::AddressableContent::Audio) PlayClip((*content).*clip);
}

// One of the loaded clips, uniformly; nothing when none is loaded.
void PlayOneOf(std::initializer_list<ClipOf> clips) {
  const auto& content = Content::AddressableContent::Audio;
  if (!content) return;
  std::vector<Config::AudioClipPtr> loaded;
  // Missing clips are dropped before the draw, so the rest share the chance equally: with two of
  // three loaded, each is played half the time.
  for (ClipOf clip : clips)
    if ((*content).*clip) loaded.push_back((*content).*clip);
  if (loaded.empty()) return;
  // The index stays in bounds because the integer Range leaves out its upper limit: two loaded
  // clips give 0 or 1.
  PlayClip(loaded[static_cast<std::size_t>(platform::Random::Shared().Range(0, static_cast<int>(loaded.size())))]);
}

}  // namespace

void CharacterController::Register() {
  using C = CharacterController;
  // These strings, not the C++ identifiers, are the names under which fields and methods are
  // found, so changing one breaks whatever refers to it by that name.
  platform::ComponentRegistry::Instance()
      .Register<C>("CharacterController")
      .Field("reactionAnimationDuration", &C::reactionAnimationDuration)
      .Field("animationDelay", &C::animationDelay)
      .Field("leverAnimator", &C::leverAnimator)
      .Field("raspberryAnimator", &C::raspberryAnimator)
      .Field("idleAnimationInterval", &C::idleAnimationInterval)
      .Field("idleAnimationVariance", &C::idleAnimationVariance)
      .Method("PlayItchSfx", &C::PlayItchSfx)
      .Method("PlayJumpNegativeSfx", &C::PlayJumpNegativeSfx)
      .Method("PlayRandomSqueakSfx", &C::PlayRandomSqueakSfx)
      .Method("PlayRandomShortSqueakSfx", &C::PlayRandomShortSqueakSfx)
      .Method("PlayLeverSfx", &C::PlayLeverSfx)
      .Method("PlayRaspberryDropSfx", &C::PlayRaspberryDropSfx)
      .Method("PlayRaspberryUpSfx", &C::PlayRaspberryUpSfx)
      .Method("PlayJumpSfx", &C::PlayJumpSfx)
      .Method("PlaySniffingSfx", &C::PlaySniffingSfx)
      .Method("PlayClapSfx", &C::PlayClapSfx)
      .Method("PlayFootTapSfx", &C::PlayFootTapSfx)
      .Method("TobboRaspberryPickup", &C::TobboRaspberryPickup)
      .Method("TestItchSfx", &C::TestItchSfx)
      .Method("TestJumpNegativeSfx", &C::TestJumpNegativeSfx)
      .Method("TestRandomSqueakSfx", &C::TestRandomSqueakSfx)
      .Method("TestRandomShortSqueakSfx", &C::TestRandomShortSqueakSfx)
      .Method("TestLeverSfx", &C::TestLeverSfx)
      .Method("TestRaspberryDropSfx", &C::TestRaspberryDropSfx)
      .Method("TestRaspberryUpSfx", &C::TestRaspberryUpSfx)
      .Method("TestJumpSfx", &C::TestJumpSfx)
      .Method("TestSniffingSfx", &C::TestSniffingSfx)
      .Method("TestClapSfx", &C::TestClapSfx)
      .Method("TestFootTapSfx", &C::TestFootTapSfx)
      .Method("TestCelebrateGameEnd", &C::TestCelebrateGameEnd)
      .Method("TestCelebrateRoundEnd", &C::TestCelebrateRoundEnd)
      .Method("TestReactionHappy", &C::TestReactionHappy)
      .Method("TestReactionSad", &C::TestReactionSad)
      .Method("TestIdleThinking", &C::TestIdleThinking)
      .Method("TestWrongAnswer", &C::TestWrongAnswer)
      .Method("TestWaveToCamera", &C::TestWaveToCamera)
      .Method("TestRoundStartPullLever", &C::TestRoundStartPullLever)
      .Method("TestTobboRaspberryPickup", &C::TestTobboRaspberryPickup)
      .Method("TestRandomIdle", &C::TestRandomIdle)
      .Method("TestLeverAnimationOnly", &C::TestLeverAnimationOnly)
      .Method("TestRaspberryAnimationOnly", &C::TestRaspberryAnimationOnly)
      .Method("DebugCheckAnimator", &C::DebugCheckAnimator)
      .Method("DebugCheckSingleDropZoneParameter", &C::DebugCheckSingleDropZoneParameter);
}

// ------------------------------------------------------------------ life

void CharacterController::OnCreate() {
  // Without an animator the component stays inert: the round subscription below is skipped, and
  // both idle loops refuse to start.
  animator = platform::Ref<platform::Animator>(GetComponent<platform::Animator>());
  if (!animator) {
    Log::Error("CharacterController '" + Object().Name() + "' requires an Animator component!");
    return;
  }
  *subscriptions += RoundEvents::OnRoundStart.Subscribe([this](const auto& e) { HandleRoundStart(e.RoundData()); },
                                                        Life());
}

void CharacterController::OnStart() {
  // This already starts the idle loop when no game is active, and the next call merely restarts
  // it. If a game is already active, the loop started next ends at its first test of the flag.
  SetIdleState();
  StartIdleAnimationLoop();
  StartIdleRandomUpdateLoop();
}

void CharacterController::OnDestroy() {
  // Round events are cut off first, so none can reach the component while its routines are being
  // stopped.
  subscriptions->Clear();
  StopAllAnimations();
}

void CharacterController::HandleRoundStart(const std::shared_ptr<Config::RoundData>& round) {
  // A round start without data is legal and leaves the layout parameter and the subtraction flag
  // as the previous round set them.
  if (!round) return;
  UpdateSingleDropZoneParameter(*round);
  UpdateGameModeTracking(*round);
}

void CharacterController::UpdateSingleDropZoneParameter(const Config::RoundData& round) {
  platform::Animator* a = animator.Get();
  if (!a) return;
  const bool single = round.dropZoneLayoutType == Config::DropZoneLayoutType::Single;
  a->SetBool("singleDropZone", single);
  Log::Info(fmt::format("CharacterController: Updated singleDropZone parameter to {} for layout type {}",
                        platform::ToText(single), Config::ToText(round.dropZoneLayoutType)));
}

// The flag is overwritten on each round that has data, so happy reactions come back with the first
// round that does not subtract.
void CharacterController::UpdateGameModeTracking(const Config::RoundData& round) {
  *isType1SubtractionMode = round.basicOperationMode == Config::BasicOperationMode::Subtract;
}

// ------------------------------------------------------------------ reactions

void CharacterController::TriggerAnimation(const std::string& trigger, float duration) {
  if (!animator) {
    Log::Error("CharacterController: Animator is null! Cannot trigger animation '" + trigger + "'");
    return;
  }
  Log::Info(fmt::format("CharacterController: Triggering animation '{}' with duration {}", trigger,
                        platform::FormatShortest(duration)));
  // This comes before the split because an untimed trigger must also cancel a pending reaction;
  // otherwise the old routine would wake later and send the mascot to idle over the new animation.
  StopCurrentAnimation();
  // An untimed trigger skips animationDelay and stores no routine, so IsReacting() stays false and
  // nothing brings the mascot back to idle afterwards.
  if (duration <= 0) {
    animator->SetTrigger(trigger);
    return;
  }
  *currentAnimation = StartRoutine(Reaction(trigger, duration));
}

// The trigger is taken by value because the routine outlives the call that started it, and a
// reference could dangle after the first wait. With a delay of 0.5 and a duration of 2, the
// trigger fires at 0.5 s and the return to idle comes at 2.5 s.
platform::Routine CharacterController::Reaction(std::string trigger, float duration) {
  if (animationDelay > 0) co_await platform::WaitForSeconds(animationDelay);
  // The reference is resolved again here because the animator may have gone during the wait.
  if (platform::Animator* a = animator.Get()) a->SetTrigger(trigger);
  co_await platform::WaitForSeconds(duration);
  // Forgotten first, so the return to idle below does not stop the routine running it.
  *currentAnimation = {};
  // Both branches start no further reaction, so the chain ends here; the thinking pose holds until
  // something else fires a trigger.
  if (trigger == "wrongAnswer")
    IdleThinking();
  else
    SetIdleState();
}

void CharacterController::WaveToCamera() { TriggerAnimation("waveToCamera", reactionAnimationDuration); }

void CharacterController::RoundStartPullLever() {
  TriggerAnimation("roundStartPullLever", reactionAnimationDuration);
  // The lever is fired outside the reaction routine, so a positive animationDelay holds back the
  // mascot but not the lever.
  if (platform::Animator* lever = leverAnimator.Get()) lever->SetTrigger("pullLever");
}

void CharacterController::ReactionHappy() {
  // The check is needed here as well as in TriggerAnimation because the animator is used directly
  // below to set the variant.
  if (!animator) {
    Log::Error("CharacterController: Animator is null in ReactionHappy()!");
    return;
  }
  // The return comes before any trigger, so a reaction that is already running carries on
  // undisturbed.
  if (*isType1SubtractionMode) {
    Log::Info("CharacterController: Suppressing happy reaction for Type 1 subtraction mode");
    return;
  }
  // The variant, 0 or 1, is set before the trigger so that the state machine finds it in place
  // when the trigger takes effect.
  animator->SetInteger("happyRandom", platform::Random::Shared().Range(0, 2));
  TriggerAnimation("reactionHappy", reactionAnimationDuration);
}

void CharacterController::ReactionSad() {
  // A missing animator is passed over here because TriggerAnimation reports it on the next line.
  // Unlike the happy reaction, this one also plays in subtraction rounds.
  if (platform::Animator* a = animator.Get()) a->SetInteger("sadRandom", platform::Random::Shared().Range(0, 2));
  TriggerAnimation("reactionSad", reactionAnimationDuration);
}

void CharacterController::WrongAnswer() { TriggerAnimation("wrongAnswer", reactionAnimationDuration); }
// Duration 0 selects the untimed path, which makes this a lasting pose instead of a timed
// reaction.
void CharacterController::IdleThinking() { TriggerAnimation("idleThinking", 0); }
void CharacterController::CelebrateRoundEnd() { TriggerAnimation("celebrateRoundEnd", reactionAnimationDuration); }
void CharacterController::CelebrateGameEnd() { TriggerAnimation("celebrateGameEnd", reactionAnimationDuration); }

void CharacterController::TobboRaspberryPickup() {
  TriggerAnimation("tobboRaspberryPickup", reactionAnimationDuration);
  if (platform::Animator* raspberry = raspberryAnimator.Get()) raspberry->SetTrigger("raspberryPickUp");
}

// ------------------------------------------------------------------ idle

void CharacterController::SetIdleState() {
  StopCurrentAnimation();
  if (platform::Animator* a = animator.Get()) a->SetTrigger("idle");
  // Restarting the loop also restarts its wait, so the next variation comes a full period after
  // this return to idle and not right on top of it.
  if (!*isGameActive) StartIdleAnimationLoop();
}

void CharacterController::SetIdleLookaround() {
  StopCurrentAnimation();
  if (platform::Animator* a = animator.Get()) {
    // The fixed variant lasts only until the parameter loop or a random idle draws a new one.
    a->SetInteger("idleRandom", 1);
    a->SetTrigger("idle");
  }
  if (!*isGameActive) StartIdleAnimationLoop();
}

// Only the idle loop is stopped; a running reaction and the parameter loop go on.
void CharacterController::OnGameStart() {
  *isGameActive = true;
  StopIdleAnimationLoop();
}

// The flag has to be cleared before the loop starts, because the loop tests it on entry and would
// otherwise end at once.
void CharacterController::OnGameEnd() {
  *isGameActive = false;
  StartIdleAnimationLoop();
}

// The handle may be empty, as it is before the first start, so each start method can call this
// without checking.
void CharacterController::Stop(platform::Transient<platform::RoutineHandle>& routine) {
  StopRoutine(*routine);
  *routine = {};
}

void CharacterController::StopCurrentAnimation() { Stop(currentAnimation); }

void CharacterController::StopAllAnimations() {
  Stop(currentAnimation);
  Stop(idleLoop);
  Stop(idleParameterLoop);
}

// Each wait draws its own length: 5 with a variance of 0.3 gives between 4.7 and 5.3 seconds,
// which keeps the idle from looking mechanical.
double CharacterController::IdlePeriod() const {
  return idleAnimationInterval + platform::Random::Shared().Range(-idleAnimationVariance, idleAnimationVariance);
}

void CharacterController::StartIdleAnimationLoop() {
  if (!animator) return;
  // Without this stop, repeated calls would leave several loops running, and only the newest could
  // be reached through the handle.
  Stop(idleLoop);
  *idleLoop = StartRoutine(IdleLoop());
}

void CharacterController::StopIdleAnimationLoop() { Stop(idleLoop); }

platform::Routine CharacterController::IdleLoop() {
  while (!*isGameActive) {
    co_await platform::WaitForSeconds(IdlePeriod());
    // The flag is tested again because a game may have started during the wait.
    if (*isGameActive) break;
    // A beat that falls into a reaction is dropped, not postponed; the next chance comes a whole
    // period later.
    if (!IsReacting()) TriggerRandomIdleAnimation();
  }
  *idleLoop = {};
}

void CharacterController::StartIdleRandomUpdateLoop() {
  if (!animator) return;
  Stop(idleParameterLoop);
  *idleParameterLoop = StartRoutine(IdleParameterLoop());
}

void CharacterController::StopIdleRandomUpdateLoop() { Stop(idleParameterLoop); }

platform::Routine CharacterController::IdleParameterLoop() {
  // No flag ends this loop, so it also runs during a game and goes on until its handle is stopped.
  for (;;) {
    co_await platform::WaitForSeconds(IdlePeriod());
    UpdateIdleRandomParameter();
  }
}

void CharacterController::UpdateIdleRandomParameter() {
  // The draw gives 0 to 3. It fires no trigger, so by itself it only prepares the variant for the
  // state machine.
  if (platform::Animator* a = animator.Get()) a->SetInteger("idleRandom", platform::Random::Shared().Range(0, 4));
}

// The draw precedes the trigger so that the idle starts with the fresh variant. A running reaction
// is neither checked nor cancelled here; IdleLoop checks before it calls.
void CharacterController::TriggerRandomIdleAnimation() {
  UpdateIdleRandomParameter();
  if (platform::Animator* a = animator.Get()) a->SetTrigger("idle");
}

// ------------------------------------------------------------------ sound hooks

void CharacterController::PlayItchSfx() { PlayContentClip(&Content::AudioContent::SfxTobboItch); }
void CharacterController::PlayJumpNegativeSfx() { PlayContentClip(&Content::AudioContent::SfxTobboJumpNegative); }
void CharacterController::PlayRandomSqueakSfx() {
  PlayOneOf({&Content::AudioContent::SfxTobboSqueak01, &Content::AudioContent::SfxTobboSqueak02,
             &Content::AudioContent::SfxTobboSqueak03});
}
void CharacterController::PlayRandomShortSqueakSfx() {
  PlayOneOf({&Content::AudioContent::SfxTobboSqueakShort01, &Content::AudioContent::SfxTobboSqueakShort02,
             &Content::AudioContent::SfxTobboSqueakShort03});
}
void CharacterController::PlayLeverSfx() { PlayContentClip(&Content::AudioContent::SfxTobboLever); }
void CharacterController::PlayRaspberryDropSfx() { PlayContentClip(&Content::AudioContent::SfxTobboRaspberryDrop); }
void CharacterController::PlayRaspberryUpSfx() { PlayContentClip(&Content::AudioContent::SfxTobboRaspberryUp); }
void CharacterController::PlayJumpSfx() { PlayContentClip(&Content::AudioContent::SfxTobboJump); }
void CharacterController::PlaySniffingSfx() { PlayContentClip(&Content::AudioContent::SfxTobboSniffing); }
void CharacterController::PlayClapSfx() { PlayContentClip(&Content::AudioContent::SfxTobboClap); }
void CharacterController::PlayFootTapSfx() { PlayContentClip(&Content::AudioContent::SfxTobboFootTap); }

// ------------------------------------------------------------------ development

void CharacterController::TestLeverAnimationOnly() {
  // Firing the prop directly leaves the mascot's own reaction and idle timing alone, unlike
  // RoundStartPullLever.
  platform::Animator* lever = leverAnimator.Get();
  if (!lever) {
    Log::Warning("CharacterController: No lever animator assigned!");
    return;
  }
  lever->SetTrigger("pullLever");
  Log::Info("CharacterController: Triggered lever animation directly");
}

void CharacterController::TestRaspberryAnimationOnly() {
  // As with the lever, only the prop moves, which separates its wiring from the mascot's reaction.
  platform::Animator* raspberry = raspberryAnimator.Get();
  if (!raspberry) {
    Log::Warning("CharacterController: No raspberry animator assigned!");
    return;
  }
  raspberry->SetTrigger("raspberryPickUp");
  Log::Info("CharacterController: Triggered raspberry animation directly");
}

void CharacterController::DebugCheckAnimator() {
  // A null animator is printed as "null" and does not end the report, so this also works when
  // OnCreate found none.
  const platform::Animator* a = animator.Get();
  Log::Info("CharacterController Debug: Animator = " + (a ? a->Object().Name() : std::string("null")));
  Log::Info("CharacterController Debug: Animator enabled = " + (a ? platform::ToText(a->Enabled()) : std::string("null")));
  Log::Info("CharacterController Debug: GameObject active = " + platform::ToText(Object().ActiveInHierarchy()));
  Log::Info("CharacterController Debug: Component enabled = " + platform::ToText(Enabled()));
}

void CharacterController::DebugCheckSingleDropZoneParameter() {
  const platform::Animator* a = animator.Get();
  if (!a) {
    Log::Warning("CharacterController Debug: Animator is null!");
    return;
  }
  // The value is read back from the animator, so it shows what the state machine holds and not
  // what the round asked for.
  Log::Info("CharacterController Debug: singleDropZone parameter = " + platform::ToText(a->GetBool("singleDropZone")));
}

}  // namespace Quorvel::Engine
