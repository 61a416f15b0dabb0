/*
 * Hides the end screen at scene start, fills its texts, shows it on request and gives the caller a
 * routine to wait on. The Animator handle taken in OnStart links these steps: showing fires its
 * trigger and the wait polls its state, but the wait does not start the animation itself. The two
 * animation hooks stand apart from that path, each passing the call on to a scene reference or
 * logging that it is missing.
 */
#include "presentation/overlays/UI_EndGameOverlay.h"

#include <utility>

#include "core/content/AssetService.h"
#include "platform/anim/Animator.h"
#include "platform/base/Log.h"
#include "platform/base/Time.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Text2D.h"
#include "presentation/camera/CameraTransitionController.h"
#include "presentation/mascot/CharacterController.h"

using platform::Log;

void UI_EndGameOverlay::OnStart() {
  *endGameOverlayAnimator = GetComponent<platform::Animator>();
  // Done before the text branch, whose early return would otherwise skip it.
  if (auto* container = endGameOverlayMainContainer.Get()) container->SetActive(false);
  if (gameTextData) {
    ApplyCompleteText();
    return;
  }
  // The load can finish after the overlay is gone, so the callback holds this handle and checks it
  // instead of capturing the raw pointer.
  platform::Ref<UI_EndGameOverlay> self(this);
  StartRoutine(AssetService::LoadAsset<Quorvel::GameTextData>(
      kGameTextDataKey, [self](std::shared_ptr<const Quorvel::GameTextData> loaded) {
        auto* overlay = self.Get();
        if (!overlay || !loaded) return;
        // Data assigned while the load was running is kept, and the texts are then filled from
        // that.
        if (!overlay->gameTextData) overlay->gameTextData = std::move(loaded);
        overlay->ApplyCompleteText();
      }));
}

// Needs gameTextData to be set; both callers make sure of it. Either text may be missing without
// affecting the other.
void UI_EndGameOverlay::ApplyCompleteText() {
  const std::string text = gameTextData->GameCompleteText();
  if (auto* top = endGameOverlayTextTop.Get()) top->SetText(text);
  if (auto* bottom = endGameOverlayTextBottom.Get()) bottom->SetText(text);
}

void UI_EndGameOverlay::ShowEndGameOverlay() {
  if (auto* container = endGameOverlayMainContainer.Get()) container->SetActive(true);
  if (auto* animator = endGameOverlayAnimator->Get()) animator->SetTrigger(kShowTrigger);
}

platform::Routine UI_EndGameOverlay::WaitForAnimationsToComplete() { return WaitFor(*endGameOverlayAnimator); }

// Both tests are needed: an earlier state may also reach time 1, and the last state at 0.6 is
// still playing.
bool UI_EndGameOverlay::ReachedLastStateEnd(const platform::Animator& animator) {
  return animator.CurrentStateName(0) == kLastState && animator.CurrentNormalizedTime(0) >= 1;
}

// Static, holding only weak handles: the overlay may go away while the round engine waits.
platform::Routine UI_EndGameOverlay::WaitFor(platform::Ref<platform::Animator> animator) {
  // Decided once, before the loop. An Animator that disappears later is handled by the time limit
  // instead.
  if (!animator) {
    Log::Warning("UI_EndGameOverlay: Animator is null, waiting default duration");
    co_await platform::WaitForSeconds(kWaitWithoutAnimator);
    co_return;
  }
  double elapsed = 0;
  for (;;) {
    // Tested before the animation's state, so once 10 seconds have been counted the limit wins
    // even if the animation ends in that same frame. The whole wait is then about 10 + 2 = 12
    // seconds.
    if (elapsed >= kWaitTimeout) {
      Log::Warning("UI_EndGameOverlay: Animation wait timeout reached, waiting additional time");
      co_await platform::WaitForSeconds(kWaitAfterTimeout);
      co_return;
    }
    // The handle is resolved anew on each pass, because the Animator may be destroyed between
    // frames.
    if (const auto* running = animator.Get(); running && ReachedLastStateEnd(*running)) {
      Log::Info("UI_EndGameOverlay: All animations completed");
      co_return;
    }
    elapsed += platform::Time::DeltaTime();
    // Gives the frame back to the engine. Without it the loop would run up to the limit within one
    // frame, with the animation never advancing.
    co_await platform::WaitForNextFrame();
  }
}

void UI_EndGameOverlay::TriggerTobboRaspberryPickup() {
  auto* mascot = characterController.Get();
  // A missing mascot costs only its own animation; the wait for the overlay does not depend on it.
  if (!mascot) {
    Log::Warning("UI_EndGameOverlay: CharacterController reference is not assigned!");
    return;
  }
  Log::Info("UI_EndGameOverlay: Triggering TobboRaspberryPickup animation");
  mascot->TobboRaspberryPickup();
}

void UI_EndGameOverlay::TriggerCameraOutro() {
  auto* camera = cameraTransitionController.Get();
  if (!camera) {
    Log::Warning("UI_EndGameOverlay: CameraTransitionController reference is not assigned!");
    return;
  }
  Log::Info("UI_EndGameOverlay: Triggering camera outro sequence");
  camera->RunCameraOutroSequence();
}

void UI_EndGameOverlay::Register() {
  using T = UI_EndGameOverlay;
  platform::ComponentRegistry::Instance()
      .Register<T>("UI_EndGameOverlay")
      .Field("endGameOverlayMainContainer", &T::endGameOverlayMainContainer)
      .Field("endGameOverlayTextTop", &T::endGameOverlayTextTop)
      .Field("endGameOverlayTextBottom", &T::endGameOverlayTextBottom)
      .Field("characterController", &T::characterController)
      .Field("cameraTransitionController", &T::cameraTransitionController)
      .Method("TriggerTobboRaspberryPickup", &T::TriggerTobboRaspberryPickup)
      .Method("TriggerCameraOutro", &T::TriggerCameraOutro);
}
