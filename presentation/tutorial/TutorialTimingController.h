#pragma once

#include <functional>
#include <memory>

#include "platform/anim/Tween.h"
#include "platform/base/Event.h"
#include "platform/routines/Routine.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "presentation/tutorial/TutorialConfig.h"

class DraggableObject;
class DropZone;

namespace platform {
class Transform;
}

namespace Quorvel::Tutorial {

// Owns the tutorial's clocks: the idle, restart and voice-nudge monitors (frame-stepped routines
// on the runner, game time) and seven delayed calls of one kind each (unscaled time) that stage
// hand, arrow and preview. It decides nothing; the tutorial controller handles its events.
// A delayed call belongs to this component's object and dies with it; one whose zone, object or
// source was given and has gone by the time it fires is dropped without raising anything.
class TutorialTimingController : public platform::Component {
  QV_COMPONENT(TutorialTimingController)
 public:
  static void Register();

  std::shared_ptr<const TutorialConfig> config;      // none until initialised
  platform::Ref<platform::Component> coroutineRunner;  // the monitors run on it (the controller)
  platform::Transient<platform::RoutineHandle> inactivityCoroutine;           // idle monitor
  platform::Transient<platform::RoutineHandle> objectiveInactivityCoroutine;  // restart monitor
  platform::Transient<platform::RoutineHandle> inactivityNudgeCoroutine;      // voice-nudge monitor
  platform::Transient<platform::Tween> arrowAndPreviewDelayTween;
  platform::Transient<platform::Tween> helpingHandDelayTween;
  platform::Transient<platform::Tween> tapGuidanceDelayTween;
  platform::Transient<platform::Tween> countingPhaseDelayTween;
  platform::Transient<platform::Tween> conditionalArrowAndPreviewDelayTween;
  platform::Transient<platform::Tween> draggingPhaseDelayTween;
  platform::Transient<platform::Tween> reverseDragDelayTween;
  double lastInteractionTime = 0;       // game clock; read by the idle monitor
  double lastNudgeInteractionTime = 0;  // game clock; read by the voice-nudge monitor
  bool tutorialTriggered = false;       // guidance is up: the idle monitor holds back

  platform::Transient<platform::Event<>> OnInactivityTriggered;
  platform::Transient<platform::Event<>> OnObjectiveInactivityTriggered;
  platform::Transient<platform::Event<>> OnInactivityNudgeTriggered;
  // The pointers are alive for the length of the raise; a null one was given as null.
  platform::Transient<platform::Event<float, DropZone*, DraggableObject*>> OnArrowAndPreviewDelayComplete;
  platform::Transient<platform::Event<platform::Transform*, DropZone*>> OnHelpingHandDelayComplete;
  platform::Transient<platform::Event<DraggableObject*>> OnTapGuidanceDelayComplete;
  platform::Transient<platform::Event<DraggableObject*>> OnCountingPhaseDelayComplete;

  void OnDestroy() override;

  // Stores both; both clocks := now.
  void Initialize(std::shared_ptr<const TutorialConfig> settings, platform::Component* runner);

  // Each start stops a running monitor of its kind first; without a runner nothing starts.
  void StartInactivityTimer();
  void StopInactivityTimer();
  void StartObjectiveInactivityMonitoring(TutorialState stateToRestart);
  void StopObjectiveInactivityMonitoring();
  void StartInactivityNudgeMonitoring();
  void StopInactivityNudgeMonitoring();

  void OnUserInteraction();  // both clocks := now
  void SetTutorialTriggered(bool triggered);

  // Each replaces the pending call of its own kind.
  void ScheduleArrowAndPreviewDelay(float delay, DropZone* zone, DraggableObject* object);
  void ScheduleHelpingHandDelay(platform::Transform* source, DropZone* target, float delay);
  void ScheduleTapGuidanceDelay(DraggableObject* object, float delay);
  void ScheduleCountingPhaseDelay(DraggableObject* object, float delay);
  void ScheduleConditionalArrowAndPreviewDelay(float delay, std::function<void()> callback);
  void ScheduleDraggingPhaseDelay(float delay, std::function<void()> callback);
  void ScheduleReverseDragDelay(float delay, std::function<void()> callback);

  bool HasPendingDelayTimers() const;
  // Stops the idle and restart monitors and kills the delayed calls; the nudge monitor runs on.
  void CleanupAllTimers();
  void CleanupDelayTweens();

  // Fallback nudge delay when the tuning record is not loaded.
  static constexpr float kDefaultNudgeDelay = 12.0f;
  static constexpr float kIdleCheckInterval = 0.5f;
  static constexpr float kNudgeCheckInterval = 2.0f;

 private:
  platform::Tween Schedule(platform::Tween& slot, float delay, std::function<void()> fire);
  void StopMonitor(platform::RoutineHandle& handle);
  static platform::Routine InactivityRoutine(platform::Ref<TutorialTimingController> self);
  static platform::Routine ObjectiveInactivityRoutine(platform::Ref<TutorialTimingController> self,
                                                      TutorialState state);
  static platform::Routine InactivityNudgeRoutine(platform::Ref<TutorialTimingController> self);
};

}  // namespace Quorvel::Tutorial
