/*
 * Takes the blocks in the drop zones as the answer itself, with no number pad. RunRound shows the
 * equation, then in each of up to three attempts waits until HasSubmission reports something
 * placed and compares the summed values with the target. A miss with attempts left sends the
 * blocks back to their spawn positions before the next try.
 */
#include "core/modes/Type6Fluency.h"

#include "platform/base/Log.h"
#include "playspace/DropZone.h"
#include "presentation/tutorial/TutorialController.h"

using platform::Log;

namespace Quorvel::Engine::Modes {

namespace {
constexpr int kMaxAttempts = 3;
}  // namespace

Type6Fluency::Type6Fluency(DropZoneListRef zones) : BaseGameMode(std::move(zones)) {}

void Type6Fluency::Initialize(std::shared_ptr<const LevelContext> levelContext,
                              std::shared_ptr<const Config::RoundData> roundData) {
  context = std::move(levelContext);
  round = std::move(roundData);
  FindPlayerInputController();  // configured when the round runs
}

bool Type6Fluency::HasSubmission() const {
  if (SumAllDropZonesValues() != 0) return true;
  // A block worth 0 adds nothing to the sum; when 0 is the answer it still has to count.
  return round && round->targetCount == 0 && SumAllDropZones() > 0;
}

platform::Routine Type6Fluency::RunRound() {
  // A member, so without the reset a second run would start with its attempts partly or fully
  // used.
  attempts_ = 0;
  DropZone::SetEnableSumVO(true);
  const int target = round ? round->targetCount : 0;
  if (auto* input = Input()) {
    input->ConfigureForRound(context ? context->LevelData() : nullptr, round);
    input->ShowEquationUI(round ? round->equationString : std::string(), kMaxAttempts, true, true);
  }
  bool answeredRight = false;
  while (attempts_ < kMaxAttempts && !answeredRight) {
    ++attempts_;
    Log::Info("Type6Fluency: Attempt " + std::to_string(attempts_));
    while (!HasSubmission()) co_await platform::WaitForNextFrame();
    // The first sum seen is judged as it stands: for 7, a lone 5 is a miss, even if a 2 was to
    // follow.
    const int submitted = SumAllDropZonesValues();
    Log::Info("Type6Fluency: Submitted number {}", submitted);
    if (submitted == target) {
      roundResult = RoundResult::Correct;
      answeredRight = true;
      if (auto* input = Input()) input->TriggerCorrectAnswer(submitted);
    } else if (attempts_ < kMaxAttempts) {
      // Must come before the next wait: blocks left in the zones would count at once as the next
      // submission and use up the attempts.
      co_await RespawnZoneObjectsToOriginalSpawnPositionsWithPhysics();
      Log::Info("Type6Fluency: Incorrect number {} on attempt {}. Try again!", submitted, attempts_);
      co_await platform::WaitForSeconds(1.0);
      if (auto* input = Input()) input->TriggerIncorrectAnswer(target, submitted);  // once the objects are back
    } else {
      Log::Info("Type6Fluency: Final attempt failed");
      roundResult = RoundResult::Incorrect;
      if (auto* input = Input()) input->TriggerIncorrectAnswer(target, submitted);
    }
  }
  if (auto* tutorial = Tutorial::TutorialController::Instance()) tutorial->StopInactivityNudgeMonitoring();
  if (auto* input = Input()) {
    input->HideAllWithDelay();
    co_await input->WaitForPanelToHide();
  }
}

}  // namespace Quorvel::Engine::Modes
