#pragma once

#include <memory>

#include "core/modes/BaseGameMode.h"

namespace Quorvel::Engine::Modes {

// The add/subtract objective, and every objective that names no other mode: the first zone
// starts with some objects and the child adds to it or takes from it until it holds the target.
// Below PK the round ends by itself once the zone holds exactly the target; from PK on the child
// submits with the confirm button, three attempts, every object sent back between them.
class Type1BasicAddSubtract : public BaseGameMode {
 public:
  explicit Type1BasicAddSubtract(DropZoneListRef dropZones);

  void Initialize(std::shared_ptr<const LevelContext> context,
                  std::shared_ptr<const Config::RoundData> roundData) override;
  platform::Routine RunRound() override;
  void Cleanup() override;

  // The reset between attempts: every object back to its spawn point, then a pause.
  platform::Routine HandleIncorrectAnswer();

  // startObjectsCount when the round starts with objects in the zone, else 0.
  static int StartCount(const Config::RoundData& round);
  // targetDelta made positive for Add, negative for Subtract, as stored for AutoFromDelta.
  static int SignedDelta(const Config::RoundData& round);
  // start + delta, never below 0.
  static int TargetCount(const Config::RoundData& round);
  // Add, or AutoFromDelta with a delta above 0.
  static bool IsAddition(const Config::RoundData& round);

 private:
  platform::Routine RunAttempts(platform::Ref<DropZone> zone, int target, bool manual);
  platform::Routine WaitForAnswerAnimation();
  bool RequiresManualSubmission() const;
};

}  // namespace Quorvel::Engine::Modes
