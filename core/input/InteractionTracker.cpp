/*
 * Turns answer events into single log lines; submitted values keep their order, so 3 and 4 appear
 * as values=[3, 4] ahead of the correctness flag.
 */
#include "core/input/InteractionTracker.h"

#include <string>

#include "platform/base/Log.h"
#include "platform/base/TextForms.h"

void InteractionTracker::TrackAnswerSelected(std::span<const int> values, bool isCorrect) {
  std::string joined;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) joined += ", ";
    joined += std::to_string(values[i]);
  }
  platform::Log::Info("[Track] AnswerSelected values=[" + joined + "] correct=" + platform::ToText(isCorrect));
}

void InteractionTracker::TrackConfirmClicked() { platform::Log::Info("[Track] ConfirmClicked"); }
