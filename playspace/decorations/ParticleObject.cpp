/*
 * Ties a particle system to round events. OnEnable turns the chosen flags into subscriptions, the
 * handlers decide whether an event counts, and PlayParticles starts a timed routine that plays and
 * later clears the system. One routine handle marks the current play, and both a new play and a
 * stop cancel it first, so an old timer cannot end a newer play. The codec at the top lets data
 * give the flags as a number, a name or a list of names.
 */
#include "playspace/decorations/ParticleObject.h"

#include <algorithm>

#include <fmt/format.h>

#include "core/engine/RoundEvents.h"
#include "platform/base/Log.h"
#include "platform/base/TextForms.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"

namespace platform {

// Event flags as a number, one name, or a list of names: 18, "RoundComplete",
// ["RoundStart", "RoundComplete"].
template <>
struct FieldCodec<Quorvel::Engine::RoundEventType> {
  using Flags = Quorvel::Engine::RoundEventType;
  // On failure it fills error, returns false and leaves out untouched. The returns use the comma
  // operator: the assignment runs first, then the value after the comma is returned.
  static bool Read(const nlohmann::json& v, Flags& out, FieldReader&, std::string& error) {
    if (v.is_number_integer()) {
      const long long n = v.get<long long>();
      // The highest value is all six single flags together: 1 + 2 + 4 + 8 + 16 + 32 = 63.
      if (n < 0 || n > 63) return error = "event flags out of range: " + v.dump(), false;
      return out = static_cast<Flags>(n), true;
    }
    if (v.is_string()) return ReadName(v.get_ref<const std::string&>(), out, error);
    if (!v.is_array()) return error = "expected event flags", false;
    // Collects into a local so that a bad item halfway leaves out as it was. An empty list gives
    // None, and a repeated name changes nothing because the flags are joined with OR.
    Flags all = Flags::None;
    for (const auto& item : v) {
      Flags one = Flags::None;
      if (!item.is_string() || !ReadName(item.get_ref<const std::string&>(), one, error)) return false;
      all = all | one;
    }
    return out = all, true;
  }
  static bool ReadName(const std::string& name, Flags& out, std::string& error) {
    // Tries 0, 1, 2, 4, 8, 16 and 32, and the next step, 64, ends the loop. Zero needs its own
    // step because doubling it would never move on. The name must match the text of ToText
    // exactly, including case.
    for (int bit = 0; bit <= 32; bit = bit == 0 ? 1 : bit * 2)
      if (Quorvel::Engine::ToText(static_cast<Flags>(bit)) == name) return out = static_cast<Flags>(bit), true;
    return error = "unknown event flag \"" + name + "\"", false;
  }
};

}  // namespace platform

