/*
 * Has the child spread all the round's objects over the zones, checks the split, and at PS and K
 * also asks for numbers. RunSolutionCycle goes through placement, validation and, while solutions
 * are still wanted, the return of the objects. A split is remembered by a key such as 2+3=5:
 * completedSolutions holds keys until Cleanup, while previousRoundsCompletedSolutions outlives it,
 * so a split can be refused in later rounds. currentDistribution holds the objects per zone in
 * list order; locking, keys and checks read it, so it has to be refreshed from the zones first.
 * Initialize must come before RunRound.
 */
#include "core/modes/Type3ComposeDecompose.h"

#include <algorithm>
#include <numeric>

#include "core/config/GameTuningConfig.h"
#include "platform/anim/Tweens.h"
#include "platform/base/Log.h"
#include "platform/base/TextForms.h"
#include "platform/scene/SceneObject.h"
#include "playspace/DraggableObject.h"
#include "playspace/DropZone.h"
#include "presentation/audio/AudioManager.h"
#include "presentation/tutorial/TutorialController.h"

using platform::Log;
using platform::Quat;
using platform::Vec3;
using Quorvel::Config::GameTuningConfig;
using Quorvel::Config::PlayerDifficultyLevel;

namespace Quorvel::Engine::Modes {

namespace {

// Seconds between two readings of the zones. It is shorter than the lock delay, so a zone is
// usually read again while its lock is pending.
constexpr double kPlacementPoll = 0.1;
constexpr float kLockDelay = 0.2f;  // a zone at its share locks this long after
constexpr double kAlreadyMadeVoDelay = 1.0;
constexpr double kBeforeReturn = 0.5;
constexpr double kReturnStagger = 0.15;
constexpr double kAfterReturn = 0.5;
constexpr double kAfterInput = 0.1;

std::string JoinNumbers(const std::vector<int>& numbers) {
  std::vector<std::string> parts;
  for (int n : numbers) parts.push_back(std::to_string(n));
  return platform::Join(parts, ", ");
}

// The equation input runs on the controller; it ends with the mode's routine that waits for it.
struct AnswerRoutine {
  // Held as a ref because the controller can disappear while the mode waits; the destructor then
  // has nothing to stop.
  platform::Ref<UI::PlayerInputController> controller;
  platform::RoutineHandle handle;
  AnswerRoutine(platform::Ref<UI::PlayerInputController> c, platform::RoutineHandle h)
      : controller(std::move(c)), handle(std::move(h)) {}
  // Not copyable, since two owners would both try to stop the same routine.
  AnswerRoutine(const AnswerRoutine&) = delete;
  AnswerRoutine& operator=(const AnswerRoutine&) = delete;
  // Runs when the waiting block is left or the mode's routine is destroyed in the middle of its
  // wait. A routine that has already finished is left alone.
  ~AnswerRoutine() {
    if (auto* c = controller.Get(); c && handle.IsRunning()) c->StopRoutine(handle);
  }
};

constexpr int kAttempts = 3;  // the equation's attempts before the answer is shown

// The answer of the input phase, shared with the completion callback.
struct InputOutcome {
  // Tells the waiting loop that the callback has run. Shared ownership keeps it valid for a
  // callback that comes after the wait has ended.
  bool completed = false;
};

}  // namespace

Type3ComposeDecompose::Type3ComposeDecompose(DropZoneListRef zones) : BaseGameMode(std::move(zones)) {}

void Type3ComposeDecompose::Initialize(std::shared_ptr<const LevelContext> levelContext,
                                       std::shared_ptr<const Config::RoundData> roundData) {
  context = std::move(levelContext);
  round = std::move(roundData);
  originalCamera = context ? context->MainCamera() : nullptr;
  cameraController = std::make_unique<GameModeCameraController>(originalCamera.Get());
  FindPlayerInputController();
  if (auto* input = Input()) input->ConfigureForRound(context ? context->LevelData() : nullptr, round);
  const auto* list = dropZones.Get();
  // The length of this list serves as the number of zones in EvenShare and BuildEquationString, so
  // it is set here before either is used.
  currentDistribution.assign(list ? list->size() : 0, 0);
  totalObjectCount = round ? round->GetTotalManipulativeCount() : 0;
}

// Leaves completedSolutions alone; that set belongs to the running round and is emptied by
// Cleanup.
void Type3ComposeDecompose::ClearAllCompletedSolutions() {
  previousRoundsCompletedSolutions.clear();
  Log::Info("Type3: Cleared all previously completed solutions for new level");
}

// The order of the zones is part of the key: 2 and 3 give 2+3=5, while 3 and 2 give 3+2=5, so the
// two count as different solutions.
std::string Type3ComposeDecompose::SolutionKey(const std::vector<int>& distribution) {
  std::vector<std::string> parts;
  long long sum = 0;
  for (int n : distribution) {
    parts.push_back(std::to_string(n));
    sum += n;
  }
  return platform::Join(parts, "+") + "=" + std::to_string(sum);
}

// Lists of unequal length, or a null one, never match, while two empty lists do.
bool Type3ComposeDecompose::ValidateEquationAnswers(const std::vector<int>* userInputs,
                                                    const std::vector<int>* expectedAnswers) {
  if (!userInputs || !expectedAnswers || userInputs->size() != expectedAnswers->size()) return false;
  const auto& in = *userInputs;
  const auto& ex = *expectedAnswers;
  switch (in.size()) {
    case 0: return true;
    case 1: return in[0] == ex[0];
    // Two operands are accepted in either order: 3 and 2 answer an expected 2 and 3, but 2 and 2
    // do not.
    case 2: return (in[0] == ex[0] && in[1] == ex[1]) || (in[0] == ex[1] && in[1] == ex[0]);
    // Three operands are refused here; HandleInputPhase compares those itself before it would call
    // this.
    default:
      Log::Warning("Type3ComposeDecompose: ValidateEquationAnswers called with {} operands, expected 1 or 2",
                   in.size());
      return false;
  }
}

// Whole-number division: 6 objects in 3 zones give 2, and 7 in 3 also give 2. With no zones the
// share is 0, which avoids dividing by zero.
int Type3ComposeDecompose::EvenShare() const {
  const int zones = static_cast<int>(currentDistribution.size());
  return zones > 0 ? totalObjectCount / zones : 0;
}

// Comes from the totals, not from what lies in the zones: 6 objects and 2 zones expect the answer
// 3.
int Type3ComposeDecompose::GetExpectedAnswer() const { return EvenShare(); }

// One blank per zone: three zones and 6 objects give "? + ? + ? = 6".
std::string Type3ComposeDecompose::BuildEquationString() const {
  std::vector<std::string> blanks(currentDistribution.size(), "?");
  return platform::Join(blanks, " + ") + " = " + std::to_string(totalObjectCount);
}

// ---------------------------------------------------------------- round and cycle

platform::Routine Type3ComposeDecompose::RunRound() {
  DropZone::SetEnableSumVO(true);
  SetupZoneDisplays();
  co_await RunSolutionCycle();
}

void Type3ComposeDecompose::SetupZoneDisplays() {
  auto level = context ? context->LevelData() : nullptr;
  // Without level data the counts are hidden.
  const bool show = level && level->enableDropZoneCounts;
  for (DropZone* zone : Zones()) zone->SetCountDisplay(show);
}

void Type3ComposeDecompose::UnlockAll() {
  for (DropZone* zone : Zones()) zone->Unlock();
}

platform::Routine Type3ComposeDecompose::RunSolutionCycle() {
  UnlockAll();
  // Goes together with the unlocking. An index left in the set would keep
  // ApplyEvenDistributionLocks from locking that zone again.
  lockedContainers.clear();
  // The wait in HandleInputPhase runs only while the result is InProgress, so an old result would
  // end the input at once.
  roundResult = RoundResult::InProgress;
  co_await RunObjectPlacementPhase();
  co_await RunValidationPhase();
  // A refused split or a wrong answer adds no key, so the objects can go back in that case too.
  // The result set by validation is kept.
  if (static_cast<int>(completedSolutions.size()) < numberOfSolutionsRequired) co_await PrepareForNextSolution();
}

// ---------------------------------------------------------------- placement

platform::Routine Type3ComposeDecompose::RunObjectPlacementPhase() {
  currentPhase = ComposeDecomposePhase::ObjectPlacement;
  // Both flags may still be set from an earlier cycle; the first would skip the loop entirely.
  allObjectsPlaced = false;
  shouldHandleAlreadyCompletedSolution = false;
  if (auto* tutorial = Tutorial::TutorialController::Instance()) tutorial->ShowDraggingPhaseTutorial(false, false, false);
  while (!allObjectsPlaced) {
    UpdateObjectPlacementState();
    if (allObjectsPlaced) {
      CheckForValidPlacement();
      if (shouldHandleAlreadyCompletedSolution) {
        co_await HandleAlreadyCompletedSolution();
        shouldHandleAlreadyCompletedSolution = false;
        // The objects have just gone back and the handler did its own waiting, so the zones are
        // read again at once, without the poll delay.
        continue;
      }
    }
    // Also runs after the last object is placed, so validation starts a poll later.
    co_await platform::WaitForSeconds(kPlacementPoll);
  }
}

void Type3ComposeDecompose::UpdateObjectPlacementState() {
  const auto* list = dropZones.Get();
  const std::size_t count = list ? list->size() : 0;
  currentDistribution.assign(count, 0);
  // A zone that is gone counts as 0 but keeps its place, so an index means the same zone here, in
  // the locks and in the answers.
  for (std::size_t i = 0; i < count; ++i)
    if (DropZone* zone = (*list)[i].Get()) currentDistribution[i] = zone->GetDroppedItemCount();
  // Needs an exact match with the total. If an object leaves a zone, a later reading sets the flag
  // back to false.
  allObjectsPlaced = std::accumulate(currentDistribution.begin(), currentDistribution.end(), 0LL) == totalObjectCount;
  if (round && round->forcedEvenDistribution) ApplyEvenDistributionLocks();
}

// Called on every reading of the zones, so it must not schedule a second lock for the same zone.
// With 6 objects in 2 zones the share is 3: counts of 3 and 1 schedule a lock for the first zone
// only.
void Type3ComposeDecompose::ApplyEvenDistributionLocks() {
  const int zones = static_cast<int>(currentDistribution.size());
  if (zones != 2 && zones != 3) {
    Log::Warning("Type3ComposeDecompose: Unsupported number of drop zones: {}", zones);
    return;
  }
  const int share = EvenShare();
  const auto* list = dropZones.Get();
  for (int i = 0; i < zones; ++i) {
    if (currentDistribution[static_cast<std::size_t>(i)] < share || lockedContainers.contains(i)) continue;
    DropZone* zone = list ? (*list)[static_cast<std::size_t>(i)].Get() : nullptr;
    if (!zone) continue;
    // Entered when the lock is scheduled, not when it happens; otherwise each reading during the
    // delay would schedule another.
    lockedContainers.insert(i);
    // The delayed call holds a plain this, so it tests the token before touching the mode. It
    // carries the index and looks the zone up again, as the list may have changed by then.
    platform::LifeToken life = Life();
    platform::Tweens::DelayedCall(platform::Ref<platform::SceneObject>(&zone->Object()), kLockDelay,
                                  [this, life, i] {
                                    if (platform::IsAlive(life)) LockIfStillAtShare(i);
                                  },
                                  false);
  }
}

// An object may have left during the delay (one held passing through, one bouncing out): a zone
// locked below its share could never be filled, so it waits to reach the share again instead.
void Type3ComposeDecompose::LockIfStillAtShare(int zoneIndex) {
  if (!lockedContainers.contains(zoneIndex)) return;  // the locking was reset meanwhile
  const auto* list = dropZones.Get();
  DropZone* zone = list && zoneIndex < static_cast<int>(list->size()) ? (*list)[static_cast<std::size_t>(zoneIndex)].Get()
                                                                     : nullptr;
  if (!zone) return;
  if (zone->GetDroppedItemCount() < EvenShare()) {
    // Taking the index out lets the next reading schedule a new lock once the share is reached
    // again.
    lockedContainers.erase(zoneIndex);
    return;
  }
  zone->Lock();
}

// RegisterSolution writes to both sets, so the lasting one also covers splits made earlier in this
// round.
void Type3ComposeDecompose::CheckForValidPlacement() {
  const std::string key = SolutionKey(currentDistribution);
  if (!previousRoundsCompletedSolutions.contains(key)) return;
  Log::Info("Type3: Solution '" + key +
            "' was already completed in a previous round. Returning objects to original positions.");
  // Only a flag is raised, because returning the objects takes waits; the placement loop sees it
  // and runs HandleAlreadyCompletedSolution.
  shouldHandleAlreadyCompletedSolution = true;
}

platform::Routine Type3ComposeDecompose::HandleAlreadyCompletedSolution() {
  // With a clip the objects start back after 1.5 seconds, counted from the repeated split; without
  // one, after 0.5.
  if (round && round->equationAlreadyCreatedVo) {
    co_await platform::WaitForSeconds(kAlreadyMadeVoDelay);
    if (auto* audio = AudioManager::Instance()) audio->PlayVo(round->equationAlreadyCreatedVo, 1.0f);
    Log::Info("Type3: Playing equation already created VO");
  } else {
    Log::Warning("Type3: equationAlreadyCreatedVo is not set in round data");
  }
  co_await platform::WaitForSeconds(kBeforeReturn);
  co_await ReturnObjectsToPlayField();
  allObjectsPlaced = false;
  std::fill(currentDistribution.begin(), currentDistribution.end(), 0);
  // Emptying the set also cancels locks still in their delay, since LockIfStillAtShare ignores an
  // index that is no longer listed.
  lockedContainers.clear();
  UnlockAll();
  Log::Info("Type3: Objects returned to original positions after detecting already completed solution");
}

platform::Routine Type3ComposeDecompose::ReturnObjectsToPlayField() {
  // Collected before the zones are cleared, because afterwards they no longer list the items. Refs
  // are used since objects may vanish during the pauses.
  std::vector<platform::Ref<DraggableObject>> objects;
  for (DropZone* zone : Zones())
    for (DraggableObject* item : zone->GetDroppedItems()) objects.emplace_back(item);
  // All zones are emptied before the first object moves, so they do not go on counting objects
  // that are on their way back.
  for (DropZone* zone : Zones()) zone->ClearDroppedItems();
  bool first = true;
  for (auto& ref : objects) {
    DraggableObject* item = ref.Get();
    if (!item) continue;
    // The pause lies between objects, not before the first: three objects take two pauses of 0.15
    // and the closing 0.5, 0.8 seconds in all.
    if (!first) co_await platform::WaitForSeconds(kReturnStagger);
    first = false;
    // Looked up again because the pause above may have outlasted the object.
    if (DraggableObject* still = ref.Get())
      still->HandleOutOfBoundsRespawn(still->GetOriginalPosition(), still->GetTransform().Rotation());
  }
  co_await platform::WaitForSeconds(kAfterReturn);
}

// ---------------------------------------------------------------- validation

platform::Routine Type3ComposeDecompose::RunValidationPhase() {
  currentPhase = ComposeDecomposePhase::Validation;
  // The placement phase ends with the flag set, so this normally falls straight through; it waits
  // only if validation is entered without a full placement.
  while (!allObjectsPlaced) {
    UpdateObjectPlacementState();
    CheckForValidPlacement();
    co_await platform::WaitForNextFrame();
  }
  if (auto* tutorial = Tutorial::TutorialController::Instance()) tutorial->StopInactivityNudgeMonitoring();
  auto level = context ? context->LevelData() : nullptr;
  // Without level data the default branch applies: the full placement alone is correct and no key
  // is stored.
  const auto difficulty = level ? level->playerDifficultyLevel : PlayerDifficultyLevel::TT;
  switch (difficulty) {
    case PlayerDifficultyLevel::K: co_await HandleEquationInputPhase(); break;
    case PlayerDifficultyLevel::PK:
      // At PK the split itself is the answer, so it is judged here without any number input.
      if (ValidateCurrentSolution()) {
        RegisterSolution();
        roundResult = RoundResult::Correct;
      } else {
        roundResult = RoundResult::Incorrect;
      }
      break;
    case PlayerDifficultyLevel::PS: co_await HandleNumberInputPhase(); break;
    default: roundResult = RoundResult::Correct; break;
  }
  if (difficulty == PlayerDifficultyLevel::PS || difficulty == PlayerDifficultyLevel::K)
    co_await platform::WaitForSeconds(kAfterInput);
}

// Checks in order that everything is placed, that the split is new and that it obeys the round's
// rule. It only judges; the caller must call RegisterSolution to store the key.
bool Type3ComposeDecompose::ValidateCurrentSolution() {
  // The zones are read again, as objects may have moved since placement ended, for example while
  // numbers were being entered.
  UpdateObjectPlacementState();
  if (!allObjectsPlaced) {
    Log::Info("Type3:  Not all objects placed.");
    return false;
  }
  const std::string key = SolutionKey(currentDistribution);
  if (completedSolutions.contains(key) || previousRoundsCompletedSolutions.contains(key)) {
    Log::Info("Type3: Solution '" + key + "' already completed. Skipping.");
    return false;
  }
  if (!IsValidSolution()) {
    Log::Info("Type3: Solution '" + key + "' failed validation.");
    return false;
  }
  Log::Info("Type3: Solution '" + key + "' is valid and new.");
  return true;
}

bool Type3ComposeDecompose::IsValidSolution() const {
  const long long sum = std::accumulate(currentDistribution.begin(), currentDistribution.end(), 0LL);
  if (sum != totalObjectCount) {
    Log::Info("Type3: Solution is invalid - Sum: {} != Total Object Count: {}", sum, totalObjectCount);
    return false;
  }
  // Without the even rule any split of the full total passes. The test for an empty list also
  // keeps the division below from dividing by zero.
  if (!round || !round->forcedEvenDistribution || currentDistribution.empty()) return true;
  const long long share = sum / static_cast<long long>(currentDistribution.size());
  // With 6 objects in three zones only 2, 2 and 2 pass; 3, 2 and 1 fail at the first zone.
  for (int count : currentDistribution) {
    if (count == share) continue;
    Log::Info("Type3: Solution is invalid - Count: {} != Expected: {} (equal distribution required)", count, share);
    return false;
  }
  return true;
}

// Uses currentDistribution as it stands, so it must follow a successful ValidateCurrentSolution,
// which has just refreshed it. A key already present is not added twice.
void Type3ComposeDecompose::RegisterSolution() {
  const std::string key = SolutionKey(currentDistribution);
  completedSolutions.insert(key);
  previousRoundsCompletedSolutions.insert(key);
  Log::Info("Type3: Registered solution '{}'. Total solutions: {}/{}", key, completedSolutions.size(),
            numberOfSolutionsRequired);
}

platform::Routine Type3ComposeDecompose::PrepareForNextSolution() {
  allObjectsPlaced = false;
  shouldHandleAlreadyCompletedSolution = false;
  currentPhase = ComposeDecomposePhase::ObjectPlacement;
  // Only the records are emptied here; the zones themselves are unlocked at the start of the next
  // cycle.
  lockedContainers.clear();
  SetupZoneDisplays();
  std::fill(currentDistribution.begin(), currentDistribution.end(), 0);
  if (static_cast<int>(completedSolutions.size()) < numberOfSolutionsRequired) co_await ReturnObjectsToPlayField();
}

// ---------------------------------------------------------------- answers

platform::Routine Type3ComposeDecompose::HandleNumberInputPhase() {
  UpdateObjectPlacementState();
  // A list of one number, so the answer goes through the single-operand case of
  // ValidateEquationAnswers.
  std::vector<int> answers(1, GetExpectedAnswer());
  co_await HandleInputPhase(false, std::move(answers), std::string());
}

platform::Routine Type3ComposeDecompose::HandleEquationInputPhase() {
  UpdateObjectPlacementState();
  // Kept in the mode: the round record is shared and read-only here.
  std::string equation = BuildEquationString();
  // The actual counts are the expected answers: 4 and 2 objects expect 4 and 2 for "? + ? = 6".
  // They are passed as a copy because checking the answer rewrites currentDistribution.
  co_await HandleInputPhase(true, currentDistribution, std::move(equation));
}

platform::Routine Type3ComposeDecompose::HandleInputPhase(bool showEquationPanel, std::vector<int> correctAnswers,
                                                          std::string equationTemplate) {
  Vec3 position(0, 0, 0);
  Quat rotation(1, 0, 0, 0);
  if (cameraController) {
    // Captured before the camera moves, so that the end of this routine can bring it back.
    cameraController->CaptureCurrentPosition();
    cameraCaptured_ = cameraController->GetCamera() != nullptr;
    position = cameraController->GetCapturedPosition();
    rotation = cameraController->GetCapturedRotation();
  }
  // Read once: the move back uses the same duration after the round's awaits.
  const GameTuningConfig& tuning = GameTuningConfig::InstanceOrDefaults();
  const float cameraDuration = tuning.type3CameraTransitionDuration;
  Log::Info("Type3: Transitioning camera to focus on drop zones");
  if (!Zones().empty() && cameraController)
    co_await cameraController->TransitionToDropZones(dropZones.Snapshot(), tuning.type3CameraHeightOffset,
                                                     tuning.type3CameraZOffset, tuning.type3CameraRotationAngle,
                                                     cameraDuration);

  if (auto* input = Input())
    input->ConfigureForRound(context ? context->LevelData() : nullptr, round);
  else
    Log::Warning("Type3: WARNING - No player input controller found!");

  auto outcome = std::make_shared<InputOutcome>();
  platform::LifeToken life = Life();
  // Everything the callback needs is captured by value, since it may be called after this routine
  // has ended. The token is tested before any member is used.
  auto onComplete = [this, life, outcome, correctAnswers](const std::vector<int>& userInputs) {
    if (!platform::IsAlive(life)) return;
    // Right numbers are not enough: if an object left its zone during the input, the placement
    // check fails and the result is Incorrect.
    const bool placementValid = ValidateCurrentSolution();
    // Three zones give three blanks, answered in zone order.
    const bool answersValid = userInputs.size() == 3 && correctAnswers.size() == 3
                                  ? userInputs == correctAnswers
                                  : ValidateEquationAnswers(&userInputs, &correctAnswers);
    if (placementValid && answersValid) {
      RegisterSolution();
      roundResult = RoundResult::Correct;
      Log::Info("Type3ComposeDecompose: Both object placement and equation answers are valid");
    } else {
      if (!placementValid) Log::Info("Type3ComposeDecompose: Object placement validation failed");
      if (!answersValid)
        Log::Info("Type3ComposeDecompose: Equation answers validation failed - User inputs: [" + JoinNumbers(userInputs) +
                  "], Expected: [" + JoinNumbers(correctAnswers) + "]");
      roundResult = RoundResult::Incorrect;
    }
    // Set last, so the result is already in place when the waiting loop sees it.
    outcome->completed = true;
  };
  if (auto* input = Input()) {
    // Three attempts, then the reveal; the mode hides the inputs itself once the camera is back.
    AnswerRoutine answers{playerInputController,
                          input->StartEquationNumberInput(correctAnswers, equationTemplate, onComplete, kAttempts,
                                                          true, showEquationPanel, false)};
    // Besides an answer, the loss of the controller or the end of its routine ends the wait; the
    // result then stays InProgress.
    while (!outcome->completed && roundResult == RoundResult::InProgress && Input() && answers.handle.IsRunning())
      co_await platform::WaitForNextFrame();
  }

  // The block above has closed, so an input still running has been stopped by AnswerRoutine before
  // the panels are hidden.
  if (auto* input = Input()) {
    input->HideAllWithDelay();
    co_await input->WaitForPanelToHide();
  }
  Log::Info("Type3: Resetting camera to position: {}, rotation: {}", platform::ToText(position),
            platform::ToText(platform::EulerAngles(rotation)));
  // The camera moves back only once the panels are gone, or at once if there is no controller.
  if (cameraController) co_await cameraController->ResetToPosition(position, rotation, cameraDuration);
}

void Type3ComposeDecompose::Cleanup() {
  // Only the input phase captures a pose, so a mode that has never reached it leaves the camera
  // alone.
  if (cameraController && cameraCaptured_) cameraController->ForceAdjustCamera();
  for (DropZone* zone : Zones()) zone->ClearDroppedItems();
  completedSolutions.clear();
  Log::Info("Type3: Cleanup called. Current round solutions cleared. Previous rounds still has {} solutions.",
            previousRoundsCompletedSolutions.size());
}

}  // namespace Quorvel::Engine::Modes
