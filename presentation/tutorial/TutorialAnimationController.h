#pragma once

#include <memory>
#include <string>

#include "platform/base/Math.h"
#include "platform/routines/Routine.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "presentation/tutorial/TutorialConfig.h"

namespace platform {
class SceneObject;
}

namespace Quorvel::Tutorial {

// Bobs the scene's arrow over the target, scales the background panel in and out and pulses the
// preview copy of the object to move. Each tween belongs to the object it moves and dies with it.
// The arrow's rest position is the local position it had when first shown.
class TutorialAnimationController : public platform::Component {
  QV_COMPONENT(TutorialAnimationController)
 public:
  static void Register();

  std::shared_ptr<const TutorialConfig> config;        // none until initialised
  platform::Ref<platform::Component> coroutineRunner;  // runs the arrow routines (the controller)
  platform::Ref<platform::SceneObject> arrowObject;
  platform::Ref<platform::SceneObject> tutorialBackgroundPanel;
  bool debugMode = false;
  platform::Vec3 originalArrowLocalPosition{0.0f};
  bool hasStoredOriginalPosition = false;
  platform::Ref<platform::SceneObject> currentPreviewObject;

  void OnDestroy() override;

  void Initialize(std::shared_ptr<const TutorialConfig> settings, platform::Component* runner,
                  platform::SceneObject* arrow, platform::SceneObject* backgroundPanel);
  void ShowArrow();
  void HideArrow();
  void ShowBackgroundPanel();
  void HideBackgroundPanel();
  void StartPreviewPulseAnimation(platform::SceneObject* preview);
  void StopPreviewPulseAnimation(platform::SceneObject* preview);
  void StopAllAnimations();
  void KillObjectAnimations(platform::SceneObject* target);

 private:
  static platform::Routine AnimateArrow(platform::Ref<TutorialAnimationController> self);
  static platform::Routine HideArrowRoutine(platform::Ref<TutorialAnimationController> self);
  void HideArrowAt(platform::SceneObject& arrow, bool resetPosition);
  void Debug(const std::string& message) const;
};

}  // namespace Quorvel::Tutorial