namespace Quorvel::Engine {

using platform::Log;

void ParticleObject::Register() {
  // Enters the result names before the component that has a field of this type.
  platform::ComponentRegistry::RegisterEnum<RoundResult>(
      {{"InProgress", RoundResult::InProgress}, {"Correct", RoundResult::Correct}, {"Incorrect", RoundResult::Incorrect}});
  platform::ComponentRegistry::Instance()
      .Register<ParticleObject>("ParticleObject")
      .Field("playDuration", &ParticleObject::playDuration)
      .Field("startDelay", &ParticleObject::startDelay)
      .Field("autoStopOnNewRound", &ParticleObject::autoStopOnNewRound)
      .Field("subscribedEvents", &ParticleObject::subscribedEvents)
      .Field("triggerOnRoundCompleteResult", &ParticleObject::triggerOnRoundCompleteResult)
      .Field("debug", &ParticleObject::debug)
      .Method("PlayParticles", &ParticleObject::PlayParticles)
      .Method("StopParticles", &ParticleObject::StopParticles);
}

void ParticleObject::Debug(const std::string& line) const {
  if (debug) Log::Info(line);
}

void ParticleObject::OnCreate() {
  _particleSystem = platform::Ref<platform::ParticleSystem>(GetComponent<platform::ParticleSystem>());
  if (!_particleSystem) {
    if (debug) Log::Error("ParticleObject '" + Object().Name() + "' requires a ParticleSystem component!");
    return;
  }
  Debug(fmt::format("ParticleObject '{}': Initialized with events: {}, triggerOnRoundCompleteResult: {}", Object().Name(),
                    ToText(subscribedEvents), ToText(triggerOnRoundCompleteResult)));
  // Starts from a known state: a system that was already emitting is stopped and cleared, and the
  // playing flag is false.
  StopParticles();
}

void ParticleObject::OnEnable() {
  auto& subs = *subscriptions;
  // Dropping earlier subscriptions first keeps a repeated enabling from handling the same event
  // twice.
  subs.Clear();
  if (HasFlag(subscribedEvents, RoundEventType::RoundInit))
    subs += RoundEvents::OnRoundInit.Subscribe([this](const auto&) { HandleRoundInit(); }, Life());
  // Subscribed whatever the flags say, because the automatic stop needs round starts too; the
  // handler checks the RoundStart flag itself before it plays.
  subs += RoundEvents::OnRoundStart.Subscribe([this](const auto&) { HandleRoundStart(); }, Life());
  if (HasFlag(subscribedEvents, RoundEventType::RoundComplete))
    subs += RoundEvents::OnRoundComplete.Subscribe([this](const auto& e) { HandleRoundComplete(e.Result()); }, Life());
  if (HasFlag(subscribedEvents, RoundEventType::AllRoundsComplete))
    subs += RoundEvents::OnAllRoundsComplete.Subscribe([this](const auto&) { HandleAllRoundsComplete(); }, Life());
  if (HasFlag(subscribedEvents, RoundEventType::CorrectAnswer))
    subs += RoundEvents::OnCorrectAnswer.Subscribe([this](const auto&) { HandleCorrectAnswer(); }, Life());
  if (HasFlag(subscribedEvents, RoundEventType::IncorrectAnswer))
    subs += RoundEvents::OnIncorrectAnswer.Subscribe([this](const auto&) { HandleIncorrectAnswer(); }, Life());
}

// From here on no round event reaches the component until OnEnable subscribes again.
void ParticleObject::OnDisable() { subscriptions->Clear(); }

void ParticleObject::PlayParticles() {
  if (!_particleSystem) return;
  // Cancels the earlier play's timer, which would otherwise stop the system in the middle of the
  // new play.
  StopRoutine(*currentParticleCoroutine);
  *currentParticleCoroutine = {};
  Debug(fmt::format("ParticleObject '{}': Starting particles (duration: {}s, delay: {}s)", Object().Name(),
                    platform::FormatShortest(playDuration), platform::FormatShortest(startDelay)));
  *currentParticleCoroutine = StartRoutine(PlaySequence());
}

// The play time counts from the start of the particles, not from the request: with a delay of 1
// and a duration of 3, the system plays at 1 s and is cleared at 4 s.
platform::Routine ParticleObject::PlaySequence() {
  if (startDelay > 0) {
    Debug(fmt::format("ParticleObject '{}': Waiting {}s before starting particles", Object().Name(),
                      platform::FormatShortest(startDelay)));
    co_await platform::WaitForSeconds(startDelay);
  }
  if (platform::ParticleSystem* system = _particleSystem.Get()) system->Play(true);
  *isPlaying = true;
  Debug("ParticleObject '" + Object().Name() + "': Particles started playing");
  co_await platform::WaitForSeconds(playDuration);
  // Calls StopSystem and not StopParticles, because the latter would stop the very routine that is
  // running here.
  StopSystem();
  Debug(fmt::format("ParticleObject '{}': Particles finished playing after {}s", Object().Name(),
                    platform::FormatShortest(playDuration)));
  *currentParticleCoroutine = {};
}

// Shared by the natural end and the early stop. Clearing removes particles still in the air as
// well, and the flag is reset even if the system is gone.
void ParticleObject::StopSystem() {
  if (platform::ParticleSystem* system = _particleSystem.Get())
    system->Stop(true, platform::StopBehavior::StopEmittingAndClear);
  *isPlaying = false;
}

void ParticleObject::StopParticles() {
  if (!_particleSystem) return;
  // The routine goes first; one still waiting out its delay would start the system again after
  // this stop.
  StopRoutine(*currentParticleCoroutine);
  *currentParticleCoroutine = {};
  StopSystem();
  Debug("ParticleObject '" + Object().Name() + "': Stopped particles");
}

bool ParticleObject::IsPlaying() const {
  const platform::ParticleSystem* system = _particleSystem.Get();
  // Needs both the flag and the system's own state. On a first play the flag is still false during
  // the start delay, and a system that runs out before playDuration also reads as not playing.
  return *isPlaying && system && system->IsPlaying();
}

// Setting 0 stores 0.1, so a play through this setter has some length; a negative delay below
// becomes 0.
void ParticleObject::SetPlayDuration(float seconds) { playDuration = std::max(seconds, 0.1f); }
void ParticleObject::SetStartDelay(float seconds) { startDelay = std::max(seconds, 0.0f); }

bool ParticleObject::ShouldRespondToResult(RoundResult result) const {
  // Tests for the two final results instead of for InProgress, so any other value also counts as
  // no filter. With Correct set, an Incorrect result is turned down; with InProgress set, both
  // pass.
  const bool any = triggerOnRoundCompleteResult != RoundResult::Correct &&
                   triggerOnRoundCompleteResult != RoundResult::Incorrect;
  return any || result == triggerOnRoundCompleteResult;
}

// Only a missing system makes the result false; one that does not loop gets a warning. The debug
// flag decides what is logged, not what is returned.
bool ParticleObject::ValidateParticleSetup() const {
  const platform::ParticleSystem* system = _particleSystem.Get();
  if (!system) {
    if (debug) Log::Error("ParticleObject '" + Object().Name() + "': Missing ParticleSystem component!");
    return false;
  }
  if (!system->main.loop && debug)
    Log::Warning("ParticleObject '" + Object().Name() +
                 "': ParticleSystem is not set to loop. Consider enabling loop for better manual control.");
  return true;
}

void ParticleObject::HandleRoundInit() {
  Debug("ParticleObject '" + Object().Name() + "': Received RoundInit event, triggering particles");
  PlayParticles();
}

void ParticleObject::HandleRoundStart() {
  // The stop comes before the play below; the other way round it would cancel the play that this
  // event had just started.
  if (autoStopOnNewRound && IsPlaying()) {
    Debug("ParticleObject '" + Object().Name() +
          "': Received RoundStart event,Auto-stopping particles due to new round start");
    StopParticles();
  }
  if (!HasFlag(subscribedEvents, RoundEventType::RoundStart)) return;
  Debug("ParticleObject '" + Object().Name() + "': Received RoundStart event, triggering particles");
  PlayParticles();
}

// The one handler that filters by result; a result that does not match leaves a running play
// alone.
void ParticleObject::HandleRoundComplete(RoundResult result) {
  if (ShouldRespondToResult(result)) {
    Debug(fmt::format("ParticleObject '{}': Received RoundComplete event with result {}, triggering particles",
                      Object().Name(), ToText(result)));
    PlayParticles();
    return;
  }
  Debug(fmt::format(
      "ParticleObject '{}': Received RoundComplete event with result {}, but not triggering "
      "(triggerOnRoundCompleteResult: {})",
      Object().Name(), ToText(result), ToText(triggerOnRoundCompleteResult)));
}

void ParticleObject::HandleAllRoundsComplete() {
  Debug("ParticleObject '" + Object().Name() + "': Received AllRoundsComplete event, triggering particles");
  PlayParticles();
}

// The result filter is not applied here, since the event itself tells the outcome. If
// RoundComplete is subscribed as well and both events are raised, the later one restarts the play
// from its delay.
void ParticleObject::HandleCorrectAnswer() {
  Debug("ParticleObject '" + Object().Name() + "': Received CorrectAnswer event, triggering particles");
  PlayParticles();
}

void ParticleObject::HandleIncorrectAnswer() {
  Debug("ParticleObject '" + Object().Name() + "': Received IncorrectAnswer event, triggering particles");
  PlayParticles();
}

}  // namespace Quorvel::Engine
