/*
 * Decides when the tutorial guides the child and which guidance appears. InitializeForRound stores
 * the round and starts the idle watch; Show calls pick objects and schedule a delay, whose end
 * runs a Trigger call that cleans up, sets the state and schedules or shows the hand, arrow and
 * preview. Drops and touches go through Cleanup, and a drop that meets the end condition arms a
 * restart of the same phase. Timing, animation and tracking live in helper components that are
 * created on first use when the scene assigns none. Without a settings record nearly all of this
 * stays off.
 */
#include "presentation/tutorial/TutorialController.h"

#include <algorithm>

#include <fmt/format.h>

#include "core/content/AssetService.h"
#include "core/input/PlayerInputController.h"
#include "core/modes/CountingPhaseState.h"
#include "platform/anim/Tweens.h"
#include "platform/base/Log.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/SkinnedMeshRenderer.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"
#include "platform/scene/World.h"
#include "playspace/DraggableObject.h"
#include "playspace/DropZone.h"
#include "presentation/audio/AudioManager.h"
#include "presentation/tutorial/TutorialAnimationController.h"
#include "presentation/tutorial/TutorialHelpingHand.h"
#include "presentation/tutorial/TutorialObjectTracker.h"
#include "presentation/tutorial/TutorialTimingController.h"

using namespace platform;
using Quorvel::Config::AudioClipPtr;
using Quorvel::Config::BasicOperationMode;
using Quorvel::Config::LearningObjectiveType;
using Quorvel::Config::RoundData;
using Quorvel::Engine::Themes::WorldThemeAsset;
using Quorvel::Engine::UI::PlayerInputController;

