#include "presentation/tutorial/TutorialAnimationController.h"

#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"

using namespace platform;

namespace Quorvel::Tutorial {

void TutorialAnimationController::Register() {
  ComponentRegistry::Instance().Register<TutorialAnimationController>("TutorialAnimationController");
}

void TutorialAnimationController::OnDestroy() { StopAllAnimations(); }
void TutorialAnimationController::Initialize(std::shared_ptr<const TutorialConfig> settings, Component* runner,
                                             SceneObject* arrow, SceneObject* backgroundPanel) {
  config = std::move(settings);
  coroutineRunner = Ref<Component>(runner);
  arrowObject = Ref<SceneObject>(arrow);
  tutorialBackgroundPanel = Ref<SceneObject>(backgroundPanel);
  debugMode = config && config->debugMode;
}
void TutorialAnimationController::ShowArrow() {}
void TutorialAnimationController::HideArrow() {}
void TutorialAnimationController::ShowBackgroundPanel() {}
void TutorialAnimationController::HideBackgroundPanel() {}
void TutorialAnimationController::StartPreviewPulseAnimation(SceneObject*) {}
void TutorialAnimationController::StopPreviewPulseAnimation(SceneObject*) {}
void TutorialAnimationController::StopAllAnimations() {}
void TutorialAnimationController::KillObjectAnimations(SceneObject*) {}

}  // namespace Quorvel::Tutorial
