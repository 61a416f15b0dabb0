/*
 * Runs a round in which the player drags objects into or out of one drop zone until its count
 * matches a target. RunRound works out start, signed delta and target, shows a tutorial for adding
 * or subtracting and hands over to RunAttempts. On the PK and K levels the player confirms the
 * count and has three attempts, with the objects respawned between them; on other levels the right
 * count alone ends the round. The polling waits also end when the zone or input controller they
 * watch goes away. roundResult is written only once the round is decided.
 */
#include "core/modes/Type1BasicAddSubtract.h"

#include <algorithm>
#include <cstdlib>

#include "core/engine/RoundEvents.h"
#include "platform/base/Log.h"
#include "platform/base/TextForms.h"
#include "platform/scene/SceneObject.h"
#include "playspace/DropZone.h"
#include "presentation/tutorial/TutorialController.h"

using platform::Log;
using Quorvel::Config::BasicOperationMode;
using Quorvel::Config::PlayerDifficultyLevel;

namespace Quorvel::Engine::Modes {

namespace {

constexpr int kMaxAttempts = 3;
constexpr double kCorrectCountHold = 2.25;  // the easier levels' pause before the round ends
constexpr float kDefaultAnswerAnimationDelay = 0.5f;

// The round events take the round as the engine holds it.
std::shared_ptr<Config::RoundData> EventRound(const std::shared_ptr<const Config::RoundData>& round) {
  return std::const_pointer_cast<Config::RoundData>(round);
}

// One attempt's confirm: its own object, so a late press only ever writes here.
struct ConfirmAnswer {
  bool confirmed = false;
};

// A zone that has gone counts as empty, so callers that wait on the count test the zone as well.
int ZoneCount(const platform::Ref<DropZone>& zone) { return zone ? zone->GetDroppedItemCount() : 0; }

}  // namespace

Type1BasicAddSubtract::Type1BasicAddSubtract(DropZoneListRef zones) : BaseGameMode(std::move(zones)) {
  Log::Info("Type1BasicAddSubtract: Constructor called!");
}

void Type1BasicAddSubtract::Initialize(std::shared_ptr<const LevelContext> levelContext,
                                       std::shared_ptr<const Config::RoundData> roundData) {
  Log::Info("Type1BasicAddSubtract: Initialize called!");
  context = std::move(levelContext);
  round = std::move(roundData);
  FindPlayerInputController();
  if (auto* input = Input()) input->ConfigureForRound(context ? context->LevelData() : nullptr, round);
  Log::Info("Type1BasicAddSubtract: Initialize completed!");
}

int Type1BasicAddSubtract::StartCount(const Config::RoundData& r) {
  // startObjectsCount matters only when the round places objects in the zone at the start.
  return r.startWithObjectsInDropZone ? r.startObjectsCount : 0;
}

int Type1BasicAddSubtract::SignedDelta(const Config::RoundData& r) {
  // 64 bits: the magnitude of the most negative delta does not fit an int.
  const long long magnitude = std::llabs(static_cast<long long>(r.targetDelta));
  long long delta = r.targetDelta;
  // Add and Subtract set the sign themselves: a delta of -3 becomes 3 under Add, and 3 becomes -3
  // under Subtract. Other modes keep the sign as given.
  if (r.basicOperationMode == BasicOperationMode::Add) delta = magnitude;
  if (r.basicOperationMode == BasicOperationMode::Subtract) delta = -magnitude;
  // The most negative int has a magnitude one above the largest int, so under Add it is cut to
  // 2147483647.
  return static_cast<int>(std::clamp<long long>(delta, -0x7fffffffLL, 0x7fffffffLL));
}

int Type1BasicAddSubtract::TargetCount(const Config::RoundData& r) {
  const long long sum = static_cast<long long>(StartCount(r)) + SignedDelta(r);
  // A count cannot go below zero: start 3 with delta -5 gives target 0, start 5 with delta -2
  // gives 3.
  return static_cast<int>(std::clamp<long long>(sum, 0, 0x7fffffffLL));
}

bool Type1BasicAddSubtract::IsAddition(const Config::RoundData& r) {
  if (r.basicOperationMode == BasicOperationMode::Add) return true;
  if (r.basicOperationMode == BasicOperationMode::Subtract) return false;
  // Other modes go by the sign of the delta, and zero counts as not adding.
  return r.targetDelta > 0;
}

bool Type1BasicAddSubtract::RequiresManualSubmission() const {
  auto level = context ? context->LevelData() : nullptr;
  // Without level data the difficulty is taken as TT, so no confirm is needed.
  auto difficulty = level ? level->playerDifficultyLevel : PlayerDifficultyLevel::TT;
  return difficulty == PlayerDifficultyLevel::PK || difficulty == PlayerDifficultyLevel::K;
}

platform::Routine Type1BasicAddSubtract::RunRound() {
  DropZone::SetEnableSumVO(true);
  Log::Info("Type1BasicAddSubtract: RunRound started!");
  const auto zones = dropZones.Live();
  // Returns without touching roundResult, as do the later exits for a missing zone or controller.
  if (zones.empty() || !round) {
    Log::Info("Type1BasicAddSubtract: No primary drop zone found!");
    co_return;
  }
  // Only the first live zone is played. It is held as a Ref because it can go away while the
  // routine waits.
  platform::Ref<DropZone> zone(zones.front());
  Log::Info("Type1BasicAddSubtract: Primary drop zone found: " + zone->Object().Name());

  const int start = StartCount(*round);
  const int delta = SignedDelta(*round);
  const int target = TargetCount(*round);
  switch (round->basicOperationMode) {
    case BasicOperationMode::Subtract:
      Log::Info("Type1BasicAddSubtract: Subtract mode detected - showing reverse drag tutorial");
      if (auto* tutorial = Tutorial::TutorialController::Instance()) tutorial->ShowReverseDragTutorial();
      break;
    case BasicOperationMode::Add:
      Log::Info("Type1BasicAddSubtract: Add mode detected - showing drag tutorial");
      if (auto* tutorial = Tutorial::TutorialController::Instance()) tutorial->ShowDraggingPhaseTutorial(true, true, false);
      break;
    default:
      Log::Info("Type1BasicAddSubtract: {} mode detected - no drag tutorial", Config::ToText(round->basicOperationMode));
      break;
  }
  const bool manual = RequiresManualSubmission();
  Log::Info("Type1BasicAddSubtract: Round setup - Start count: {}, Delta: {}, Target count: {}, Requires manual "
            "submission: {}",
            start, delta, target, platform::ToText(manual));

  auto level = context ? context->LevelData() : nullptr;
  const std::string difficulty = Config::ToText(level ? level->playerDifficultyLevel : PlayerDifficultyLevel::TT);
  if (manual) {
    Log::Info("Type1BasicAddSubtract: Waiting for items to be dropped before showing submit button...");
    // The button waits for a first change in the right direction: adding from 3 waits for 4,
    // taking away from 5 also waits for 4. It need not be the target yet.
    const bool adding = IsAddition(*round);
    while (zone && (adding ? ZoneCount(zone) <= start : ZoneCount(zone) >= start))
      co_await platform::WaitForNextFrame();
    if (!zone) co_return;
    auto* input = Input();
    if (!input) {
      Log::Warning("Type1BasicAddSubtract: No player input controller found!");
      co_return;
    }
    // Shown once for all attempts; RunAttempts hides it when the round is decided.
    input->ShowConfirmUI(true);
  } else {
    Log::Info("Type1BasicAddSubtract: Easier level ({}) - no submit button needed", difficulty);
  }
  co_await RunAttempts(zone, target, manual);
}

platform::Routine Type1BasicAddSubtract::RunAttempts(platform::Ref<DropZone> zone, int target, bool manual) {
  auto level = context ? context->LevelData() : nullptr;
  const std::string difficulty = Config::ToText(level ? level->playerDifficultyLevel : PlayerDifficultyLevel::TT);
  // No step in the loop header, because only a confirmed answer uses up an attempt; the easier
  // levels return on the first pass.
  for (int attempts = 0; attempts < kMaxAttempts;) {
    Log::Info("Type1BasicAddSubtract: Starting attempt {} of {}", attempts + 1, kMaxAttempts);
    if (!manual) {
      // Going past the target does not fail: with target 5, a sixth object just keeps the wait
      // going until one is taken out.
      Log::Info("Type1BasicAddSubtract: Easier level detected ({}), waiting for correct count. Current: {}, Target: {}",
                difficulty, ZoneCount(zone), target);
      while (zone && ZoneCount(zone) != target) co_await platform::WaitForNextFrame();
      if (!zone) co_return;
      Log::Info("Type1BasicAddSubtract: Correct count achieved ({}) on attempt {}!", target, attempts + 1);
      co_await platform::WaitForSeconds(kCorrectCountHold);
      RoundEvents::TriggerCorrectAnswer(EventRound(round));
      roundResult = RoundResult::Correct;
      co_return;
    }

    Log::Info("Type1BasicAddSubtract: Harder level detected ({}), waiting for manual submit. Current count: {}, "
              "Target: {}",
              difficulty, ZoneCount(zone), target);
    auto* input = Input();
    if (!input) {
      Log::Warning("Type1BasicAddSubtract: No player input controller found!");
      co_return;
    }
    // Shared with the handler, which can then write to it whatever happens to this frame. A new
    // one per attempt keeps an earlier confirm from counting here.
    auto answer = std::make_shared<ConfirmAnswer>();
    Log::Info("Type1BasicAddSubtract: Waiting for player to confirm answer...");
    Log::Info("Type1BasicAddSubtract: Subscribing to OnConfirmSubmitted event...");
    // Owned by this routine's frame: stopping the routine removes the handler.
    platform::Subscription handler = input->OnConfirmSubmitted->Subscribe(
        [answer] {
          answer->confirmed = true;
          Log::Info("Type1BasicAddSubtract: Confirm button clicked, handler called!");
        },
        Life());
    Log::Info("Type1BasicAddSubtract: Event subscription completed. Waiting for confirm...");
    while (!answer->confirmed && Input()) co_await platform::WaitForNextFrame();
    if (!answer->confirmed) {
      Log::Warning("Type1BasicAddSubtract: No player input controller found!");
      co_return;
    }
    Log::Info("Type1BasicAddSubtract: Confirmed! Cleaning up and validating answer...");
    Log::Info("Type1BasicAddSubtract: Unsubscribing from OnConfirmSubmitted event...");
    // From here a press no longer reaches this attempt, so confirms during the animation or the
    // respawn do nothing here.
    handler.Release();

    // Read before the feedback and the respawn, which can change what lies in the zone.
    const int given = ZoneCount(zone);
    ++attempts;
    Log::Info("Type1BasicAddSubtract: Attempt {} submitted - Target: {}, Submitted: {}", attempts, target, given);
    if (given == target) {
      Log::Info("Type1BasicAddSubtract: Correct answer submitted on attempt {}! Playing success animation...", attempts);
      RoundEvents::TriggerCorrectAnswer(EventRound(round));
      if (auto* in = Input()) in->TriggerCorrectAnswer(target);
      co_await WaitForAnswerAnimation();
      Log::Info("Type1BasicAddSubtract: Hiding submit button after success animation.");
      if (auto* in = Input()) in->HideAllWithDelay();
      roundResult = RoundResult::Correct;
      co_return;
    }
    Log::Info("Type1BasicAddSubtract: Incorrect answer on attempt {}. Waiting for animation...", attempts);
    RoundEvents::TriggerIncorrectAnswer(EventRound(round));
    if (auto* in = Input()) in->TriggerIncorrectAnswer(target, given);
    co_await WaitForAnswerAnimation();
    // After a third miss attempts is 3, so this is skipped and the loop ends on its own below.
    if (attempts < kMaxAttempts) {
      Log::Info("Type1BasicAddSubtract: Resetting objects for retry.");
      co_await HandleIncorrectAnswer();
      Log::Info("Type1BasicAddSubtract: Submit button remains visible for next attempt.");
      continue;
    }
    Log::Info("Type1BasicAddSubtract: Final attempt was incorrect. Hiding submit button and ending round.");
    if (auto* in = Input()) in->HideAllWithDelay();
    roundResult = RoundResult::Incorrect;
  }
}

platform::Routine Type1BasicAddSubtract::WaitForAnswerAnimation() {
  float delay = kDefaultAnswerAnimationDelay;
  if (auto* input = Input())
    if (auto* button = input->ConfirmButton()) delay = button->AnswerAnimationDelay();
  co_await platform::WaitForSeconds(delay);
}

platform::Routine Type1BasicAddSubtract::HandleIncorrectAnswer() {
  Log::Info("Type1BasicAddSubtract: Incorrect answer submitted - respawning objects to original spawn positions");
  co_await RespawnAllObjectsToOriginalSpawnPositions();
  // One more second before the next attempt subscribes to the button.
  co_await platform::WaitForSeconds(1.0);
}

// Runs after RunRound has ended, on its early exits too, so the sum voice does not stay on for the
// next round.
void Type1BasicAddSubtract::Cleanup() {
  if (auto* tutorial = Tutorial::TutorialController::Instance()) tutorial->StopInactivityNudgeMonitoring();
  DropZone::SetEnableSumVO(false);
}

}  // namespace Quorvel::Engine::Modes
