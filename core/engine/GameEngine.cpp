/*
 * Runs a level from start to completion signal. A run begins either in OnStart, with a development
 * pick or the loader's level, or in InitializeAndRun; both store the level and start RunLevel.
 * RunLevel applies the theme, uncovers the screen and awaits RunSingleRound for one round after
 * another, each with its own root object, spawned objects and game mode. The zone and object lists
 * are shared by the spawning, the mode and the cleanup, so they are emptied only after the mode
 * has cleaned up. A round without a mode sets levelHalted, which makes RunLevel stop without
 * reporting completion.
 */
#include "core/engine/GameEngine.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include <fmt/format.h>

#include "core/config/GameTuningConfig.h"
#include "core/content/AddressableContent.h"
#include "core/content/ContentRegistry.h"
#include "core/engine/RoundEvents.h"
#include "core/modes/CountingPhaseState.h"
#include "core/modes/GameModeCameraController.h"
#include "core/modes/GameModeFactory.h"
#include "core/modes/Type3ComposeDecompose.h"
#include "host/activity/ActivityBridgeSignals.h"
#include "host/activity/ActivityPayloadStore.h"
#include "platform/anim/Animator.h"
#include "platform/base/Log.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "platform/ui/FadeGroup.h"
#include "playspace/DraggableObject.h"
#include "playspace/DropZone.h"
#include "playspace/themes/IThemeSpawnProvider.h"
#include "playspace/themes/ThemeController.h"
#include "presentation/audio/AudioManager.h"
#include "presentation/effects/VFXManager.h"
#include "presentation/overlays/UI_EndGameOverlay.h"
#include "presentation/overlays/UI_TutorialOverlay.h"
#include "presentation/ui/debug/DebugLevelSelectionState.h"
#include "presentation/tutorial/TutorialController.h"

using platform::Log;
using Quorvel::Config::BasicOperationMode;
using Quorvel::Config::GameTuningConfig;
using Quorvel::Config::LearningObjectiveType;
using Quorvel::Config::LevelData;
using Quorvel::Config::RoundData;

