#pragma once

#include <memory>

#include "core/config/GameTextData.h"
#include "platform/routines/Routine.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace platform {
class Animator;
class SceneObject;
class Text2D;
}  // namespace platform

class CameraTransitionController;
namespace Quorvel::Engine {
class CharacterController;
}

// The end-of-level overlay. Hidden when the scene starts, with both texts set to the game's
// completion text; shown by the round engine at the level's end, which then waits for its
// animation: the level counts as complete when the state machine on this object has played
// "endGame_iris" to its end (10 s at most, then 2 s more; 5 s without a state machine). The
// animation's events start the mascot's raspberry pick-up and the camera's outro. The overlay
// stays on screen afterwards.
class UI_EndGameOverlay : public platform::Component {
  QV_COMPONENT(UI_EndGameOverlay)
 public:
  static void Register();
  static constexpr const char* kGameTextDataKey = "Config/GameTextData";
  static constexpr const char* kShowTrigger = "playEndGameOverlay";
  static constexpr const char* kLastState = "endGame_iris";
  static constexpr double kWaitWithoutAnimator = 5;
  static constexpr double kWaitTimeout = 10;
  static constexpr double kWaitAfterTimeout = 2;

  platform::Ref<platform::SceneObject> endGameOverlayMainContainer;
  platform::Ref<platform::Text2D> endGameOverlayTextTop;
  platform::Ref<platform::Text2D> endGameOverlayTextBottom;
  platform::Ref<Quorvel::Engine::CharacterController> characterController;
  platform::Ref<CameraTransitionController> cameraTransitionController;
  // Loaded when left empty; without it the texts keep what the scene gave them.
  std::shared_ptr<const Quorvel::GameTextData> gameTextData;

  UI_EndGameOverlay() = default;
  UI_EndGameOverlay(const UI_EndGameOverlay&) = default;

  void ShowEndGameOverlay();
  // Ends when the overlay's animation has ended, or at the time limits above.
  platform::Routine WaitForAnimationsToComplete();

  // Animation events.
  void TriggerTobboRaspberryPickup();
  void TriggerCameraOutro();

  void OnStart() override;

 private:
  static platform::Routine WaitFor(platform::Ref<platform::Animator> animator);
  static bool ReachedLastStateEnd(const platform::Animator& animator);
  void ApplyCompleteText();

  // The state machine on this object, taken when the scene starts.
  platform::Transient<platform::Ref<platform::Animator>> endGameOverlayAnimator;
};
