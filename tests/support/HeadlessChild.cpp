/*
 * Plays a level from inside the stepping condition: before each frame it tests for completion and,
 * failing that, lets the child act.
 */
#include "tests/support/HeadlessChild.h"

namespace testsupport {

bool HeadlessChild::PlayLevel(double maxGameSeconds, std::string& failure) {
  const bool done = game_.StepUntil(
      [this] {
        if (LevelCompleted()) return true;
        Act();
        return false;
      },
      maxGameSeconds);
  if (!done)
    failure = "the level did not complete within " + std::to_string(maxGameSeconds) +
              " s of game time; the child was " + Waiting();
  return done;
}

}  // namespace testsupport
