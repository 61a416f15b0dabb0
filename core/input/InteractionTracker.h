#pragma once

#include <span>

// Writes the answer trace lines to the log, which the host reads for its answer tracking.
class InteractionTracker {
 public:
  static void TrackAnswerSelected(std::span<const int> values, bool isCorrect);
  static void TrackConfirmClicked();
};
