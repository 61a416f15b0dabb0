/*
 * Runs a counting round as one routine: it waits until enough objects lie in the zones, moves the
 * camera over them, counts an object on its first tap, and at PK and K then asks for the number.
 * The start of counting takes a snapshot of the dropped objects in dropZoneObjects, and tap
 * handlers, checkmarks and the end of counting work from that list, not from the zones. Events
 * only change shared state; the routine polls it once a frame. Initialize must run before
 * RunRound, and Cleanup empties the snapshot so that a new one can be taken.
 */
#include "core/modes/Type2Counting.h"

#include <algorithm>

#include "core/config/GameTuningConfig.h"
#include "core/content/AddressableContent.h"
#include "core/modes/CountingPhaseState.h"
#include "platform/base/TextForms.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "playspace/DraggableObject.h"
#include "playspace/DropZone.h"
#include "presentation/audio/AudioManager.h"
#include "presentation/tutorial/TutorialController.h"

using platform::Quat;
using platform::Vec3;
using Quorvel::Config::GameTuningConfig;
using Quorvel::Config::PlayerDifficultyLevel;

namespace Quorvel::Engine::Modes {

namespace {

// Bounds the question loop and is also handed to the number panel, so both work with the same
// limit.
constexpr int kMaxAttempts = 3;


// One attempt's answer: its own object, so a late call only ever writes here.
struct NumberAnswer {
  // The wait in RunNumberQuestion watches this flag, not the number, so a submission ends it
  // whatever its value.
  bool submitted = false;
  int number = -1;
};

// Skips refs whose object is gone. The raw pointers are meant for the immediate call and must not
// be kept across a wait.
std::vector<DraggableObject*> LiveObjects(const std::vector<platform::Ref<DraggableObject>>& refs) {
  std::vector<DraggableObject*> out;
  for (const auto& ref : refs)
    if (DraggableObject* object = ref.Get()) out.push_back(object);
  return out;
}

}  // namespace

Type2Counting::Type2Counting(DropZoneListRef zones) : BaseGameMode(std::move(zones)) {}

Type2Counting::~Type2Counting() = default;

void Type2Counting::Initialize(std::shared_ptr<const LevelContext> levelContext,
                               std::shared_ptr<const Config::RoundData> roundData) {
  context = std::move(levelContext);
  round = std::move(roundData);
  // Without a context the controller is built on a null camera; RunCountingSequence tests
  // GetCamera() before it marks a pose as captured.
  cameraController = std::make_unique<GameModeCameraController>(context ? context->MainCamera() : nullptr);
  FindPlayerInputController();
  if (auto* input = Input()) input->ConfigureForRound(context ? context->LevelData() : nullptr, round);
  currentTapCount = 0;
  roundResult = RoundResult::InProgress;
  // A negative setting becomes 0. With no tuning instance the member keeps the value it had, 1
  // second for a new mode.
  if (auto* tuning = GameTuningConfig::Instance()) incorrectAttemptDelay = std::max(0.0f, tuning->incorrectAttemptDelay);
}

// The result is at least 1: a targetCount of 0 with 5 manipulatives gives 5, and with none gives
// 1. RunDraggingPhase therefore cannot finish while the zones are empty.
int Type2Counting::CalculateTargetCount() const {
  if (!round) return 1;
  if (round->targetCount > 0) return round->targetCount;
  return std::max(1, round->GetTotalManipulativeCount());
}

int Type2Counting::GetCurrentValidItemCount() const {
  if (round && round->countAcrossAllDropZones) return SumAllDropZones();
  // A null or empty list, or a first zone that is gone, counts as 0, so the dragging phase goes on
  // waiting.
  const auto* list = dropZones.Get();
  if (!list || list->empty()) return 0;
  DropZone* first = list->front().Get();
  return first ? first->GetDroppedItemCount() : 0;
}

platform::Routine Type2Counting::RunRound() {
  DropZone::SetEnableSumVO(true);
  int required = CalculateTargetCount();
  DebugLog("Type2Counting: Required count: {}", required);

  co_await RunDraggingPhase(required);

  // The flag is up only around the counting sequence. It must be lowered again before either
  // ending of the round below.
  CountingPhaseState::SetActive(true);
  co_await RunCountingSequence();
  DebugLog("Type2Counting: Counting phase complete - all {} items counted", dropZoneObjects.size());
  CountingPhaseState::SetActive(false);
  if (auto* tutorial = Tutorial::TutorialController::Instance()) tutorial->StopInactivityNudgeMonitoring();

  auto level = context ? context->LevelData() : nullptr;
  // With no level data the round is treated as TT, which ends without the number question.
  auto difficulty = level ? level->playerDifficultyLevel : PlayerDifficultyLevel::TT;
  if (difficulty != PlayerDifficultyLevel::PK && difficulty != PlayerDifficultyLevel::K) {
    if (auto* input = Input()) {
      input->HideAllWithDelay();
      co_await input->WaitForPanelToHide();
    }
    // Here finishing the count is the whole task, so the round is correct as soon as the panels
    // are hidden.
    roundResult = RoundResult::Correct;
    co_return;
  }

  if (auto* tutorial = Tutorial::TutorialController::Instance()) tutorial->CleanupActiveTutorials();
  // Paired with the unfreeze after the loop in RunNumberQuestion, which runs whichever way that
  // loop ends.
  DraggableObject::FreezeDraggableObjects();
  co_await RunNumberQuestion(required);
}

// The count is read anew each frame, so an object taken out again before the target is reached
// lowers it. With 5 required, 4 keeps waiting, while 5 or more ends the phase.
platform::Routine Type2Counting::RunDraggingPhase(int requiredCount) {
  DebugLog("Type2Counting: Starting dragging phase - need {} items", requiredCount);
  if (auto* tutorial = Tutorial::TutorialController::Instance()) tutorial->ShowDraggingPhaseTutorial(true, true, false);
  while (GetCurrentValidItemCount() < requiredCount) co_await platform::WaitForNextFrame();
  DebugLog("Type2Counting: Dragging phase complete - {} items placed", requiredCount);
}

platform::Routine Type2Counting::RunCountingSequence() {
  if (cameraController) {
    // The pose must be captured before the transition, because it is the one the camera returns to
    // after counting.
    cameraController->CaptureCurrentPosition();
    cameraCaptured_ = cameraController->GetCamera() != nullptr;
  }
  Vec3 capturedPosition = cameraController ? cameraController->GetCapturedPosition() : Vec3(0, 0, 0);
  Quat capturedRotation = cameraController ? cameraController->GetCapturedRotation() : Quat(1, 0, 0, 0);

  // Besides moving the camera, this fills dropZoneObjects. The tap handlers and the wait below
  // depend on that list, so it has to come first.
  co_await TransitionCameraToDropZones();

  currentTapCount = 0;
  // The wait below compares the size of this set with that of dropZoneObjects. Stale entries would
  // end it early; with no objects it ends at once, as 0 is not less than 0.
  tappedObjects.clear();
  DebugLog("Type2Counting: Starting counting logic - found {} objects in drop zones", dropZoneObjects.size());
  if (auto* tutorial = Tutorial::TutorialController::Instance(); tutorial && !dropZoneObjects.empty()) tutorial->ShowCountingPhaseTutorial(LiveObjects(dropZoneObjects));
  EnableTapInteractionOnDropZoneObjects();
  if (round && round->countingPhaseVo)
    if (auto* audio = AudioManager::Instance()) audio->PlayVo(round->countingPhaseVo, 1.0f);

  while (tappedObjects.size() < dropZoneObjects.size()) co_await platform::WaitForNextFrame();

  // The handlers go before the pause, so a tap during it no longer reaches HandleItemTapped.
  DisableTapInteractionOnDropZoneObjects();
  for (auto& obj : dropZoneObjects)
    if (obj) obj->SetCountingPhase(false);
  DebugLog("Type2Counting: Core counting logic complete - all {} items counted", dropZoneObjects.size());

  // Leaves the last checkmark on screen for a second before all of them are removed.
  co_await platform::WaitForSeconds(1.0);
  ClearAllCheckmarks();
  if (auto* tutorial = Tutorial::TutorialController::Instance()) tutorial->CleanupActiveTutorials();

  co_await ResetCameraToPosition(capturedPosition, capturedRotation);
}

platform::Routine Type2Counting::TransitionCameraToDropZones() {
  DebugLog("Type2Counting: Transitioning camera to focus on drop zones");
  // With no live zone neither the snapshot nor the camera move takes place.
  if (dropZones.Live().empty()) co_return;
  // Done before the move, so the objects are already in their counting phase while the camera
  // travels.
  SetDropZoneObjectsCountingPhase(true);
  const GameTuningConfig& tuning = GameTuningConfig::InstanceOrDefaults();
  if (cameraController)
    co_await cameraController->TransitionToDropZones(dropZones.Snapshot(), tuning.cameraHeightOffset,
                                                     tuning.cameraZOffset, tuning.cameraRotationAngle,
                                                     tuning.cameraTransitionDuration);
}

platform::Routine Type2Counting::ResetCameraToPosition(Vec3 position, Quat rotation) {
  DebugLog("Type2Counting: Resetting camera to position: {}, rotation: {}", platform::ToText(position),
           platform::ToText(platform::EulerAngles(rotation)));
  // Copied before the wait; the way back takes the same configured time as the way there.
  const float duration = GameTuningConfig::InstanceOrDefaults().cameraTransitionDuration;
  if (cameraController) co_await cameraController->ResetToPosition(position, rotation, duration);
}

void Type2Counting::SetDropZoneObjectsCountingPhase(bool counting) {
  // The snapshot is taken only while the list is empty. Later calls just switch the phase on the
  // objects already collected.
  if (dropZoneObjects.empty()) {
    for (DropZone* zone : dropZones.Live())
      for (DraggableObject* item : zone->GetDroppedItems())
        if (item && !IsInDropZoneObjects(item)) dropZoneObjects.emplace_back(item);
  }
  for (auto& obj : dropZoneObjects)
    if (obj) obj->SetCountingPhase(counting);
  DebugLog("Type2Counting: Set counting phase to {} for {} objects", platform::ToText(counting),
           dropZoneObjects.size());
}

void Type2Counting::EnableTapInteractionOnDropZoneObjects() {
  for (auto& obj : dropZoneObjects) {
    if (!obj) continue;
    // Guarded by the mode's life: a tap after the mode is gone reaches nobody.
    tapSubscriptions_ += obj->OnTapped->Subscribe([this](DraggableObject& item) { HandleItemTapped(&item); }, Life());
  }
  DebugLog("Type2Counting: Tap interaction enabled for {} objects", dropZoneObjects.size());
}

void Type2Counting::DisableTapInteractionOnDropZoneObjects() { tapSubscriptions_.Clear(); }

// Callers here rule out a null item first, since a ref to a vanished object also gives null and
// would match it.
bool Type2Counting::IsInDropZoneObjects(const DraggableObject* item) const {
  return std::any_of(dropZoneObjects.begin(), dropZoneObjects.end(),
                     [item](const auto& ref) { return ref.Get() == item; });
}

void Type2Counting::HandleItemTapped(DraggableObject* item) {
  // A second tap on the same object changes nothing, so the spoken number is the count of
  // different objects: the third new one says 3, in whatever order they are tapped.
  if (!item || tappedObjects.contains(platform::Ref<DraggableObject>(item)) || !IsInDropZoneObjects(item)) return;
  tappedObjects.emplace(item);
  ++currentTapCount;
  InstantiateCheckmark(item);
  auto audioContent = Content::AddressableContent::Audio;
  if (audioContent && audioContent->SfxObjectCountTap)
    if (auto* audio = AudioManager::Instance()) audio->PlaySfx(audioContent->SfxObjectCountTap, 1.0f);
  PlayCountingVO(currentTapCount);
  DebugLog("Type2Counting: Item tapped - current count: {}/{}", currentTapCount, dropZoneObjects.size());
}

void Type2Counting::InstantiateCheckmark(DraggableObject* item) {
  auto level = context ? context->LevelData() : nullptr;
  platform::SceneObject* prefab = level ? level->checkMarkPrefab.Get() : nullptr;
  auto* world = platform::World::Current();
  // A missing world ends here too. The tap still counts, because HandleItemTapped has recorded it
  // before calling.
  if (!prefab || !item || !world) {
    DebugLog("Type2Counting: Warning - Cannot instantiate checkmark: checkMarkPrefab or item is null");
    return;
  }
  Vec3 position = item->GetVfxPosition();
  auto& mark = world->Instantiate(*prefab, position, Quat(1, 0, 0, 0));
  // Kept so that ClearAllCheckmarks can find and destroy the mark later.
  instantiatedCheckmarks.emplace_back(&mark);
  DebugLog("Type2Counting: Checkmark instantiated for {} at VFX position {}", item->Object().Name(),
           platform::ToText(position));
}

void Type2Counting::ClearAllCheckmarks() {
  if (auto* world = platform::World::Current())
    for (auto& mark : instantiatedCheckmarks)
      if (mark) world->Destroy(mark.Get());
  instantiatedCheckmarks.clear();
  DebugLog("Type2Counting: All checkmarks cleared");
}

void Type2Counting::PlayCountingVO(int count) {
  DebugLog("Type2Counting: Playing counting VO: {}", count);
  // From the eleventh object on, taps still count but no number is spoken.
  if (count < 1 || count > 10) {
    DebugLog("Type2Counting: Warning - Invalid count ({}) or ContentRegistry not available", count);
    return;
  }
  Config::AudioClipPtr clip;
  auto level = context ? context->LevelData() : nullptr;
  // The list is indexed by the number itself, so 3 uses slot 3 and slot 0 is never read. With four
  // entries, 3 comes from the level and 4 from the content. The choice rests on the list's length,
  // not on whether the slot holds a clip.
  if (level && static_cast<std::size_t>(count) < level->countingVoClips.size()) {
    clip = level->countingVoClips[static_cast<std::size_t>(count)];
  } else if (auto audioContent = Content::AddressableContent::Audio) {
    clip = audioContent->GetCountingVoClip(count);
  }
  if (!clip) {
    DebugLog("Type2Counting: Warning - No audio clip available for count: {} in ContentRegistry", count);
    return;
  }
  if (auto* audio = AudioManager::Instance()) audio->PlayVo(clip, 1.0f);
  DebugLog("Type2Counting: Played audio for number {}", count);
}

// Up to three answers are judged against required. For 5, the answers 4, 6 and 5 give two pauses
// and then Correct; three wrong ones give Incorrect.
platform::Routine Type2Counting::RunNumberQuestion(int required) {
  int attempts = 0;
  bool answeredRight = false;
  while (attempts < kMaxAttempts && !answeredRight) {
    auto* input = Input();
    if (!input) break;  // no controller: the round ends with the result it holds
    auto answer = std::make_shared<NumberAnswer>();
    ++attempts;
    DebugLog("Type2Counting: Attempt {}", attempts);
    // Only the first attempt sets the panel up with the number and the limit; later ones make the
    // same panel active again.
    if (attempts == 1)
      input->ShowSingleNumberUI(required, kMaxAttempts, false, true);
    else
      input->SetSingleNumberPanelActive();
    // Owned by this routine's frame: stopping the routine removes the handler.
    platform::Subscription handler = input->OnSingleNumberSubmitted->Subscribe(
        [answer](int number) {
          answer->number = number;
          answer->submitted = true;
          DebugLog("Type2Counting: Number submitted: {}", number);
        },
        Life());
    while (!answer->submitted && Input()) co_await platform::WaitForNextFrame();
    // Released before the answer is judged, so another submission cannot change it during the
    // feedback or the pause.
    handler.Release();
    // Fetched again because the controller may have gone during the wait. In that case the loop
    // ends and roundResult stays as it was.
    input = Input();
    if (!answer->submitted || !input) break;

    if (answer->number == required) {
      roundResult = RoundResult::Correct;
      answeredRight = true;
      input->TriggerCorrectAnswer(answer->number);
    } else {
      input->TriggerIncorrectAnswer(required, answer->number);
      if (attempts < kMaxAttempts) {
        DebugLog("Type2Counting: Incorrect number {} on attempt {}. Try again!", answer->number, attempts);
        co_await platform::WaitForSeconds(incorrectAttemptDelay);
      } else {
        DebugLog("Type2Counting: Final attempt failed");
        // Set only after the last attempt; until then a wrong answer leaves the result InProgress.
        roundResult = RoundResult::Incorrect;
      }
    }
  }
  DraggableObject::UnfreezeDraggableObjects();
  if (auto* input = Input()) {
    input->HideAllWithDelay();
    co_await input->WaitForPanelToHide();
  }
}

void Type2Counting::Cleanup() {
  // Without a framing component the camera goes back to the captured pose, so only once captured.
  if (cameraController && cameraCaptured_) cameraController->ForceAdjustCamera();
  for (DropZone* zone : dropZones.Live()) {
    zone->ClearDroppedItems();
    DebugLog("Type2Counting: Cleared drop zone {}", zone->Object().Name());
  }
  ClearAllCheckmarks();
  tapSubscriptions_.Clear();
  // An empty list is what makes the next counting phase collect its objects afresh.
  dropZoneObjects.clear();
  tappedObjects.clear();
}

}  // namespace Quorvel::Engine::Modes
