#pragma once

#include "host/autoplay/RoundPlay.h"

namespace Quorvel::Autoplay {

// How the scripted child plays an add/subtract round: it adds objects to the first zone or takes
// them out until the zone holds the target, and from PK on presses the confirm button; with
// wrong answers it first confirms a count one off the target, once per wrong answer.
class AddSubtractPlay : public RoundPlay {
 public:
  bool Act(ScriptedChild& child) override;

 private:
  int GoalCount(ScriptedChild& child, int target, int start, bool manual) const;

  int wrongGiven_ = 0;
  double resumeAt_ = 0;  // after a confirm, the judged answer's reset runs until about then
  int stillFrames_ = 0;  // frames the zone's count has held
  int lastCount_ = -1;
};

}  // namespace Quorvel::Autoplay
