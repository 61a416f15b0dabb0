/*
 * Runs the registration functions of the separate areas one after another, from level loading and
 * content to the round engine and the development UI.
 */
#include "core/GameComponents.h"

#include "core/config/LevelLoader.h"
#include "core/content/ContentComponents.h"
#include "core/engine/RoundEngineComponents.h"
#include "playspace/PlayspaceComponents.h"
#include "presentation/audio/AudioServiceComponents.h"
#include "presentation/camera/CameraAdjust.h"
#include "presentation/camera/CameraTransitionController.h"
#include "presentation/RoundPresentationComponents.h"
#include "presentation/ui/AnswerInputComponents.h"
#include "presentation/tutorial/TutorialComponents.h"
#include "presentation/ui/debug/DevelopmentUiComponents.h"

namespace Quorvel {

// Holds no registrations of its own: a type added to one of these areas belongs in that area's
// function, and a new area needs a call here.
void RegisterGameComponents() {
  Config::LevelLoader::Register();
  Content::RegisterContentComponents();
  RegisterAudioServiceComponents();
  CameraAdjust::Register();
  CameraTransitionController::Register();
  RegisterPlayspaceComponents();
  RegisterAnswerInputComponents();
  RegisterRoundPresentationComponents();
  RegisterTutorialComponents();
  Engine::RegisterRoundEngineComponents();
  RegisterDevelopmentUiComponents();
}

}  // namespace Quorvel
