#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/modes/BaseGameMode.h"

namespace Quorvel::Engine::Modes {

// The ten-frame objective: fill the frame's cells (one object per cell) until they hold the
// round's target. At TT and PS that ends the round; at PK and K the child then answers the one
// missing number of the round's equation (such as 3 + ? = 10) on the pad and the equation
// panel, 3 attempts.
class Type4TenFrame : public BaseGameMode {
 public:
  explicit Type4TenFrame(DropZoneListRef dropZones);

  void Initialize(std::shared_ptr<const LevelContext> context,
                  std::shared_ptr<const Config::RoundData> roundData) override;
  platform::Routine RunRound() override;
  void Cleanup() override;

  // tenFrameTarget plus the prefilled objects, clamped to one full frame.
  int TargetCount() const;
  // The answers the round's equation asks for; nothing when it gives none.
  std::optional<std::vector<int>> ParseEquationString(const std::string& equationString) const;
  std::optional<std::vector<int>> ParseSingleQuestionMarkEquation(const std::string& equationString) const;

 private:
  platform::Routine HandleEquationInputPhase();
  platform::Routine HandleSingleAnswerEquation(int correctAnswer, int maxAttempts);
  int TenFrameTarget() const;
  const std::string& EquationString() const;
};

}  // namespace Quorvel::Engine::Modes
