/*
 * Runs a round as a fixed chain: wait until the dragged values match the target, store the camera
 * pose and move over the zones, freeze the objects, take up to three answers, then unfreeze, hide
 * the panels and move the camera back. RunRound owns the attempt count and hands each attempt to
 * RunPanelAnswer or RunPadAnswer, which report through answeredRight and roundResult. A lost input
 * controller ends the answering but not the closing steps. After a third miss on the pad below K,
 * RunPSHighlightingPhase counts the dropped units aloud.
 */
#include "core/modes/Type5Groups.h"

#include "core/config/GameTuningConfig.h"
#include "core/content/AddressableContent.h"
#include "core/modes/PanelNumberAnswer.h"
#include "platform/audio/AudioClip.h"
#include "platform/base/Log.h"
#include "playspace/DraggableObject.h"
#include "playspace/DropZone.h"
#include "presentation/tutorial/TutorialController.h"

using platform::Log;
using platform::Quat;
using platform::Vec3;
using Quorvel::Config::GameTuningConfig;
using Quorvel::Config::PlayerDifficultyLevel;

namespace Quorvel::Engine::Modes {

namespace {

constexpr int kMaxAttempts = 3;
constexpr double kRetryPause = 1.0;
constexpr double kCountAloudDelay = 4.5;  // lets the answer reveal finish first
// Waited after each counted unit, and kGroupPause after each object: a bar of five with 1-second
// clips takes 5 x (1 + 0.25) + 0.5 = 6.75 seconds.
constexpr double kUnitPause = 0.25;
constexpr double kGroupPause = 0.5;


// One attempt's answer: its own object, so a late press only ever writes here.
struct GroupsAttempt {
  int number = -1;  // the pad's press, or the panel's last pick; -1 for none
  bool submitted = false;
};

}  // namespace

Type5Groups::Type5Groups(DropZoneListRef zones) : Type2Counting(std::move(zones)) {}

void Type5Groups::Initialize(std::shared_ptr<const LevelContext> levelContext,
                             std::shared_ptr<const Config::RoundData> roundData) {
  Type2Counting::Initialize(std::move(levelContext), std::move(roundData));
  // Reads the member, because roundData was moved into the base call and is empty by now.
  requiredAnswer = round ? round->targetCount : 0;
}

void Type5Groups::HandleItemTapped(DraggableObject* /*item*/) {}

bool Type5Groups::IsK() const {
  auto level = context ? context->LevelData() : nullptr;
  return level && level->playerDifficultyLevel == PlayerDifficultyLevel::K;
}

platform::Routine Type5Groups::RunDraggingPhase(int requiredCount) {
  DebugLog("Type5Groups: Starting dragging phase - need {} items", requiredCount);
  // Exactly: a sum above the target waits until groups come out again.
  while (SumAllDropZonesValues() != requiredCount) co_await platform::WaitForNextFrame();
  DebugLog("Type5Groups: Dragging phase complete - {} items placed", requiredCount);
}

platform::Routine Type5Groups::TransitionCameraToDropZones() {
  DebugLog("Type5Groups: Transitioning camera to focus on drop zones");
  if (dropZones.Live().empty() || !cameraController) co_return;
  const GameTuningConfig& tuning = GameTuningConfig::InstanceOrDefaults();
  co_await cameraController->TransitionToDropZones(dropZones.Snapshot(), tuning.cameraHeightOffset,
                                                   tuning.cameraZOffset, tuning.cameraRotationAngle,
                                                   tuning.cameraTransitionDuration);
}

platform::Routine Type5Groups::RunRound() {
  DropZone::SetEnableSumVO(true);
  co_await RunDraggingPhase(requiredAnswer);

  int attempts = 0;
  if (auto* input = Input()) input->ConfigureForRound(context ? context->LevelData() : nullptr, round);
  Vec3 capturedPosition(0, 0, 0);
  Quat capturedRotation(1, 0, 0, 0);
  if (cameraController) {
    // Must come before the transition; afterwards the captured pose would be the view over the
    // zones, and the reset at the end would leave the camera there.
    cameraController->CaptureCurrentPosition();
    capturedPosition = cameraController->GetCapturedPosition();
    capturedRotation = cameraController->GetCapturedRotation();
    cameraCaptured_ = cameraController->GetCamera() != nullptr;
  }
  co_await TransitionCameraToDropZones();

  // Keeps the matched groups in place while the total is asked. Each way out of the loop below
  // must reach the unfreeze, so a missing controller breaks instead of returning.
  DraggableObject::FreezeDraggableObjects();
  if (auto* tutorial = Tutorial::TutorialController::Instance()) tutorial->StopInactivityNudgeMonitoring();
  const bool usePanel = IsK() && round && !round->equationString.empty();
  bool answeredRight = false;
  while (attempts < kMaxAttempts && !answeredRight) {
    auto* input = Input();
    if (!input) break;  // no controller: the round ends with the result it holds
    // The first attempt sets the panels up with the answer and the attempt limit; retries only
    // make the same panels active again.
    if (attempts == 0) {
      input->ShowSingleNumberUI(requiredAnswer, kMaxAttempts, false, true);
      if (usePanel) input->ShowEquationUI(round->equationString, kMaxAttempts, false, true);
    } else {
      input->SetSingleNumberPanelActive();
      if (usePanel) input->SetEquationPanelActive();
    }
    // Raised before the helpers run, so they see 1 to 3, and attempts < kMaxAttempts means a retry
    // is left.
    ++attempts;
    DebugLog("Type5Groups: Attempt {}", attempts);
    // Without a panel component even a K equation round is answered on the pad.
    if (usePanel && input->GetEquationPanelComponent())
      co_await RunPanelAnswer(attempts, answeredRight);
    else
      co_await RunPadAnswer(attempts, answeredRight);
  }

  DraggableObject::UnfreezeDraggableObjects();
  if (auto* input = Input()) {
    input->HideAllWithDelay();
    co_await input->WaitForPanelToHide();
  }
  co_await ResetCameraToPosition(capturedPosition, capturedRotation);
}

platform::Routine Type5Groups::RunPadAnswer(int attempts, bool& answeredRight) {
  // Used unchecked, since RunRound has just tested it. answeredRight is RunRound's local, alive
  // while it awaits this routine.
  auto* input = Input();
  auto answer = std::make_shared<GroupsAttempt>();
  platform::Subscription handler = input->OnSingleNumberSubmitted->Subscribe(
      [answer](int number) {
        // The first press wins: a second one before the loop wakes up would otherwise replace it.
        if (answer->submitted) return;
        answer->number = number;
        answer->submitted = true;
        DebugLog("Type5Groups: Number submitted: {}", number);
      },
      Life());
  while (!answer->submitted && Input()) co_await platform::WaitForNextFrame();
  // Released before judging, so presses during the retry pause aren't taken; the next attempt
  // subscribes anew.
  handler.Release();
  input = Input();
  if (!answer->submitted || !input) co_return;

  if (answer->number == requiredAnswer) {
    answeredRight = true;
    roundResult = RoundResult::Correct;
    input->TriggerCorrectAnswer(answer->number);
    co_return;
  }
  input->TriggerIncorrectAnswer(requiredAnswer, answer->number);
  if (attempts < kMaxAttempts) {
    DebugLog("Type5Groups: Incorrect number {} on attempt {}. Try again!", answer->number, attempts);
    co_await platform::WaitForSeconds(kRetryPause);
    co_return;
  }
  DebugLog("Type5Groups: Final attempt failed");
  input->HideAllWithDelay();
  // Covers every difficulty but K, and a missing level as well, not PS alone. roundResult is set
  // only after the counting has ended.
  if (!IsK()) {
    co_await platform::WaitForSeconds(kCountAloudDelay);
    DebugLog("Type5Groups: PS difficulty - showing highlighting and count VO");
    co_await RunPSHighlightingPhase();
  }
  roundResult = RoundResult::Incorrect;
}

platform::Routine Type5Groups::RunPanelAnswer(int attempts, bool& answeredRight) {
  bool wrong = false;
  // Settles roundResult itself, on a right answer or the third miss. wrong tells the routine
  // whether to pause or hide; it stays false after a right answer and when the controller goes
  // away, and both cases return at once.
  auto judge = [this, attempts, &answeredRight, &wrong](int given) {
    UI::PlayerInputController* input = Input();
    if (given == requiredAnswer) {
      DebugLog("Type5Groups: Correct answer {} submitted on attempt {}", given, attempts);
      answeredRight = true;
      roundResult = RoundResult::Correct;
      if (input) input->TriggerCorrectAnswer(requiredAnswer);
      return;
    }
    DebugLog("Type5Groups: Incorrect answer {} on attempt {}. Correct answer is {}", given, attempts, requiredAnswer);
    if (input) input->TriggerIncorrectAnswer(requiredAnswer, given);
    wrong = true;
    if (attempts >= kMaxAttempts) roundResult = RoundResult::Incorrect;
  };
  PanelNumberAnswer answer(*Input(), round ? round->equationString : std::string(), "Type5Groups", Life(), judge);
  while (!answer.Submitted() && Input()) co_await platform::WaitForNextFrame();
  answer.Release();
  if (!wrong) co_return;
  if (attempts < kMaxAttempts) {
    DebugLog("Type5Groups: Incorrect answer on attempt {}. Try again!", attempts);
    co_await platform::WaitForSeconds(kRetryPause);
    co_return;
  }
  DebugLog("Type5Groups: Final attempt failed");
  if (auto* input = Input()) input->HideAllWithDelay();
}

double Type5Groups::CountingClipLength(int number) const {
  Config::AudioClipPtr clip;
  auto level = context ? context->LevelData() : nullptr;
  // The level's own clip goes first. With 11 clips, numbers 0 to 10 stay here and 12 goes to the
  // shared content; an empty slot in the level's list gives length 0, with no second lookup.
  if (level && number >= 0 && static_cast<std::size_t>(number) < level->countingVoClips.size())
    clip = level->countingVoClips[static_cast<std::size_t>(number)];
  else if (auto audioContent = Content::AddressableContent::Audio)
    clip = audioContent->GetCountingVoClip(number);
  return clip ? clip->Length() : 0.0;
}

platform::Routine Type5Groups::RunPSHighlightingPhase() {
  DebugLog("Type5Groups: Starting PS highlighting phase");
  if (auto* input = Input()) input->HideAll();
  // Collected before the first wait, zone by zone, so later changes to the zones don't disturb the
  // loop. An object may vanish while its units are counted, so its ref is asked again before the
  // highlight is taken off.
  std::vector<platform::Ref<DraggableObject>> objects;
  for (DropZone* zone : dropZones.Live())
    for (DraggableObject* item : zone->GetDroppedItems()) objects.emplace_back(item);
  DebugLog("Type5Groups: Found {} objects to highlight", objects.size());
  // Runs on across objects: a five and a two are counted 1 to 5, then 6 and 7. An object worth 0
  // is highlighted but adds no number.
  int number = 1;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    DraggableObject* item = objects[i].Get();
    if (!item) continue;
    DebugLog("Type5Groups: Highlighting object {}/{}", i + 1, objects.size());
    item->SetHighlighted(true);
    const int value = item->GetNumericValue();
    DebugLog("Type5Groups: Current numeric value: {}", value);
    for (int unit = 0; unit < value; ++unit) {
      PlayCountingVO(number);
      if (const double length = CountingClipLength(number); length > 0) co_await platform::WaitForSeconds(length);
      co_await platform::WaitForSeconds(kUnitPause);
      ++number;
    }
    if (DraggableObject* still = objects[i].Get()) still->SetHighlighted(false);
    co_await platform::WaitForSeconds(kGroupPause);
  }
  DebugLog("Type5Groups: PS highlighting phase complete");
}

}  // namespace Quorvel::Engine::Modes
