#pragma once

#include <memory>

#include "core/modes/BaseGameMode.h"

namespace Quorvel::Engine::Modes {

// The fluency objective: the round's equation stands on the equation panel with its blank and
// the child answers by dropping a number object into a zone. The first non-zero value sum in the
// zones is judged; a wrong one is thrown back out and retried, three times in all. The same flow
// at every difficulty.
class Type6Fluency : public BaseGameMode {
 public:
  explicit Type6Fluency(DropZoneListRef dropZones);

  void Initialize(std::shared_ptr<const LevelContext> context,
                  std::shared_ptr<const Config::RoundData> roundData) override;
  platform::Routine RunRound() override;
  void Cleanup() override {}

  // Whether the zones hold an answer to judge: a value sum other than 0, or, when the answer
  // itself is 0, anything dropped at all.
  bool HasSubmission() const;

  int Attempts() const { return attempts_; }

 private:
  int attempts_ = 0;
};

}  // namespace Quorvel::Engine::Modes
