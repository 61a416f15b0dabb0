#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/config/LevelEnums.h"
#include "core/config/RoundData.h"
#include "core/config/WorldThemeAsset.h"
#include "platform/base/Event.h"
#include "platform/base/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "presentation/tutorial/TutorialConfig.h"

class DraggableObject;
class DropZone;

namespace platform {
class SceneObject;
class Transform;
}  // namespace platform

namespace Quorvel::Engine::UI {
class PlayerInputController;
}

namespace Quorvel::Tutorial {

class TutorialAnimationController;
class TutorialHelpingHand;
class TutorialObjectTracker;
class TutorialTimingController;

// The in-round tutorial, a scene singleton of the main scene: drag guidance (a hand moving an
// unplaced object to a zone, with arrow, pulsing preview and panel), reverse-drag guidance (a hand
// moving a placed object out) and tap guidance for counting. Any input of the child hides the
// guidance; the settings' end conditions decide which drop brings it back after a pause. An idle
// monitor asks for drag guidance and a nudge monitor speaks a voice-over when the child is idle.
// Callers reach it through Instance() and skip the call when there is none. Main thread only.
// The monitors run as routines on this component; the staging delays belong to the timing
// component's object, so everything the tutorial schedules dies with the controller.
class TutorialController : public platform::Component {
  QV_COMPONENT(TutorialController)
 public:
  static void Register();

  // The singleton; null when the scene has none or it is gone.
  static TutorialController* Instance();
  // Forgets the singleton (activity stop, process reset): a later scene's controller takes over.
  static void ClearInstance();

  platform::Ref<TutorialHelpingHand> helpingHandPrefab;  // a template (scene or content)
  platform::Ref<platform::SceneObject> arrowObject;
  platform::Ref<platform::SceneObject> targetPreviewContainer;
  platform::Ref<platform::SceneObject> tutorialBackgroundPanel;
  platform::Ref<platform::SceneObject> backgroundRenderObject;  // takes the placement's material
  std::shared_ptr<const TutorialConfig> config;                // required
  platform::Ref<TutorialTimingController> timingController;     // optional: created on first use
  platform::Ref<TutorialAnimationController> animationController;
  platform::Ref<TutorialObjectTracker> objectTracker;
  platform::Ref<Quorvel::Engine::UI::PlayerInputController> playerInputController;  // found at start
  platform::Ref<TutorialHelpingHand> activeHelpingHand;
  platform::Ref<platform::SceneObject> activeTargetPreview;
  TutorialState currentState = TutorialState::Inactive;
  Config::LearningObjectiveType currentObjectiveType = static_cast<Config::LearningObjectiveType>(0);
  platform::Transient<std::shared_ptr<const Config::RoundData>> currentRoundData;
  platform::Ref<DropZone> currentTargetDropZone;
  int currentTargetDropZoneIndex = -1;  // 0 first unlocked zone, 1 another, -1 none
  platform::Transient<std::shared_ptr<const Engine::Themes::WorldThemeAsset>> currentThemeAsset;
  // The flags of the last drag-phase request, reused by restarts.
  bool lastShowArrow = true;
  bool lastShowTargetPreview = true;
  bool lastShowBackground = true;
  TutorialState stateToRestart = TutorialState::Inactive;  // what the restart monitor brings back
  bool isReverseDragTutorial = false;
  platform::Ref<TutorialTimingController> runtimeTimingController;  // created when the scene sets none
  platform::Ref<TutorialAnimationController> runtimeAnimationController;
  platform::Ref<TutorialObjectTracker> runtimeObjectTracker;
  // A scene cannot point into the content: what it leaves unset is loaded by these keys at start.
  std::string configKey = TutorialConfig::kContentKey;
  std::string helpingHandPrefabKey = "Assets/Prefabs/tutorial/TutorialHelpingHand.prefab";

  void OnCreate() override;
  void OnStart() override;
  void OnDestroy() override;

  // --- the round engine
  void InitializeForRound(Config::LearningObjectiveType objectiveType, std::shared_ptr<const Config::RoundData> round,
                          const std::vector<DropZone*>& dropZones, const std::vector<DraggableObject*>& draggables,
                          std::shared_ptr<const Engine::Themes::WorldThemeAsset> theme);
  void CleanupActiveTutorials();

