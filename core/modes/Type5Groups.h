#pragma once

#include <memory>

#include "core/modes/Type2Counting.h"

namespace Quorvel::Engine::Modes {

// The groups objective: the manipulatives carry values (a bar of five counts 5); the child drags
// groups into the zones until their values add up to the round's target exactly, then answers
// the total on the number pad, 3 attempts. At K a round with an equation also shows it on the
// equation panel and the answer goes in with its submit button; below K the third wrong answer
// is followed by counting every unit aloud. No tap counting: the camera moves over the zones
// and the objects stay as they are.
class Type5Groups : public Type2Counting {
 public:
  explicit Type5Groups(DropZoneListRef dropZones);

  void Initialize(std::shared_ptr<const LevelContext> context,
                  std::shared_ptr<const Config::RoundData> roundData) override;
  platform::Routine RunRound() override;
  platform::Routine RunDraggingPhase(int requiredCount) override;
  // Never registered: the mode has no counting phase.
  void HandleItemTapped(DraggableObject* item) override;

  platform::Routine TransitionCameraToDropZones();
  platform::Routine RunPSHighlightingPhase();

  int RequiredAnswer() const { return requiredAnswer; }

 protected:
  int requiredAnswer = 0;

 private:
  platform::Routine RunPadAnswer(int attempts, bool& answeredRight);
  platform::Routine RunPanelAnswer(int attempts, bool& answeredRight);
  double CountingClipLength(int number) const;
  bool IsK() const;
};

}  // namespace Quorvel::Engine::Modes
