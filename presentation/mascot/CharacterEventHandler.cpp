/*
 * Round events are translated here into calls on the mascot's controller. Creation settles which
 * controller is used, start subscribes if that is enabled, and destruction drops the
 * subscriptions. The controller is looked up again at each event, so losing it turns the handlers
 * into no-ops, some of which log an error. The only state kept across events is the last round
 * index and whether the opening wave has been played.
 */
#include "presentation/mascot/CharacterEventHandler.h"

#include "core/engine/RoundEvents.h"
#include "platform/base/Log.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"

namespace Quorvel::Engine {

using platform::Log;

void CharacterEventHandler::Register() {
  using H = CharacterEventHandler;
  platform::ComponentRegistry::Instance()
      .Register<H>("CharacterEventHandler")
      .Field("characterController", &H::characterController)
      .Field("autoSubscribeToEvents", &H::autoSubscribeToEvents)
      .Method("TestRoundStart1", &H::TestRoundStart1)
      .Method("TestRoundStart2", &H::TestRoundStart2)
      .Method("TestAllRoundsComplete", &H::TestAllRoundsComplete)
      .Method("TestNumberInputShown", &H::TestNumberInputShown)
      .Method("TestWrongAnswer", &H::TestWrongAnswer)
      .Method("TestCorrectDrop", &H::TestCorrectDrop)
      .Method("TestIncorrectDrop", &H::TestIncorrectDrop)
      .Method("TestDirectCharacterCall", &H::TestDirectCharacterCall);
}

void CharacterEventHandler::OnCreate() {
  // A controller assigned in the scene wins; the one on the same object is only the fallback.
  if (!characterController) characterController = platform::Ref<CharacterController>(GetComponent<CharacterController>());
  if (!characterController)
    Log::Error("CharacterEventHandler '" + Object().Name() + "' requires a CharacterController component or reference!");
}

void CharacterEventHandler::OnStart() {
  // With the switch off, no event reaches the mascot until SubscribeToEvents() is called.
  if (autoSubscribeToEvents) SubscribeToEvents();
}

void CharacterEventHandler::OnDestroy() { UnsubscribeFromEvents(); }

void CharacterEventHandler::SubscribeToEvents() {
  auto& subs = *subscriptions;
  // Clearing first makes a repeated call harmless; otherwise each event would trigger its reaction
  // twice. The callbacks capture this, so they must not outlive the component, which is why they
  // are tied to Life() and cleared in OnDestroy.
  subs.Clear();
  subs += RoundEvents::OnRoundStart.Subscribe([this](const auto& e) { HandleRoundStart(e.RoundIndex()); }, Life());
  subs += RoundEvents::OnRoundComplete.Subscribe([this](const auto&) { HandleRoundComplete(); }, Life());
  subs += RoundEvents::OnAllRoundsComplete.Subscribe([this](const auto&) { HandleAllRoundsComplete(); }, Life());
  subs += RoundEvents::OnIncorrectAnswer.Subscribe(
      [this](const auto&) {
        Log::Info("CharacterEventHandler: Incorrect answer event received");
        if (auto* c = ControllerOrComplain()) c->WrongAnswer();
      },
      Life());
  subs += RoundEvents::OnNumberInputShown.Subscribe(
      [this](const auto&) {
        Log::Info("CharacterEventHandler: Number input shown event received");
        if (auto* c = ControllerOrComplain()) c->IdleThinking();
      },
      Life());
  subs += RoundEvents::OnNumberInputHidden.Subscribe(
      [this](const auto&) {
        Log::Info("CharacterEventHandler: Number input hidden event received");
        if (auto* c = ControllerOrComplain()) c->SetIdleState();
      },
      Life());
  subs += RoundEvents::OnCorrectDrop.Subscribe(
      [this](const auto&) {
        // The controller may still swallow this reaction, as it does in rounds that subtract.
        if (auto* c = ControllerOrComplain()) c->ReactionHappy();
      },
      Life());
  subs += RoundEvents::OnIncorrectDrop.Subscribe(
      [this](const auto&) {
        Log::Info("CharacterEventHandler: Incorrect drop event received");
        if (auto* c = ControllerOrComplain()) c->ReactionSad();
      },
      Life());
  Log::Info("CharacterEventHandler: Subscribed to game events");
}

void CharacterEventHandler::UnsubscribeFromEvents() {
  subscriptions->Clear();
  Log::Info("CharacterEventHandler: Unsubscribed from game events");
}

CharacterController* CharacterEventHandler::ControllerOrComplain() const {
  CharacterController* c = characterController.Get();
  if (!c) Log::Error("CharacterEventHandler: CharacterController is null!");
  return c;
}

void CharacterEventHandler::HandleRoundStart(int roundIndex) {
  CharacterController* c = characterController.Get();
  // Without a controller the index and the wave flag stay untouched, so the wave is still due at a
  // later first round.
  if (!c) return;
  currentRoundIndex = roundIndex;
  // This runs on every round start, and repeating it is harmless. Because it marks the game
  // active, the reaction started below returns to idle without starting the idle loop again.
  c->OnGameStart();
  // The wave happens once in this handler's life. Index 0 waves the first time and does nothing in
  // a later game, while index 1 and above pull the lever.
  if (roundIndex == 0 && !hasWavedToCamera) {
    c->WaveToCamera();
    hasWavedToCamera = true;
  } else if (roundIndex > 0) {
    c->RoundStartPullLever();
  }
}

void CharacterEventHandler::HandleRoundComplete() {
  if (CharacterController* c = characterController.Get()) c->CelebrateRoundEnd();
}

void CharacterEventHandler::HandleAllRoundsComplete() {
  CharacterController* c = characterController.Get();
  if (!c) return;
  c->CelebrateGameEnd();
  // Ending the game does not cut off the celebration, since the idle loop skips its beats during a
  // reaction. With the default timings the celebration ends after 2 s and restarts the loop, so
  // the first idle variation comes about 7 s after this call.
  c->OnGameEnd();
}

// The test goes through the shared event, so every subscriber reacts and not just this handler.
// The controller ignores the null round and keeps its earlier settings.
void CharacterEventHandler::TestRoundStart1() { RoundEvents::TriggerRoundStart(0, nullptr); }
void CharacterEventHandler::TestRoundStart2() { RoundEvents::TriggerRoundStart(1, nullptr); }
void CharacterEventHandler::TestAllRoundsComplete() { RoundEvents::TriggerAllRoundsComplete(3); }
void CharacterEventHandler::TestNumberInputShown() { RoundEvents::TriggerNumberInputShown(); }
void CharacterEventHandler::TestWrongAnswer() { RoundEvents::TriggerIncorrectAnswer(nullptr); }
void CharacterEventHandler::TestCorrectDrop() { RoundEvents::TriggerCorrectDrop(); }
void CharacterEventHandler::TestIncorrectDrop() { RoundEvents::TriggerIncorrectDrop(); }

// Calling past the events tells a subscription problem from a controller problem. In a subtraction
// round the mascot stays still even when both work.
void CharacterEventHandler::TestDirectCharacterCall() {
  Log::Info("CharacterEventHandler: Testing direct character controller call");
  CharacterController* c = characterController.Get();
  if (!c) {
    Log::Error("CharacterEventHandler: CharacterController is NULL!");
    return;
  }
  Log::Info("CharacterEventHandler: CharacterController found, calling ReactionHappy directly");
  c->ReactionHappy();
}

}  // namespace Quorvel::Engine
