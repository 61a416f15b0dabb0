/*
 * Registers the tutorial's five component types with one call, each through its own static
 * Register. A new tutorial component that scenes should be able to name needs its line added here.
 */
#include "presentation/tutorial/TutorialComponents.h"

#include "presentation/tutorial/TutorialAnimationController.h"
#include "presentation/tutorial/TutorialController.h"
#include "presentation/tutorial/TutorialHelpingHand.h"
#include "presentation/tutorial/TutorialObjectTracker.h"
#include "presentation/tutorial/TutorialTimingController.h"

void RegisterTutorialComponents() {
  Quorvel::Tutorial::TutorialTimingController::Register();
  Quorvel::Tutorial::TutorialObjectTracker::Register();
  Quorvel::Tutorial::TutorialHelpingHand::Register();
  Quorvel::Tutorial::TutorialAnimationController::Register();
  Quorvel::Tutorial::TutorialController::Register();
}
