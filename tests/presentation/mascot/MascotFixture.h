/*
 * Builds a mascot with its controller, event handler and optional lever and raspberry props, and
 * records the triggers set on each animator. A test calls MakeMascot first, since the pointers are
 * null until then, and afterwards steps time with Run, which collects the triggers of every frame
 * into the recorders.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/config/RoundData.h"
#include "platform/scene/SceneObject.h"
#include "presentation/mascot/CharacterController.h"
#include "presentation/mascot/CharacterEventHandler.h"
#include "tests/support/TriggerRecorder.h"
#include "tests/support/WorldFixture.h"

namespace mascottest {

inline const std::vector<std::string> kMascotTriggers{
    "idle",          "idleThinking",     "reactionHappy",       "reactionSad",         "wrongAnswer",
    "celebrateRoundEnd", "celebrateGameEnd", "waveToCamera", "roundStartPullLever", "tobboRaspberryPickup"};

// The mascot with its two props, awake and started, each state machine recorded.
class MascotFixture : public testsupport::WorldFixture {
 protected:
  void MakeMascot(bool withProps = true) {
    platform::SceneObject& o = world->CreateObject("Tobbo");
    // The object stays inactive until the props are assigned, so the controller and handler wake
    // with their references in place.
    o.SetActive(false);
    auto& animator = o.AddComponent<platform::Animator>(testsupport::ParameterOnlyController(
        kMascotTriggers, {"idleRandom", "happyRandom", "sadRandom"}, {"singleDropZone"}));
    mascot = std::make_unique<testsupport::TriggerRecorder>(animator);
    controller = &o.AddComponent<Quorvel::Engine::CharacterController>();
    handler = &o.AddComponent<Quorvel::Engine::CharacterEventHandler>();
    if (withProps) {
      // Prop also stores the animator pointers, so both calls must come before the references
      // below are made from them.
      lever = std::make_unique<testsupport::TriggerRecorder>(Prop("Lever", "pullLever"));
      raspberry = std::make_unique<testsupport::TriggerRecorder>(Prop("Raspberry", "raspberryPickUp"));
      controller->leverAnimator = platform::Ref<platform::Animator>(leverAnimator);
      controller->raspberryAnimator = platform::Ref<platform::Animator>(raspberryAnimator);
    }
    o.SetActive(true);
    Step();  // started: idle, and the handler listens
    // Collects what starting up triggered, so that it is not mixed with the first frame of a test.
    TakeAll();
  }
  platform::Animator& Prop(const std::string& name, const std::string& trigger) {
    // Any name other than "Lever" is stored as the raspberry.
    auto& a = world->CreateObject(name).AddComponent<platform::Animator>(
        testsupport::ParameterOnlyController({trigger}));
    (name == "Lever" ? leverAnimator : raspberryAnimator) = &a;
    return a;
  }
  platform::Animator& MascotAnimator() const { return *controller->GetComponent<platform::Animator>(); }

  void TakeAll() {
    // Without props two of the recorders are null and are skipped.
    for (auto* r : {mascot.get(), lever.get(), raspberry.get()})
      if (r) r->Take();
  }
  void ClearAll() {
    for (auto* r : {mascot.get(), lever.get(), raspberry.get()})
      if (r) r->Clear();
  }
  void Run(double seconds) {
    // Adding 0.5 rounds to the nearest frame count, so a quotient of 59.999 gives 60 steps and not
    // 59.
    for (int i = 0, n = static_cast<int>(seconds / kFrame + 0.5); i < n; ++i) {
      Step();
      TakeAll();
    }
  }
  static std::shared_ptr<Quorvel::Config::RoundData> Round(
      Quorvel::Config::DropZoneLayoutType layout,
      Quorvel::Config::BasicOperationMode operation = Quorvel::Config::BasicOperationMode::AutoFromDelta) {
    auto round = std::make_shared<Quorvel::Config::RoundData>();
    round->dropZoneLayoutType = layout;
    round->basicOperationMode = operation;
    return round;
  }

  Quorvel::Engine::CharacterController* controller = nullptr;
  Quorvel::Engine::CharacterEventHandler* handler = nullptr;
  platform::Animator* leverAnimator = nullptr;
  platform::Animator* raspberryAnimator = nullptr;
  std::unique_ptr<testsupport::TriggerRecorder> mascot, lever, raspberry;
};

}  // namespace mascottest