namespace Quorvel::Engine {

namespace {

// The code defaults stand in for a tuning record that is not loaded.
const GameTuningConfig& Tuning() {
  // Looked up on each call, so a record that loads during a level takes effect from the next delay
  // that is read.
  if (const auto* tuning = GameTuningConfig::Instance()) return *tuning;
  static const GameTuningConfig defaults;
  return defaults;
}

bool HasPendingStartDocument() {
  std::string json;
  return ActivityBridge::ActivityPayloadStore::TryGet(json) && !json.empty();
}

// The level picked in the development level list, taken once; null without a playable pick.
std::shared_ptr<const LevelData> TakeDevelopmentPick() {
  std::shared_ptr<const Config::LevelAsset> picked;
  if (!UI::DebugLevelSelectionState::TryConsume(picked)) return nullptr;
  // The pick is used up even when it is refused here, so OnStart then falls back to the loader if
  // autoStart is set.
  if (picked->level && !picked->level->rounds.empty()) return picked->level;
  Log::Warning("GameEngine: Debug-selected level '" + picked->name + "' has no rounds; ignoring selection.");
  return nullptr;
}

}  // namespace

void GameEngine::ResetActivityFlags() {
  CountingPhaseState::SetActive(false);
  Modes::GameModeCameraController::ClearTransitionFlag();
  DraggableObject::ResetGlobalDragState();
}

void GameEngine::OnCreate() {
  // Clearing autoStart keeps the loader's level from starting even if the document is no longer
  // pending by the time OnStart runs.
  if (HasPendingStartDocument()) autoStart = false;
  HoldIntroFade();
}

void GameEngine::HoldIntroFade() {
  auto* fade = introFadeOverlay.Get();
  if (!fade) {
    Log::Warning("GameEngine: introFadeOverlay not assigned; existing free-running fade timing remains.");
    return;
  }
  // Every fade group is made opaque and the animator stopped, so the cover cannot fade on its own
  // while content loads. RunLevel enables the animator again once the theme is applied.
  for (auto* group : fade->Object().GetComponentsInChildren<platform::FadeGroup>(true)) group->SetAlpha(1.0f);
  fade->SetEnabled(false);
}

void GameEngine::OnStart() {
  // The bootstrapper hands the host's level over through InitializeAndRun.
  if (HasPendingStartDocument()) return;
  // Taken before autoStart is tested, so a picked level starts even with autoStart off. A pick
  // also wins over the loader, which is asked only when there is none.
  std::shared_ptr<const LevelData> level = TakeDevelopmentPick();
  if (!level && !autoStart) return;
  if (auto* loader = levelLoader.Get(); loader && !level)
    if (auto loaded = loader->Load()) level = std::move(loaded);
  if (level) {
    *levelData = level;
    Log::Info("GameEngine: Loading level " + level->GetDisplayName());
    if (!level->rounds.empty()) {
      StartRoutine(RunLevel());
      return;
    }
  }
  Log::Warning("Level Data: {}", level ? "Quorvel.Config.LevelData" : "");
  if (level) Log::Warning("Level Data Rounds: {}", level->rounds.size());
  Log::Warning("GameEngine: No LevelData found; skipping engine run to allow legacy GameManager to control gameplay.");
  // The engine stays disabled until InitializeAndRun enables it again.
  SetEnabled(false);
}

void GameEngine::OnDestroy() { ResetActivityFlags(); }

void GameEngine::InitializeAndRun(std::shared_ptr<const LevelData> data) {
  // Must come first: a RunLevel still waiting would otherwise go on beside the new one, and both
  // would spawn into the same lists.
  StopAllRoutines();
  *levelData = std::move(data);
  SetEnabled(true);
  // The parameter has been moved from, so the check reads the stored level. A level without rounds
  // therefore still replaces the previous one, whose routines are already stopped.
  const auto& level = *levelData;
  if (!level || level->rounds.empty()) {
    Log::Error("GameEngine.InitializeAndRun: Provided LevelData is missing rounds.");
    return;
  }
  StartRoutine(RunLevel());
}

std::unique_ptr<IGameMode> GameEngine::CreateMode(LearningObjectiveType type) {
  // The mode gets a pointer to the engine's list rather than a copy, together with the engine's
  // life token, so it sees zones being added or cleared.
  return Modes::CreateGameMode(type, Modes::DropZoneListRef(&*activeDropZones, Life()));
}

platform::Routine GameEngine::RunLevel() {
  ResetActivityFlags();
  *levelHalted = false;
  if (!Content::ContentRegistry::IsInitialized())
    co_await platform::WaitUntil([] { return Content::ContentRegistry::IsInitialized(); });

  // The level is held by this frame, so a restart that swaps the engine's level leaves it alone.
  std::shared_ptr<const LevelData> level = *levelData;
  if (level && themeController) {
    // The controller is tested again after this call, so one that is lost while the theme is
    // applied gives a null spawn provider rather than a call on nothing.
    themeController->ApplyTheme(level.get());
    *themeSpawnProvider = themeController ? themeController->GetSpawnProvider() : nullptr;
  }
  co_await platform::WaitForNextFrame();
  // Comes before the check for rounds, so the screen is uncovered for an empty level too. On a
  // restart the animator is already enabled and is left as it is.
  if (auto* fade = introFadeOverlay.Get(); fade && !fade->Enabled()) fade->SetEnabled(true);

  if (!level || level->rounds.empty()) {
    Log::Error("GameEngine: No LevelData or rounds configured.");
    co_return;
  }

  // Counts null entries too, and an index is the position in the list. With three entries of which
  // the second is null, listeners hear of 3 rounds but get starts for 0 and 2 only.
  int total = static_cast<int>(level->rounds.size());
  // Cleared once per level and not between rounds, so a restarted level does not inherit solutions
  // from the run before.
  Modes::Type3ComposeDecompose::ClearAllCompletedSolutions();
  RoundEvents::TriggerRoundInit(total);
  if (level->bgmGameplay)
    if (auto* audio = AudioManager::Instance()) audio->PlayBgm(level->bgmGameplay, 0.5f);

  for (int i = 0; i < total; ++i) {
    std::shared_ptr<RoundData> round = level->rounds[static_cast<std::size_t>(i)];
    if (!round) {
      Log::Warning("GameEngine: Round {} has no record; skipped", i);
      continue;
    }
    // Raised before the round is set up, so listeners run before its zones and objects are
    // spawned.
    RoundEvents::TriggerRoundStart(i, round);
    co_await RunSingleRound(i, round);
    if (*levelHalted) {
      if (auto* audio = AudioManager::Instance()) audio->StopBgm();
      co_return;
    }
  }

  // Listeners hear of this before the completion audio, the delay and the end overlay; the
  // completion signal follows only after all of them.
  RoundEvents::TriggerAllRoundsComplete(total);
  if (auto* audio = AudioManager::Instance()) audio->StopBgm();
  if (auto* help = overlay.Get()) help->SetHelpVisible(false, false);

  auto content = Content::AddressableContent::Audio;
  Config::AudioClipPtr completionSfx = content ? content->AllRoundsCompletedSfx : nullptr;
  if (completionSfx || level->allRoundsCompletedVo)
    if (auto* audio = AudioManager::Instance())
      audio->PlayLevelCompletionAudio(completionSfx, level->allRoundsCompletedVo, 1.0f, 1.0f);
  if (!level->vfxAllRoundsCompleted.empty())
    if (auto* effects = VFXManager::Instance()) effects->PlayLevelCompletionVFX(level->vfxAllRoundsCompleted);

  // The completion audio and effect are not awaited. This delay and the overlay's animation alone
  // decide how long they have before the level is signalled complete.
  co_await platform::WaitForSeconds(Tuning().endGameOverlayDelay);
  co_await ShowEndGameOverlayAndWait();
  SignalCompleted();
}

void GameEngine::SignalCompleted() {
  // The host is told first, so nothing an in-game listener does can hold back its report.
  ActivityBridge::ActivityBridgeSignals::SignalCompleted();
  OnLevelCompletedSignal.RaiseLogged();
}

// Takes one round through its phases: zones, prefilled objects, remaining objects, the mode's
// play, then the closing voice, poof and cleanup. The spawn passes are awaited one after the
// other, and the mode is created only when both are done.
platform::Routine GameEngine::RunSingleRound(int roundIndex, std::shared_ptr<RoundData> round) {
  std::shared_ptr<const LevelData> level = *levelData;
  if (!level || !round) co_return;

  mainCamera = platform::Camera::Main();
  SetupRoundRoot(roundIndex);

  auto content = Content::AddressableContent::Audio;
  // These settings are static on DraggableObject, so they are made before anything spawns. Without
  // audio content the sounds set earlier stay in force.
  if (content) {
    DraggableObject::SetPickupSfx(content->SfxObjectPickUp);
    DraggableObject::SetDropSfx(content->SfxObjectDrop);
    DraggableObject::SetCollisionSfx(content->SfxObjectCollide);
  }
  DraggableObject::SetBasicOperationMode(round->basicOperationMode);

  std::string objective = BuildObjectiveText(*level, *round);
  if (!objective.empty()) Log::Info("Round {} Objective: {}", roundIndex + 1, objective);

  SpawnDropZones(round);
  for (DropZone* zone : GetActiveDropZones()) zone->SetCountDisplay(level->enableDropZoneCounts);

  // Emptied once, ahead of both spawn passes, so the list that is later poofed and cleaned up
  // holds no objects from an earlier round.
  spawnedRoundObjects->clear();
  for (DropZone* zone : GetActiveDropZones()) zone->ClearDroppedItems();

  if (auto* audio = AudioManager::Instance()) audio->PlayVo(round->preIntroVoClip, 1.0f);
  Log::Info("GameEngine: Starting prefilled object spawning...");
  co_await platform::WaitForSeconds(Tuning().prefilledSpawnDelay);

  platform::Physics::SyncTransforms();
  co_await SpawnManipulativesCoroutine(round, true);
  Log::Info("GameEngine: Prefilled object spawning complete. Total objects: {}", spawnedRoundObjects->size());
  Log::Info("GameEngine: Starting remaining manipulative spawning...");
  co_await platform::WaitForSeconds(Tuning().leverToSpawnDelay);

  co_await SpawnManipulativesCoroutine(round, false);
  Log::Info("GameEngine: All manipulative spawning complete. Total objects: {}", spawnedRoundObjects->size());
  // Called after the second pass, so that prefilled and remaining objects are both there to be
  // counted.
  DraggableObject::SetTotalSpawnedObjectsCount();

  // The mode lives in this frame: it ends with the round, or with the engine.
  std::unique_ptr<IGameMode> mode = CreateMode(level->learningObjectiveType);
  if (!mode) {
    // A round nobody can play must not count as played: the level stops here, unreported.
    Log::Error("GameEngine: No game mode for objective {}; the level stops without completing",
               Config::ToText(level->learningObjectiveType));
    *levelHalted = true;
    // RunLevel reads the flag as soon as this returns. The round's start event has already been
    // raised, but no completion event follows it.
    co_return;
  }
  mode->Initialize(std::make_shared<LevelContext>(level, roundRoot, mainCamera, GetVisibleFloorArea()), round);

  if (auto* hint = subtractModeSpecialCaseController.Get())
    hint->SetActive(round->basicOperationMode == BasicOperationMode::Subtract);
  if (auto* tutorial = tutorialController.Get())
    tutorial->InitializeForRound(level->learningObjectiveType, round, GetActiveDropZones(), GetSpawnedDraggableObjects(),
                                 level->worldThemeAsset);

  if (themeController) {
    themeController->RefreshOutOfBoundsSpawnProvider();
    Log::Info("GameEngine: Spawn provider refreshed after all spawning completed");
  }

  // Runs as a routine of its own, so play begins at once and the voice joins in later.
  // StopAllRoutines ends it together with the level.
  if (round->introVoClip) StartRoutine(PlayIntroVoAfterDelay(round->introVoClip));
  TryShowObjectiveOverlay(round);

  co_await mode->RunRound();

  RoundResult result = mode->GetRoundResult();
  // Raised before the poof, so listeners still find the round's objects in place, and before the
  // mode is cleaned up.
  RoundEvents::TriggerRoundComplete(roundIndex, result, round);
  if (auto* hint = subtractModeSpecialCaseController.Get()) hint->SetActive(false);
  // Read again because the round's waits lie in between: the sound comes from the content
  // published now, not from what was there at the start.
  content = Content::AddressableContent::Audio;
  if (result == RoundResult::Correct && content && content->RoundCompleteSfx)
    if (auto* audio = AudioManager::Instance()) audio->PlaySfx(content->RoundCompleteSfx, 1.0f);

  // The round-complete voice must not cut a line still sounding or queued.
  for (;;) {
    // The manager is fetched on each pass since it may go away during the wait; without one the
    // loop ends. Polling every 0.15 seconds means the closing voice may start about that much
    // after the last line ends.
    auto* audio = AudioManager::Instance();
    if (!audio || !audio->IsVoPlayingOrQueued()) break;
    co_await platform::WaitForSeconds(0.15);
  }
  if (auto* audio = AudioManager::Instance()) audio->PlayVo(round->roundCompleteVo, 1.0f);

  co_await TriggerPoofAndDestroyStaggered();
  co_await platform::WaitForSeconds(Tuning().poofDelay);
  co_await platform::WaitForSeconds(Tuning().roundCompletionDelay);

  // The mode goes first because it refers to the engine's zone list, which CleanupRound empties.
  mode->Cleanup();
  CleanupRound();
}

void GameEngine::SetupRoundRoot(int roundIndex) {
  auto* world = GetWorld();
  if (!world) return;
  // Normally this is the previous round's root; after a restart it is the one left by the
  // interrupted round.
  if (auto* previous = roundRoot.Get()) world->Destroy(previous);
  // The name keeps the 0-based index padded to two digits: index 0 gives Round_00 and index 12
  // gives Round_12, while the objective log line counts from 1.
  auto& root = world->CreateObject(fmt::format("Round_{:02}", roundIndex), &Object());
  roundRoot = &root;
}

platform::Routine GameEngine::TriggerPoofAndDestroyStaggered() {
  std::shared_ptr<const LevelData> level = *levelData;
  // A copy: poofing destroys objects, and the list may change while this waits.
  auto objects = *spawnedRoundObjects;
  for (auto& ref : objects) {
    auto* object = ref.Get();
    // Objects already destroyed, and those without a DraggableObject, are passed over without
    // using up a delay. CleanupRound removes the latter.
    if (!object) continue;
    auto* item = object->GetComponent<DraggableObject>();
    if (!item) continue;
    if (level)
      item->PoofAndDestroy(*level);
    else
      item->PoofAndDestroy();
    // The wait follows the last item too, so five items with a delay of 0.1 take about 0.5
    // seconds.
    co_await platform::WaitForSeconds(Tuning().poofStaggerDelay);
  }
  for (DropZone* zone : GetActiveDropZones()) zone->SetCountDisplay(false);
  for (DropZone* zone : GetActiveDropZones()) zone->RoundEndAnimation();
}

// Destroys only spawned objects that are not draggable, leaving the draggable ones to
// PoofAndDestroy. It must therefore run after TriggerPoofAndDestroyStaggered; otherwise clearing
// the list would leave draggable objects in the world with nothing tracking them.
void GameEngine::CleanupRound() {
  if (auto* tutorial = tutorialController.Get()) tutorial->CleanupActiveTutorials();
  if (auto* world = GetWorld())
    for (auto& ref : *spawnedRoundObjects)
      if (auto* object = ref.Get(); object && !object->GetComponent<DraggableObject>()) world->Destroy(object);
  spawnedRoundObjects->clear();
  activeDropZones->clear();
}

platform::Routine GameEngine::PlayIntroVoAfterDelay(Config::AudioClipPtr clip) {
  float delay = Tuning().introVoDelay;
  if (delay > 0) co_await platform::WaitForSeconds(delay);
  if (auto* audio = AudioManager::Instance()) audio->PlayVo(clip, 1.0f);
}

void GameEngine::TryShowObjectiveOverlay(std::shared_ptr<RoundData> round) {
  auto* popup = overlay.Get();
  if (!popup) return;
  popup->BeginRound(*levelData, std::move(round));
  // Uses the same delay as the intro voice, so popup and voice arrive together. A negative setting
  // is raised to 0.
  popup->ShowObjectivePopupAfterDelay(std::max(0.0f, Tuning().introVoDelay));
}

platform::Routine GameEngine::ShowEndGameOverlayAndWait() {
  auto* end = endGameOverlay.Get();
  if (!end) co_return;
  end->ShowEndGameOverlay();
  co_await end->WaitForAnimationsToComplete();
}

std::string GameEngine::BuildObjectiveText(const LevelData& level, const RoundData& round) {
  switch (level.learningObjectiveType) {
    case LearningObjectiveType::BasicAddSubtract: {
      // An explicit mode wins over the sign; the sign decides only when the mode is neither. With
      // targetDelta -3, Add gives "Add 3", while a round with neither mode gives "Subtract 3".
      bool subtract = round.basicOperationMode == BasicOperationMode::Subtract ||
                      (round.basicOperationMode != BasicOperationMode::Add && round.targetDelta < 0);
      // Widened before taking the absolute value, because the smallest int has no positive
      // counterpart in int.
      long long magnitude = std::llabs(static_cast<long long>(round.targetDelta));
      return fmt::format("{} {}", subtract ? "Subtract" : "Add", magnitude);
    }
    case LearningObjectiveType::Counting:
      return round.targetCount > 0 ? fmt::format("Count to {}", round.targetCount) : "Counting";
    case LearningObjectiveType::ComposeDecompose:
      return "Compose/Decompose: 1 solution";
    case LearningObjectiveType::TenFrame:
      return round.tenFrameTarget > 0 ? fmt::format("Fill ten frame to {}", round.tenFrameTarget) : "Ten Frame";
    case LearningObjectiveType::Groups:
      // The group size is needed for any detail. Size 4 with 3 groups gives "Make 3 groups of 4",
      // size 4 with no group count gives "Group into 4", and size 0 gives "Groups" whatever the
      // count.
      if (round.objectsPerGroup < 1) return "Groups";
      if (round.numberOfGroups < 1) return fmt::format("Group into {}", round.objectsPerGroup);
      return fmt::format("Make {} groups of {}", round.numberOfGroups, round.objectsPerGroup);
    case LearningObjectiveType::Fluency:
      return round.equationString.empty() ? "Fluency" : "Solve: " + round.equationString;
    default:
      return round.objectiveDescription;
  }
}

void GameEngine::Register() {
  platform::ComponentRegistry::Instance()
      .Register<GameEngine>("GameEngine")
      .Inherit<RoundSetup>()
      .Field("levelLoader", &GameEngine::levelLoader)
      .Field("subtractModeSpecialCaseController", &GameEngine::subtractModeSpecialCaseController)
      .Field("introFadeOverlay", &GameEngine::introFadeOverlay)
      .Field("overlay", &GameEngine::overlay)
      .Field("endGameOverlay", &GameEngine::endGameOverlay)
      .Field("tutorialController", &GameEngine::tutorialController)
      .Field("autoStart", &GameEngine::autoStart);
}

}  // namespace Quorvel::Engine
