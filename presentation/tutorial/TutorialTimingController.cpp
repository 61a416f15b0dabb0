#include "presentation/tutorial/TutorialTimingController.h"

#include "platform/scene/ComponentRegistry.h"

using namespace platform;

namespace Quorvel::Tutorial {

void TutorialTimingController::Register() {
  ComponentRegistry::Instance().Register<TutorialTimingController>("TutorialTimingController");
}

void TutorialTimingController::OnDestroy() { CleanupAllTimers(); }
void TutorialTimingController::Initialize(std::shared_ptr<const TutorialConfig> settings, Component* runner) {
  config = std::move(settings);
  coroutineRunner = Ref<Component>(runner);
}
void TutorialTimingController::StartInactivityTimer() {}
void TutorialTimingController::StopInactivityTimer() {}
void TutorialTimingController::StartObjectiveInactivityMonitoring(TutorialState) {}
void TutorialTimingController::StopObjectiveInactivityMonitoring() {}
void TutorialTimingController::StartInactivityNudgeMonitoring() {}
void TutorialTimingController::StopInactivityNudgeMonitoring() {}
void TutorialTimingController::OnUserInteraction() {}
void TutorialTimingController::SetTutorialTriggered(bool triggered) { tutorialTriggered = triggered; }
void TutorialTimingController::ScheduleArrowAndPreviewDelay(float, DropZone*, DraggableObject*) {}
void TutorialTimingController::ScheduleHelpingHandDelay(Transform*, DropZone*, float) {}
void TutorialTimingController::ScheduleTapGuidanceDelay(DraggableObject*, float) {}
void TutorialTimingController::ScheduleCountingPhaseDelay(DraggableObject*, float) {}
void TutorialTimingController::ScheduleConditionalArrowAndPreviewDelay(float, std::function<void()>) {}
void TutorialTimingController::ScheduleDraggingPhaseDelay(float, std::function<void()>) {}
void TutorialTimingController::ScheduleReverseDragDelay(float, std::function<void()>) {}
bool TutorialTimingController::HasPendingDelayTimers() const { return false; }
void TutorialTimingController::CleanupAllTimers() {}
void TutorialTimingController::CleanupDelayTweens() {}

}  // namespace Quorvel::Tutorial
