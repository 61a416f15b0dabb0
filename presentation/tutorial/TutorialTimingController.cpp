/*
 * Turns elapsed time into raised events in two ways: routines that watch for missing interaction,
 * and one-shot delayed calls kept in one slot per purpose. Initialize must come first, because the
 * monitors do not start without a runner and two of them end at once without a config.
 * OnUserInteraction moves the time stamps that the inactivity and nudge routines compare with game
 * time. Starting a monitor, or scheduling into a slot, replaces what was pending there.
 */
#include "presentation/tutorial/TutorialTimingController.h"

#include <utility>

#include "core/config/GameTuningConfig.h"
#include "platform/anim/Tweens.h"
#include "platform/base/Time.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"
#include "playspace/DraggableObject.h"
#include "playspace/DropZone.h"

using namespace platform;

namespace Quorvel::Tutorial {

namespace {

// A delayed call's argument as it was given: null stays null, a given one that has died since
// makes the call drop.
template <class T>
struct Given {
  Ref<T> ref;
  // The handle alone reads as null in both cases, so this flag tells them apart. A null argument
  // gives Gone() false and the event is raised with null; a zone destroyed during the delay gives
  // Gone() true and no event.
  bool wasGiven = false;
  explicit Given(T* target) : ref(target), wasGiven(target != nullptr) {}
  bool Gone() const { return wasGiven && !ref; }
  T* Get() const { return ref.Get(); }
};

}  // namespace

void TutorialTimingController::Register() {
  ComponentRegistry::Instance().Register<TutorialTimingController>("TutorialTimingController");
}

void TutorialTimingController::OnDestroy() { CleanupAllTimers(); }

// Both stamps start at the present, so time before this call does not count as idle.
void TutorialTimingController::Initialize(std::shared_ptr<const TutorialConfig> settings, Component* runner) {
  config = std::move(settings);
  coroutineRunner = Ref<Component>(runner);
  lastInteractionTime = Time::GameTime();
  lastNudgeInteractionTime = Time::GameTime();
}

void TutorialTimingController::StopMonitor(RoutineHandle& handle) {
  // Routines stop through the world, so a runner replaced since the start does not matter.
  if (handle.IsRunning()) StopRoutine(handle);
  handle = RoutineHandle{};
}

// The runner is checked before the stop, so without one a monitor already running is left as it
// is. The interaction stamp is not renewed here: idle time from before the start counts.
void TutorialTimingController::StartInactivityTimer() {
  Component* runner = coroutineRunner.Get();
  if (!runner) return;
  StopInactivityTimer();
  *inactivityCoroutine = runner->StartRoutine(InactivityRoutine(Ref<TutorialTimingController>(this)));
}

void TutorialTimingController::StopInactivityTimer() { StopMonitor(*inactivityCoroutine); }

// The state only selects the length of the wait; the event does not carry it.
void TutorialTimingController::StartObjectiveInactivityMonitoring(TutorialState stateToRestart) {
  Component* runner = coroutineRunner.Get();
  if (!runner) return;
  StopObjectiveInactivityMonitoring();
  *objectiveInactivityCoroutine =
      runner->StartRoutine(ObjectiveInactivityRoutine(Ref<TutorialTimingController>(this), stateToRestart));
}

void TutorialTimingController::StopObjectiveInactivityMonitoring() { StopMonitor(*objectiveInactivityCoroutine); }

void TutorialTimingController::StartInactivityNudgeMonitoring() {
  Component* runner = coroutineRunner.Get();
  if (!runner) return;
  StopInactivityNudgeMonitoring();
  // The routine checks before its first wait, so an old stamp could raise a nudge at once.
  lastNudgeInteractionTime = Time::GameTime();
  *inactivityNudgeCoroutine = runner->StartRoutine(InactivityNudgeRoutine(Ref<TutorialTimingController>(this)));
}

void TutorialTimingController::StopInactivityNudgeMonitoring() { StopMonitor(*inactivityNudgeCoroutine); }

// The objective wait does not read these stamps: an interaction does not prolong it, starting it
// again does.
void TutorialTimingController::OnUserInteraction() {
  lastInteractionTime = Time::GameTime();
  lastNudgeInteractionTime = Time::GameTime();
}

void TutorialTimingController::SetTutorialTriggered(bool triggered) { tutorialTriggered = triggered; }

// The monitors hold this component weakly: the nudge monitor outlives CleanupAllTimers, and a
// runner may outlive the component, so each step ends the routine once the component is gone.
Routine TutorialTimingController::InactivityRoutine(Ref<TutorialTimingController> self) {
  if (!self || !self->config) co_return;
  co_await WaitForSeconds(self->config->startingTutorialDelay);
  for (;;) {
    // Read again on each pass, because the component can be destroyed while the routine is
    // suspended. The config is also checked anew, so turning the tutorial off ends the polling.
    TutorialTimingController* timing = self.Get();
    if (!timing || !timing->config || !timing->config->enableTutorial) co_return;
    // The comparison is strict: with a timeout of 10 and the last interaction at 100, a check at
    // exactly 110 is not idle yet. While tutorialTriggered is set, polling goes on without
    // raising.
    bool idle = Time::GameTime() - timing->lastInteractionTime > timing->config->inactivityTimeout;
    if (idle && !timing->tutorialTriggered) {
      *timing->inactivityCoroutine = RoutineHandle{};
      // The slot is already empty here, so a handler may start a new timer and its handle is not
      // overwritten afterwards.
      timing->OnInactivityTriggered->Raise();
      co_return;
    }
    co_await WaitForSeconds(kIdleCheckInterval);
  }
}

Routine TutorialTimingController::ObjectiveInactivityRoutine(Ref<TutorialTimingController> self,
                                                             TutorialState state) {
  if (!self || !self->config) co_return;
  // This reference is used only before the wait; afterwards the config may have been replaced or
  // destroyed.
  const TutorialConfig& settings = *self->config;
  float wait = state == TutorialState::TapGuidance ? settings.countingInactivityDelay : settings.objectiveInactivityDelay;
  co_await WaitForSeconds(wait);
  TutorialTimingController* timing = self.Get();
  if (!timing) co_return;
  // Forgotten before the raise, so a handler that stops every timer does not stop this one.
  *timing->objectiveInactivityCoroutine = RoutineHandle{};
  timing->OnObjectiveInactivityTriggered->Raise();
}

Routine TutorialTimingController::InactivityNudgeRoutine(Ref<TutorialTimingController> self) {
  // The default holds when there is no tuning instance. The delay is read once, so a changed value
  // takes effect at the next start.
  float delay = kDefaultNudgeDelay;
  if (Config::GameTuningConfig* tuning = Config::GameTuningConfig::Instance()) delay = tuning->inactivityNudgeDelay;
  for (;;) {
    TutorialTimingController* timing = self.Get();
    if (!timing) co_return;
    if (Time::GameTime() - timing->lastNudgeInteractionTime >= delay) {
      timing->OnInactivityNudgeTriggered->Raise();
      // A handler may destroy this component, so the handle is read again before the stamp is
      // written.
      if (!(timing = self.Get())) co_return;
      // Restarting the count makes nudges repeat while the user stays idle: with a delay of 8, one
      // raised at 20 allows the next no earlier than 28.
      timing->lastNudgeInteractionTime = Time::GameTime();
    }
    co_await WaitForSeconds(kNudgeCheckInterval);
  }
}

// Each slot holds at most one pending call: scheduling again kills the earlier one and counts the
// full delay anew.
Tween TutorialTimingController::Schedule(Tween& slot, float delay, std::function<void()> fire) {
  slot.Kill();
  Ref<TutorialTimingController> self(this);
  slot = Tweens::DelayedCall(
      Ref<SceneObject>(&Object()), delay,
      [self, fire = std::move(fire)] {
        // This test runs before any callback, which is why the callbacks below use self without
        // checking it. An empty function is dropped, since calling one would throw.
        if (self && fire) fire();
      },
      true);
  return slot;
}

void TutorialTimingController::ScheduleArrowAndPreviewDelay(float delay, DropZone* zone, DraggableObject* object) {
  Ref<TutorialTimingController> self(this);
  Given<DropZone> z(zone);
  Given<DraggableObject> o(object);
  Schedule(*arrowAndPreviewDelayTween, delay, [self, delay, z, o] {
    // Both arguments are tested before the raise: losing either one drops the whole event.
    if (z.Gone() || o.Gone()) return;
    self->OnArrowAndPreviewDelayComplete->Raise(delay, z.Get(), o.Get());
  });
}

void TutorialTimingController::ScheduleHelpingHandDelay(Transform* source, DropZone* target, float delay) {
  Ref<TutorialTimingController> self(this);
  // Holds the scene object and asks for its transform only when the delay ends, so no raw
  // transform pointer is kept across the wait.
  Given<SceneObject> s(source ? &source->Object() : nullptr);
  Given<DropZone> z(target);
  Schedule(*helpingHandDelayTween, delay, [self, s, z] {
    if (s.Gone() || z.Gone()) return;
    self->OnHelpingHandDelayComplete->Raise(s.Get() ? &s.Get()->GetTransform() : nullptr, z.Get());
  });
}

void TutorialTimingController::ScheduleTapGuidanceDelay(DraggableObject* object, float delay) {
  Ref<TutorialTimingController> self(this);
  Given<DraggableObject> o(object);
  Schedule(*tapGuidanceDelayTween, delay, [self, o] {
    if (!o.Gone()) self->OnTapGuidanceDelayComplete->Raise(o.Get());
  });
}

// Has its own slot, so it can be pending beside a tap guidance delay without replacing it.
void TutorialTimingController::ScheduleCountingPhaseDelay(DraggableObject* object, float delay) {
  Ref<TutorialTimingController> self(this);
  Given<DraggableObject> o(object);
  Schedule(*countingPhaseDelayTween, delay, [self, o] {
    if (!o.Gone()) self->OnCountingPhaseDelayComplete->Raise(o.Get());
  });
}

// Only this component's life is checked before the callback runs; whatever the callback captures
// must outlast the delay or be checked by the caller.
void TutorialTimingController::ScheduleConditionalArrowAndPreviewDelay(float delay, std::function<void()> callback) {
  Schedule(*conditionalArrowAndPreviewDelayTween, delay, std::move(callback));
}

void TutorialTimingController::ScheduleDraggingPhaseDelay(float delay, std::function<void()> callback) {
  Schedule(*draggingPhaseDelayTween, delay, std::move(callback));
}

void TutorialTimingController::ScheduleReverseDragDelay(float delay, std::function<void()> callback) {
  Schedule(*reverseDragDelayTween, delay, std::move(callback));
}

// Looks at the seven delay slots only; running monitors do not count. A new slot has to be added
// both here and in CleanupDelayTweens.
bool TutorialTimingController::HasPendingDelayTimers() const {
  for (const Tween* t : {&*arrowAndPreviewDelayTween, &*helpingHandDelayTween, &*tapGuidanceDelayTween,
                         &*countingPhaseDelayTween, &*conditionalArrowAndPreviewDelayTween, &*draggingPhaseDelayTween,
                         &*reverseDragDelayTween})
    if (t->IsActive()) return true;
  return false;
}

void TutorialTimingController::CleanupAllTimers() {
  StopInactivityTimer();
  StopObjectiveInactivityMonitoring();
  CleanupDelayTweens();
}

void TutorialTimingController::CleanupDelayTweens() {
  // Pointers let the loop reset the slots themselves; a list of values would reset copies.
  for (Tween* t : {&*arrowAndPreviewDelayTween, &*helpingHandDelayTween, &*tapGuidanceDelayTween,
                   &*countingPhaseDelayTween, &*conditionalArrowAndPreviewDelayTween, &*draggingPhaseDelayTween,
                   &*reverseDragDelayTween}) {
    // The kill comes before the handle is overwritten, because afterwards the slot no longer leads
    // to the pending call.
    t->Kill();
    *t = Tween{};
  }
}

}  // namespace Quorvel::Tutorial
