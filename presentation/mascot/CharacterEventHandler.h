#pragma once

#include "platform/base/Event.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "presentation/mascot/CharacterController.h"

namespace Quorvel::Engine {

// Maps the round events to the mascot's reactions: a wave at the first round (once in its life),
// the lever at later rounds, cheers and sulks on drops, thinking while the number pad is up, a
// head shake at a wrong answer, and celebrations of each round and the level. Subscribes when
// it starts (with `autoSubscribeToEvents`), unsubscribes when destroyed.
class CharacterEventHandler : public platform::Component {
  QV_COMPONENT(CharacterEventHandler)
 public:
  CharacterEventHandler() = default;
  CharacterEventHandler(const CharacterEventHandler&) = default;
  static void Register();

  platform::Ref<CharacterController> characterController;  // unset: the one on the same object
  bool autoSubscribeToEvents = true;
  bool hasWavedToCamera = false;
  int currentRoundIndex = 0;

  void SubscribeToEvents();
  void UnsubscribeFromEvents();

  // Development hooks that raise round events; nothing in the game calls them.
  void TestRoundStart1();
  void TestRoundStart2();
  void TestAllRoundsComplete();
  void TestNumberInputShown();
  void TestWrongAnswer();
  void TestCorrectDrop();
  void TestIncorrectDrop();
  void TestDirectCharacterCall();

  void OnCreate() override;
  void OnStart() override;
  void OnDestroy() override;

 private:
  void HandleRoundStart(int roundIndex);
  void HandleRoundComplete();
  void HandleAllRoundsComplete();
  // The controller, or null after logging that it is missing.
  CharacterController* ControllerOrComplain() const;

  platform::Transient<platform::SubscriptionSet> subscriptions;
};

}  // namespace Quorvel::Engine