  // --- the game modes
  void ShowDraggingPhaseTutorial(bool showArrow, bool showTargetPreview, bool showBackground);
  void ShowReverseDragTutorial();
  void ShowCountingPhaseTutorial(const std::vector<DraggableObject*>& items);
  void StopInactivityNudgeMonitoring();

  // --- the child's input: manipulatives, drop zones, number pad, push buttons, help button
  void OnUserInteraction();
  void OnCorrectDrop();
  void OnAnyDrop(bool wasCorrect);

  // --- not called by the game
  static bool ShouldAutoStartTutorial(Config::LearningObjectiveType objective);
  void StartTutorialMonitoring();
  void StopTutorialMonitoring();
  void TriggerTutorial(TutorialState state, platform::Transform* source, DropZone* zone, DraggableObject* object,
                       bool isRestart);

  // --- read-only views of the settings
  bool EnableTutorial() const;
  bool DebugMode() const;
  float StartingTutorialDelay() const;
  float CountingPhaseDelay() const;
  float InactivityTimeout() const;
  float ObjectiveInactivityDelay() const;
  float CountingInactivityDelay() const;
  TutorialEndCondition DragGuidanceEndCondition() const;
  TutorialEndCondition ReverseDragGuidanceEndCondition() const;
  TutorialEndCondition CountingPhaseEndCondition() const;
  float ArrowAndPreviewDelay() const;
  float HelpingHandAppearDelay() const;
  float CountingHelpingHandDelay() const;
  bool EnablePreviewPulse() const;
  float PulseIntensity() const;
  float PulseDuration() const;
  float ArrowOscillationHeight() const;
  float ArrowOscillationDuration() const;
  platform::Ease ArrowEaseType() const;
  float BackgroundScaleInDuration() const;
  platform::Ease BackgroundScaleInEase() const;
  platform::Vec3 ReverseDragHandDestination() const;

  // Names of the sub-component objects created when the scene sets none.
  static constexpr const char* kTimingObjectName = "TutorialTimingController";
  static constexpr const char* kAnimationObjectName = "TutorialAnimationController";
  static constexpr const char* kTrackerObjectName = "TutorialObjectTracker";

 private:
  const TutorialConfig& Settings() const;
  // Sub-components, each re-initialised on every use (which restarts the idle clocks).
  TutorialTimingController& Timing();
  TutorialAnimationController& Animation();
  TutorialObjectTracker& Tracker();
  TutorialTimingController& CreateTiming();
  void SubscribeTiming(TutorialTimingController& timing);
  void LoadUnsetContent();

  void Cleanup(bool hideArrow, bool resetRestartState, bool clearTappingTargets, bool duringDestroy);
  void ApplyZoneSpecificConfiguration(int zoneCount);
  void SetTargetDropZone(DropZone* zone, int index);
  int FindDropZoneIndex(DropZone* zone);

  void TriggerDragGuidance(platform::Ref<DraggableObject> object, platform::Ref<DropZone> zone, bool showArrow,
                           bool showTargetPreview, bool showBackground);
  void TriggerReverseDragGuidance(platform::Ref<DraggableObject> object);
  void TriggerTapGuidance(DraggableObject* target);
  void ShowTargetPreviewInContainer(DropZone* zone, DraggableObject* object);
  TutorialHelpingHand* CreateHand();
  void RemovePreview();

  TutorialEndCondition CurrentEndCondition() const;
  TutorialState RestartState() const;
  void HandleDrop(TutorialEndCondition condition);
  void RestartCurrentTutorialPhase();
  void HandleInactivity();
  void HandleInactivityNudge();
  void HandleHelpingHandDelay(platform::Transform* source, DropZone* zone);
  void HandleTapGuidanceDelay(DraggableObject* target);
  void HandleArrowAndPreviewDelay(float delay, DropZone* zone, DraggableObject* object);
  void HandleCountingPhaseDelay(DraggableObject* target);
  bool IsRestartObjective() const;
  void Debug(const std::string& message) const;

  platform::Ref<TutorialTimingController> subscribedTiming;  // the timing component the handlers are on
  platform::Transient<platform::SubscriptionSet> timingSubscriptions;
};

}  // namespace Quorvel::Tutorial