namespace Quorvel::Tutorial {

namespace {

// Held as a Ref, so after the controller is gone Instance gives null rather than a dangling
// pointer.
Ref<TutorialController>& InstanceRef() {
  static Ref<TutorialController> instance;
  return instance;
}

// What the views give while the scene has set no settings record.
const TutorialConfig& DefaultSettings() {
  static const TutorialConfig defaults;
  return defaults;
}

// The placement triple the zone arrangement asks for, with its debug line.
struct Placement {
  Vec3 position;
  Vec3 rotation;
  std::shared_ptr<Material> material;
  const char* line;
};

// Fewer than two zones, zero included, means the single placement. With two zones and target index
// 0 the left set is chosen, with index 1 the right one, and with no target or index -1 the general
// one. Any index above 0 counts as right.
Placement ChoosePlacement(const ThemePositionData& data, int zoneCount, bool hasTarget, int index) {
  if (zoneCount < 2)
    return {data.singleZonePosition, data.singleZoneRotation, data.singleZoneBackgroundMaterial,
            "Using single zone configuration for theme"};
  if (!hasTarget || index < 0)
    return {data.twoZonePosition, data.twoZoneRotation, data.twoZoneBackgroundMaterial,
            "Using general two-zone configuration for theme"};
  if (index == 0)
    return {data.twoZoneLeftPosition, data.twoZoneLeftRotation, data.twoZoneLeftBackgroundMaterial,
            "Using left dropzone configuration for theme"};
  return {data.twoZoneRightPosition, data.twoZoneRightRotation, data.twoZoneRightBackgroundMaterial,
          "Using right dropzone configuration for theme"};
}

// Slot 0 of a renderer that has at least one material slot; false when it has none.
bool PutIntoSlotZero(Renderer* renderer, const std::shared_ptr<Material>& material) {
  if (!renderer || renderer->MaterialCount() == 0) return false;
  // Works on a copy of the list and sets it back whole, so the materials in the other slots are
  // kept.
  std::vector<std::shared_ptr<Material>> materials = renderer->SharedMaterials();
  materials[0] = material;
  renderer->SetMaterials(std::move(materials));
  return true;
}

}  // namespace

void TutorialController::Register() {
  ComponentRegistry::Instance()
      .Register<TutorialController>("TutorialController")
      .Field("helpingHandPrefab", &TutorialController::helpingHandPrefab)
      .Field("arrowObject", &TutorialController::arrowObject)
      .Field("targetPreviewContainer", &TutorialController::targetPreviewContainer)
      .Field("tutorialBackgroundPanel", &TutorialController::tutorialBackgroundPanel)
      .Field("backgroundRenderObject", &TutorialController::backgroundRenderObject)
      .Field("config", &TutorialController::config)
      .Field("timingController", &TutorialController::timingController)
      .Field("animationController", &TutorialController::animationController)
      .Field("objectTracker", &TutorialController::objectTracker)
      .Field("configKey", &TutorialController::configKey)
      .Field("helpingHandPrefabKey", &TutorialController::helpingHandPrefabKey);
}

TutorialController* TutorialController::Instance() { return InstanceRef().Get(); }

// Only empties the reference; the controller itself is not destroyed.
void TutorialController::ClearInstance() { InstanceRef() = {}; }

// ---- life

void TutorialController::OnCreate() {
  // One tutorial a scene. A controller of another scene is the one of a copy being replaced (the
  // development list's reload loads the new main scene before the old one goes): the newcomer
  // takes over, and the old one, when destroyed, leaves the instance alone.
  if (TutorialController* existing = Instance(); existing && existing->Object().GetScene() == Object().GetScene()) {
    // Destroys the whole object, not just this component, so a duplicate must not share its object
    // with anything that has to stay.
    if (World* world = GetWorld()) world->Destroy(&Object());
    return;
  }
  InstanceRef() = Ref<TutorialController>(this);
}

void TutorialController::OnStart() {
  // A duplicate rejected in OnCreate may still reach this point before its destruction takes
  // effect.
  if (Instance() != this) return;
  if (World* world = GetWorld()) playerInputController = world->FindFirst<PlayerInputController>();
  if (!playerInputController)
    Log::Warning("TutorialController: No PlayerInputController found in scene!");
  else
    Log::Info("TutorialController: PlayerInputController found successfully");
  if (SceneObject* arrow = arrowObject.Get()) arrow->SetActive(false);
  if (SceneObject* panel = tutorialBackgroundPanel.Get()) {
    // The same flat scale from which ShowBackgroundPanel starts its tween.
    panel->GetTransform().SetLocalScale(Vec3(1, 0, 1));
    panel->SetActive(false);
  }
  LoadUnsetContent();
}

// Values assigned in the scene win: a load starts only when the field is empty and its key is not.
// The loads run as routines, so a round that starts before the settings arrive finds the tutorial
// disabled and InitializeForRound returns at once.
void TutorialController::LoadUnsetContent() {
  Ref<TutorialController> self(this);
  if (!config && !configKey.empty())
    StartRoutine(AssetService::LoadAsset<TutorialConfig>(configKey, [self](std::shared_ptr<const TutorialConfig> loaded) {
      TutorialController* c = self.Get();
      // Checked again because the controller may have been destroyed, or settings assigned, while
      // the load was running.
      if (!c || c->config) return;
      if (!loaded) Log::Warning("TutorialController: settings '" + c->configKey + "' not loaded; the tutorial stays off");
      c->config = std::move(loaded);
    }));
  if (!helpingHandPrefab && !helpingHandPrefabKey.empty())
    StartRoutine(AssetService::LoadAsset<SceneObject>(helpingHandPrefabKey, [self](Ref<SceneObject> loaded) {
      TutorialController* c = self.Get();
      if (!c || c->helpingHandPrefab) return;
      SceneObject* hand = loaded.Get();
      // The loaded object must carry TutorialHelpingHand on its root; without it the field stays
      // null and guidance runs without a hand.
      c->helpingHandPrefab = hand ? hand->GetComponent<TutorialHelpingHand>() : nullptr;
      if (!c->helpingHandPrefab)
        Log::Warning("TutorialController: hand template '" + c->helpingHandPrefabKey + "' not loaded; no hand is shown");
    }));
}

void TutorialController::OnDestroy() {
  // The last argument keeps Cleanup from creating helper components or delaying a destroy while
  // this object is going away.
  Cleanup(true, true, true, true);
  // Both possible controllers are stopped, since Cleanup deals with one of them and a
  // scene-assigned controller may have replaced one created earlier.
  if (auto* scene = animationController.Get()) scene->StopAllAnimations();
  if (auto* created = runtimeAnimationController.Get()) created->StopAllAnimations();
  // Cleared only by its owner, so a controller that has taken over in OnCreate keeps its place.
  if (InstanceRef().Identity() == this) InstanceRef() = {};
}

// ---- sub-components

TutorialTimingController& TutorialController::Timing() {
  TutorialTimingController* timing = timingController.Get();
  if (!timing) timing = runtimeTimingController.Get();
  if (!timing) timing = &CreateTiming();
  timing->Initialize(config, this);
  return *timing;
}

TutorialTimingController& TutorialController::CreateTiming() {
  auto& timing = Object().CreateChild(kTimingObjectName).AddComponent<TutorialTimingController>();
  runtimeTimingController = &timing;
  // A created component is wired at once. One assigned in the scene gets its handlers in
  // InitializeForRound.
  SubscribeTiming(timing);
  return timing;
}

void TutorialController::SubscribeTiming(TutorialTimingController& timing) {
  // Repeated calls with the same component return here, so a handler is not attached twice and an
  // event is not handled twice.
  if (subscribedTiming.Get() == &timing) return;
  subscribedTiming = &timing;
  const LifeToken& guard = Life();
  auto& subs = *timingSubscriptions;
  // Drops the handlers on the previous component, which could otherwise still trigger guidance.
  subs.Clear();
  subs += timing.OnInactivityTriggered->Subscribe([this] { HandleInactivity(); }, guard);
  subs += timing.OnObjectiveInactivityTriggered->Subscribe([this] { RestartCurrentTutorialPhase(); }, guard);
  subs += timing.OnInactivityNudgeTriggered->Subscribe([this] { HandleInactivityNudge(); }, guard);
  subs += timing.OnArrowAndPreviewDelayComplete->Subscribe(
      [this](float delay, DropZone* zone, DraggableObject* object) { HandleArrowAndPreviewDelay(delay, zone, object); },
      guard);
  subs += timing.OnHelpingHandDelayComplete->Subscribe(
      [this](Transform* source, DropZone* zone) { HandleHelpingHandDelay(source, zone); }, guard);
  subs += timing.OnTapGuidanceDelayComplete->Subscribe([this](DraggableObject* o) { HandleTapGuidanceDelay(o); },
                                                       guard);
  subs += timing.OnCountingPhaseDelayComplete->Subscribe([this](DraggableObject* o) { HandleCountingPhaseDelay(o); },
                                                         guard);
}

TutorialAnimationController& TutorialController::Animation() {
  TutorialAnimationController* animation = animationController.Get();
  if (!animation) animation = runtimeAnimationController.Get();
  if (!animation) {
    animation = &Object().CreateChild(kAnimationObjectName).AddComponent<TutorialAnimationController>();
    runtimeAnimationController = animation;
  }
  // Passes this controller as the runner, so the arrow routines run on it. The call also replaces
  // whatever arrow and panel the scene set on the animation component itself.
  animation->Initialize(config, this, arrowObject.Get(), tutorialBackgroundPanel.Get());
  return *animation;
}

TutorialObjectTracker& TutorialController::Tracker() {
  TutorialObjectTracker* tracker = objectTracker.Get();
  if (!tracker) tracker = runtimeObjectTracker.Get();
  if (!tracker) {
    tracker = &Object().CreateChild(kTrackerObjectName).AddComponent<TutorialObjectTracker>();
    runtimeObjectTracker = tracker;
  }
  // Copied on each access, so a change in the settings reaches the tracker the next time it is
  // used.
  tracker->debugMode = DebugMode();
  return *tracker;
}

// ---- cleanup

void TutorialController::Cleanup(bool hideArrow, bool resetRestartState, bool clearTappingTargets,
                                 bool duringDestroy) {
  if (TutorialHelpingHand* hand = activeHelpingHand.Get()) {
    hand->Hide();
    // A hand serves one guidance; it goes once its fade-out has ended.
    if (World* world = GetWorld(); world && !duringDestroy)
      world->Destroy(&hand->Object(), std::max(0.0f, Settings().dragFadeOutDuration));
  }
  activeHelpingHand = {};

  TutorialAnimationController* animation = nullptr;
  if (duringDestroy) {
    // Looks up what exists instead of calling Animation(), which would create a child under an
    // object being destroyed.
    animation = animationController.Get() ? animationController.Get() : runtimeAnimationController.Get();
  } else {
    animation = &Animation();
  }
  if (hideArrow && animation) animation->HideArrow();
  RemovePreview();
  if (animation) animation->HideBackgroundPanel();

  TutorialTimingController* timing = nullptr;
  if (duringDestroy)
    timing = timingController.Get() ? timingController.Get() : runtimeTimingController.Get();
  else
    timing = &Timing();
  if (resetRestartState) {
    // Cancels pending delays as well, so a Trigger call must clean up first and schedule
    // afterwards.
    if (timing) timing->CleanupAllTimers();
    stateToRestart = TutorialState::Inactive;
  }
  currentTargetDropZone = {};
  currentTargetDropZoneIndex = -1;
  isReverseDragTutorial = false;
  if (clearTappingTargets) {
    TutorialObjectTracker* tracker =
        duringDestroy ? (objectTracker.Get() ? objectTracker.Get() : runtimeObjectTracker.Get()) : &Tracker();
    if (tracker) tracker->ClearTappingTargets();
  }
  // When the state is kept, a drop that follows a touch can still tell tap guidance from drag
  // guidance.
  if (resetRestartState) currentState = TutorialState::Inactive;
  if (timing) timing->tutorialTriggered = false;
}

void TutorialController::RemovePreview() {
  SceneObject* preview = activeTargetPreview.Get();
  // Cleared before the early return and the destroy, so nothing reached from here sees a preview
  // that is on its way out.
  activeTargetPreview = {};
  if (!preview) return;
  // The pulse loops without end, so it is ended before its object goes.
  Tweens::KillAll(*preview);
  if (World* world = GetWorld()) world->Destroy(preview);
}

void TutorialController::CleanupActiveTutorials() { Cleanup(true, true, true, false); }

// ---- round start and placement

void TutorialController::InitializeForRound(LearningObjectiveType objectiveType, std::shared_ptr<const RoundData> round,
                                            const std::vector<DropZone*>& dropZones,
                                            const std::vector<DraggableObject*>& draggables,
                                            std::shared_ptr<const WorldThemeAsset> theme) {
  if (!EnableTutorial()) return;
  // Runs before the new round's data is stored, so guidance and timers of the previous round do
  // not carry over.
  CleanupActiveTutorials();
  Timing().StopInactivityNudgeMonitoring();
  currentObjectiveType = objectiveType;
  *currentRoundData = round;
  *currentThemeAsset = std::move(theme);
  Tracker().InitializeForRound(dropZones, &draggables, round);
  // Cleanup has just forgotten the target zone, so with two or more zones this gives the general
  // placement until drag guidance picks a target.
  ApplyZoneSpecificConfiguration(static_cast<int>(dropZones.size()));

  if (TutorialTimingController* scene = timingController.Get()) {
    scene->Initialize(config, this);
    // This is where a timing component assigned in the scene gets its handlers; without it its
    // events would reach nobody here.
    SubscribeTiming(*scene);
  }
  if (TutorialAnimationController* scene = animationController.Get())
    scene->Initialize(config, this, arrowObject.Get(), tutorialBackgroundPanel.Get());
  if (TutorialObjectTracker* scene = objectTracker.Get()) scene->debugMode = DebugMode();

  TutorialTimingController& timing = Timing();  // both idle clocks := now
  timing.tutorialTriggered = false;
  timing.StartInactivityNudgeMonitoring();
  // The spoken nudge is watched in all rounds, but the timer that starts guidance runs only for
  // the objectives listed in ShouldAutoStartTutorial.
  if (IsRestartObjective()) timing.StartInactivityTimer();
}

void TutorialController::ApplyZoneSpecificConfiguration(int zoneCount) {
  if (!config) return;
  // Matches the round's theme first; no theme, or one without an entry, leads to the fallback
  // placements.
  std::optional<ThemePositionData> themed = config->GetThemePositionData(*currentThemeAsset);
  if (!themed) Debug("No theme-specific data found, using fallback configuration");
  const ThemePositionData data = themed ? *themed : config->GetFallbackPositionData();
  const Placement placement =
      ChoosePlacement(data, zoneCount, currentTargetDropZone.Get() != nullptr, currentTargetDropZoneIndex);
  Debug(placement.line);
  // Moves the controller's own object in world space, and the objects parented to it, such as the
  // hand, move along.
  GetTransform().SetPosition(placement.position);
  GetTransform().SetEulerAnglesWorld(placement.rotation);
  SceneObject* mesh = backgroundRenderObject.Get();
  // A placement without a material leaves the one already on the mesh.
  if (!mesh || !placement.material) return;
  // The skinned renderer is tried first; the plain one is used only when the skinned one is
  // missing or has no material slots.
  if (!PutIntoSlotZero(mesh->GetComponent<SkinnedMeshRenderer>(), placement.material))
    PutIntoSlotZero(mesh->GetComponent<MeshRenderer>(), placement.material);
}

void TutorialController::SetTargetDropZone(DropZone* zone, int index) {
  currentTargetDropZone = zone;
  currentTargetDropZoneIndex = index;
  Debug(fmt::format("Set target dropzone: {} (index: {})", zone ? zone->Object().Name() : "null", index));
}

int TutorialController::FindDropZoneIndex(DropZone* zone) {
  if (!zone) return -1;
  TutorialObjectTracker& tracker = Tracker();
  if (tracker.GetObjectCounts().second < 2) return 0;
  // Tells only the first available zone from the rest: with three zones, both the second and the
  // third give 1 and so the right placement. Below two zones the answer is 0.
  return tracker.GetFirstAvailableDropZone() == zone ? 0 : 1;
}

// ---- drag guidance

void TutorialController::ShowDraggingPhaseTutorial(bool showArrow, bool showTargetPreview, bool showBackground) {
  if (!EnableTutorial()) return;
  // Remembered before the checks below, so that a restart repeats the same choice of arrow,
  // preview and background.
  lastShowArrow = showArrow;
  lastShowTargetPreview = showTargetPreview;
  lastShowBackground = showBackground;
  TutorialObjectTracker& tracker = Tracker();
  if (!tracker.HasObjectsForDragTutorial()) return;
  auto [object, zone] = tracker.GetFirstAvailableObjects();
  if (zone) {
    // Target and placement are set before the delay, so the scene object already stands in place
    // when guidance appears. The later Cleanup forgets the target but does not move the object
    // back.
    SetTargetDropZone(zone, FindDropZoneIndex(zone));
    ApplyZoneSpecificConfiguration(tracker.GetObjectCounts().second);
  }
  Ref<TutorialController> self(this);
  Ref<DraggableObject> item(object);
  Ref<DropZone> target(zone);
  // The delay holds Refs, since the item, the zone or this controller may be destroyed while it
  // runs.
  Timing().ScheduleDraggingPhaseDelay(StartingTutorialDelay(), [=] {
    if (TutorialController* c = self.Get()) c->TriggerDragGuidance(item, target, showArrow, showTargetPreview, showBackground);
  });
}

void TutorialController::TriggerDragGuidance(Ref<DraggableObject> object, Ref<DropZone> zone, bool showArrow,
                                             bool showTargetPreview, bool showBackground) {
  if (!EnableTutorial()) return;
  // Clears earlier guidance but keeps the tracker's tapping targets. State and trigger flag
  // follow, because this call resets both.
  Cleanup(true, true, false, false);
  currentState = TutorialState::DragGuidance;
  Timing().tutorialTriggered = true;
  if (showBackground) Animation().ShowBackgroundPanel();
  DropZone* target = zone.Get();
  // Without a zone there is nowhere to point, so the background panel is all that appears.
  if (!target) return;
  // If the item disappeared during the delay, another available one takes its place as the hand's
  // start. The preview needs the original item and is then left out.
  Transform* source = object ? &object->GetTransform() : Tracker().GetFirstAvailableDraggableTransform();
  if (!source) return;
  if (helpingHandPrefab) Timing().ScheduleHelpingHandDelay(source, target, HelpingHandAppearDelay());
  Ref<TutorialController> self(this);
  // Scheduled next to the hand's delay, not after it. With the default settings the arrow and
  // preview wait 0.4 s and the hand 0.6 s, so the hand joins last.
  Timing().ScheduleConditionalArrowAndPreviewDelay(ArrowAndPreviewDelay(), [=] {
    TutorialController* c = self.Get();
    if (!c) return;
    if (showArrow) c->Animation().ShowArrow();
    if (showTargetPreview && object && c->targetPreviewContainer) c->ShowTargetPreviewInContainer(zone.Get(), object.Get());
  });
}

void TutorialController::HandleHelpingHandDelay(Transform* source, DropZone* zone) {
  if (!source || !zone) return;
  // Both ends are read now, where the object and the zone stand when the hand appears.
  const Vec3 from = source->Position();
  // Uses the zone's tutorial target point, which need not be the zone's own origin.
  const Vec3 to = zone->GetTutorialTarget().Position();
  if (TutorialHelpingHand* hand = CreateHand()) hand->ShowDragGuidance(from, to);
}

// Serves the delay that TriggerTutorial schedules. Unlike the callback in TriggerDragGuidance it
// has no show flags, so the arrow is requested each time.
void TutorialController::HandleArrowAndPreviewDelay(float /*delay*/, DropZone* zone, DraggableObject* object) {
  Animation().ShowArrow();
  if (object && targetPreviewContainer) ShowTargetPreviewInContainer(zone, object);
}

TutorialHelpingHand* TutorialController::CreateHand() {
  TutorialHelpingHand* prefab = helpingHandPrefab.Get();
  World* world = GetWorld();
  if (!prefab || !world) return nullptr;
  // The old hand gets the length of its fade-out before it is destroyed, while the new one may
  // already be visible. A negative duration counts as zero.
  if (TutorialHelpingHand* previous = activeHelpingHand.Get()) {
    previous->Hide();
    world->Destroy(&previous->Object(), std::max(0.0f, Settings().dragFadeOutDuration));
  }
  SceneObject& copy = world->Instantiate(prefab->Object(), &Object());
  TutorialHelpingHand* hand = copy.GetComponent<TutorialHelpingHand>();
  if (!hand) {
    // A template whose copy lacks the component would leave a stray object under the controller.
    world->Destroy(&copy);
    return nullptr;
  }
  // Handed over before the caller starts an animation on the hand, so that the hand has its
  // settings by then.
  hand->config = config;
  activeHelpingHand = hand;
  return hand;
}

void TutorialController::ShowTargetPreviewInContainer(DropZone* /*zone*/, DraggableObject* object) {
  SceneObject* container = targetPreviewContainer.Get();
  World* world = GetWorld();
  if (!container || !object || !world) return;
  // One preview at a time: the container would otherwise collect copies.
  RemovePreview();
  SceneObject& preview = world->Instantiate(object->Object(), container);
  // Position and rotation are reset to the container's own. The scale is left as copied, and the
  // pulse takes it as its base.
  preview.GetTransform().SetLocalPosition(Vec3(0.0f));
  preview.GetTransform().SetLocalRotation(Quat(1, 0, 0, 0));
  // A picture only: nothing of it may be dragged, collide, fall or sparkle.
  if (auto* draggable = preview.GetComponent<DraggableObject>()) world->Destroy(draggable);
  // The argument true takes in inactive children too, so a collider on a hidden part does not come
  // back when that part is switched on.
  for (Collider* collider : preview.GetComponentsInChildren<Collider>(true)) world->Destroy(collider);
  if (auto* body = preview.GetComponent<RigidBody>()) world->Destroy(body);
  for (ParticleSystem* particles : preview.GetComponentsInChildren<ParticleSystem>(true))
    particles->Object().SetActive(false);
  activeTargetPreview = &preview;
  if (EnablePreviewPulse()) Animation().StartPreviewPulseAnimation(&preview);
}

// ---- reverse drag and counting

void TutorialController::ShowReverseDragTutorial() {
  if (!EnableTutorial()) return;
  TutorialObjectTracker& tracker = Tracker();
  if (!tracker.HasObjectsForReverseDragTutorial()) return;
  auto [object, zone] = tracker.GetFirstAvailablePlacedObjects();
  // The zone is needed only as proof that the item is placed. The hand moves from the item to a
  // fixed point, so only the item goes into the delay.
  if (!object || !zone) return;
  Ref<TutorialController> self(this);
  Ref<DraggableObject> item(object);
  Timing().ScheduleReverseDragDelay(StartingTutorialDelay(), [=] {
    if (TutorialController* c = self.Get()) c->TriggerReverseDragGuidance(item);
  });
}

void TutorialController::TriggerReverseDragGuidance(Ref<DraggableObject> object) {
  if (!EnableTutorial() || !object) return;
  Cleanup(true, true, false, false);
  currentState = TutorialState::DragGuidance;
  // Set after Cleanup, which clears it. Reverse guidance shares the DragGuidance state, and this
  // flag alone tells the two apart in CurrentEndCondition.
  isReverseDragTutorial = true;
  Timing().tutorialTriggered = true;
  // No second delay here: the hand appears as soon as the starting delay ends. The item's position
  // is read at that moment, so movement during the wait is taken into account.
  if (TutorialHelpingHand* hand = CreateHand())
    hand->ShowReverseDragGuidance(object->GetTransform().Position(), ReverseDragHandDestination());
}

void TutorialController::ShowCountingPhaseTutorial(const std::vector<DraggableObject*>& /*items*/) {
  if (!EnableTutorial()) return;
  // The list passed in is ignored; the tracker picks the item. That is why a restart can call this
  // with an empty list.
  DraggableObject* target = Tracker().GetNextUntargetedPlacedDraggable();
  if (!target) return;
  Timing().ScheduleCountingPhaseDelay(target, CountingPhaseDelay());
}

void TutorialController::HandleCountingPhaseDelay(DraggableObject* target) { TriggerTapGuidance(target); }

void TutorialController::TriggerTapGuidance(DraggableObject* target) {
  if (!EnableTutorial() || !target) return;
  Cleanup(true, true, false, false);
  currentState = TutorialState::TapGuidance;
  Timing().tutorialTriggered = true;
  // A second wait after the counting delay. By default 1.5 s and then 0.3 s pass, so the hand
  // shows about 1.8 s after ShowCountingPhaseTutorial.
  if (helpingHandPrefab) Timing().ScheduleTapGuidanceDelay(target, CountingHelpingHandDelay());
}

void TutorialController::HandleTapGuidanceDelay(DraggableObject* target) {
  if (!target) return;
  // Reads the position after the wait, so the hand goes to where the item stands now.
  if (TutorialHelpingHand* hand = CreateHand()) hand->ShowTapGuidance(target->GetTransform().Position());
}

void TutorialController::StopInactivityNudgeMonitoring() { Timing().StopInactivityNudgeMonitoring(); }

// ---- the child's input and the restart

TutorialEndCondition TutorialController::CurrentEndCondition() const {
  if (currentState == TutorialState::TapGuidance) return CountingPhaseEndCondition();
  if (currentState == TutorialState::DragGuidance && isReverseDragTutorial) return ReverseDragGuidanceEndCondition();
  // Also the answer while no guidance is active, so a drop made before any guidance is judged by
  // the drag setting.
  return DragGuidanceEndCondition();
}

TutorialState TutorialController::RestartState() const {
  // Inactive maps to drag guidance, so a drop made without guidance on screen can still arm a
  // restart.
  return currentState == TutorialState::TapGuidance ? TutorialState::TapGuidance : TutorialState::DragGuidance;
}

bool TutorialController::IsRestartObjective() const { return ShouldAutoStartTutorial(currentObjectiveType); }

void TutorialController::OnUserInteraction() {
  Timing().CleanupAllTimers();  // reaching the timing component sets both idle clocks to now
  // Takes down the visuals but keeps the state and the tapping targets, so a drop that follows is
  // still judged by the phase the child was in.
  if (currentState != TutorialState::Inactive) Cleanup(true, false, false, false);
}

void TutorialController::OnCorrectDrop() {
  // Runs before HandleDrop, because HandleDrop may arm a restart that this call would cancel.
  Timing().CleanupAllTimers();
  HandleDrop(TutorialEndCondition::OnCorrectDrop);
}

void TutorialController::OnAnyDrop(bool wasCorrect) {
  TutorialTimingController& timing = Timing();
  if (wasCorrect) {
    // The restart an accepted drop has just armed stays; everything else stops.
    timing.StopInactivityTimer();
    // Stops pending guidance delays, which would otherwise bring up a hint right after the child
    // has acted.
    timing.CleanupDelayTweens();
  } else {
    timing.CleanupAllTimers();
  }
  HandleDrop(TutorialEndCondition::OnAnyDrop);
}

void TutorialController::HandleDrop(TutorialEndCondition condition) {
  // Both kinds of drop end up here, but only the configured one arms a restart. With the default
  // OnUserTouch neither matches, so a drop just clears the guidance.
  if (CurrentEndCondition() != condition) {
    // The second argument false leaves the timers alone, so a restart armed by OnCorrectDrop
    // survives the OnAnyDrop handling of the same drop.
    if (currentState != TutorialState::Inactive) Cleanup(true, false, true, false);
    return;
  }
  if (!IsRestartObjective()) {
    Timing().StopInactivityTimer();
    return;
  }
  // Saved for RestartCurrentTutorialPhase, which reads it once the wait is over. The Cleanup below
  // keeps it, as it does not reset the restart state.
  stateToRestart = RestartState();
  Timing().StopInactivityTimer();
  if (currentState != TutorialState::Inactive) Cleanup(true, false, true, false);
  // Armed last, after the idle timer has been stopped and the old guidance cleared, so that none
  // of those steps disturbs it.
  Timing().StartObjectiveInactivityMonitoring(stateToRestart);
}

void TutorialController::RestartCurrentTutorialPhase() {
  TutorialTimingController& timing = Timing();
  // Cleared so that the phase counts as not yet shown; the Trigger call sets it again when
  // guidance really appears.
  timing.tutorialTriggered = false;
  timing.StartInactivityTimer();
  const auto& round = *currentRoundData;
  // Tap guidance returns as counting. Otherwise a subtraction round in BasicAddSubtract gets the
  // reverse drag, and the remaining cases get the forward drag with the flags used last. Missing
  // round data also leads to the forward drag.
  if (stateToRestart == TutorialState::TapGuidance)
    ShowCountingPhaseTutorial({});
  else if (currentObjectiveType == LearningObjectiveType::BasicAddSubtract && round &&
           round->basicOperationMode == BasicOperationMode::Subtract)
    ShowReverseDragTutorial();
  else
    ShowDraggingPhaseTutorial(lastShowArrow, lastShowTargetPreview, lastShowBackground);
}

void TutorialController::HandleInactivity() {
  // Asks for arrow, preview and background together. These flags are stored as the last used ones,
  // so later restarts repeat them.
  if (IsRestartObjective()) ShowDraggingPhaseTutorial(true, true, true);
}

void TutorialController::HandleInactivityNudge() {
  const auto& round = *currentRoundData;
  if (!round) return;
  // May be null when the scene has no input controller; the first two choices are then skipped.
  PlayerInputController* input = playerInputController.Get();
  AudioClipPtr clip;
  // The order is a priority: number selection, then the equation panel, then counting, then the
  // general nudge. Only counting falls through to the general clip when its own is missing; a
  // missing clip in the first two cases means silence.
  if (input && input->IsNumberSelectionActive())
    clip = round->tapCorrectVo;
  else if (input && input->IsEquationPanelActive())
    clip = round->solveEquationVo;
  else if (CountingPhaseState::IsActive() && round->countingPhaseVo)
    clip = round->countingPhaseVo;
  else
    clip = round->inactivityNudgeVoClip;
  if (!clip) return;
  if (AudioManager* audio = AudioManager::Instance()) audio->PlayVo(clip, 1.0f);
}

// ---- operations nothing in the game calls

bool TutorialController::ShouldAutoStartTutorial(LearningObjectiveType objective) {
  return objective == LearningObjectiveType::BasicAddSubtract || objective == LearningObjectiveType::Counting ||
         objective == LearningObjectiveType::ComposeDecompose;
}

void TutorialController::StartTutorialMonitoring() {
  if (EnableTutorial()) Timing().StartInactivityTimer();
}

void TutorialController::StopTutorialMonitoring() { Timing().StopInactivityTimer(); }

// Starts a given phase directly, without the starting delay and without asking the tracker for
// objects. The caller supplies them, and whichever is null leaves out the part that needs it.
void TutorialController::TriggerTutorial(TutorialState state, Transform* source, DropZone* zone, DraggableObject* object,
                                         bool isRestart) {
  if (!EnableTutorial()) return;
  const bool keepsArrow = state == TutorialState::DragGuidance || state == TutorialState::TapGuidance;
  // The arrow is hidden only when the requested state is not a guidance. A restart keeps the
  // tapping targets.
  Cleanup(!keepsArrow, true, !isRestart, false);
  currentState = state;
  Timing().tutorialTriggered = true;
  if (zone) {
    // Done after Cleanup, which would have cleared the target, and before the placement that
    // depends on it.
    SetTargetDropZone(zone, FindDropZoneIndex(zone));
    ApplyZoneSpecificConfiguration(Tracker().GetObjectCounts().second);
  }
  if (state == TutorialState::TapGuidance) {
    // Uses the general hand delay, by default 0.6 s, where TriggerTapGuidance uses the counting
    // one of 0.3 s.
    if (object && helpingHandPrefab) Timing().ScheduleTapGuidanceDelay(object, HelpingHandAppearDelay());
    return;
  }
  if (state != TutorialState::DragGuidance) return;
  Animation().ShowBackgroundPanel();
  if (source && zone && helpingHandPrefab) Timing().ScheduleHelpingHandDelay(source, zone, HelpingHandAppearDelay());
  // Scheduled even without zone or object: the handler then shows the arrow alone.
  Timing().ScheduleArrowAndPreviewDelay(ArrowAndPreviewDelay(), zone, object);
}

// ---- views of the settings

const TutorialConfig& TutorialController::Settings() const { return config ? *config : DefaultSettings(); }

// Without a settings record the tutorial stays off: every operation reads it.
bool TutorialController::EnableTutorial() const { return config && config->enableTutorial; }
// The views below read the settings on each call, so they give the built-in defaults until a
// record is set, for example 2.0 for StartingTutorialDelay, and the record's values from then on.
bool TutorialController::DebugMode() const { return Settings().debugMode; }
float TutorialController::StartingTutorialDelay() const { return Settings().startingTutorialDelay; }
float TutorialController::CountingPhaseDelay() const { return Settings().countingPhaseDelay; }
float TutorialController::InactivityTimeout() const { return Settings().inactivityTimeout; }
float TutorialController::ObjectiveInactivityDelay() const { return Settings().objectiveInactivityDelay; }
float TutorialController::CountingInactivityDelay() const { return Settings().countingInactivityDelay; }
TutorialEndCondition TutorialController::DragGuidanceEndCondition() const {
  return Settings().dragGuidanceEndCondition;
}
TutorialEndCondition TutorialController::ReverseDragGuidanceEndCondition() const {
  return Settings().reverseDragGuidanceEndCondition;
}
TutorialEndCondition TutorialController::CountingPhaseEndCondition() const {
  return Settings().countingPhaseEndCondition;
}
float TutorialController::ArrowAndPreviewDelay() const { return Settings().arrowAndPreviewDelay; }
float TutorialController::HelpingHandAppearDelay() const { return Settings().helpingHandAppearDelay; }
float TutorialController::CountingHelpingHandDelay() const { return Settings().countingHelpingHandDelay; }
bool TutorialController::EnablePreviewPulse() const { return Settings().enablePreviewPulse; }
float TutorialController::PulseIntensity() const { return Settings().pulseIntensity; }
float TutorialController::PulseDuration() const { return Settings().pulseDuration; }
float TutorialController::ArrowOscillationHeight() const { return Settings().arrowOscillationHeight; }
float TutorialController::ArrowOscillationDuration() const { return Settings().arrowOscillationDuration; }
Ease TutorialController::ArrowEaseType() const { return Settings().arrowEaseType; }
float TutorialController::BackgroundScaleInDuration() const { return Settings().backgroundScaleInDuration; }
Ease TutorialController::BackgroundScaleInEase() const { return Settings().backgroundScaleInEase; }
// A world position, handed to the hand as the end point of the reverse drag.
Vec3 TutorialController::ReverseDragHandDestination() const { return Settings().reverseDragHandDestination; }

void TutorialController::Debug(const std::string& message) const {
  if (DebugMode()) Log::Info("[TutorialController] " + message);
}

}  // namespace Quorvel::Tutorial
