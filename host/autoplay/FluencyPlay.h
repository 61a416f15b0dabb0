#pragma once

#include "host/autoplay/RoundPlay.h"

namespace Quorvel::Autoplay {

// How the scripted child plays a fluency round: it drops the number object that answers the
// equation into the first zone; with wrong answers it first drops another number, once per wrong
// answer, each after the wrong one has been thrown back.
class FluencyPlay : public RoundPlay {
 public:
  bool Act(ScriptedChild& child) override;

 private:
  int wrongGiven_ = 0;
  bool sawDrop_ = false;  // the zones held the last drop; once empty again the next try is open
  double resumeAt_ = 0;
};

}  // namespace Quorvel::Autoplay
