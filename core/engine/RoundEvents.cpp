/*
 * Raises the round flow's events through one shared helper. Each trigger passes RaiseAndLog its
 * event, a lambda that builds the argument record and a finished log line; the helper does the
 * raising, logging and catching. For a level played through, GameEngine raises the init event
 * once, a start and a completion for each round it plays, and the all-complete event last.
 */
#include "core/engine/RoundEvents.h"

#include <exception>
#include <string>

#include <fmt/format.h>

#include "platform/base/Failure.h"
#include "platform/base/Log.h"

namespace Quorvel::Engine {

namespace {

// Calls the listeners (when there are any) with a fresh record, then logs the line. A listener
// that throws ends the raise there: its failure is logged instead of the line and goes no
// further, so the raiser carries on.
template <class Args, class Make>
void RaiseAndLog(platform::Event<const Args&>& event, std::string_view eventName, Make makeArgs,
                 const std::string& line) {
  try {
    // Without listeners no record is built, but the line is still logged.
    if (event.ListenerCount() > 0) {
      // The record lives only for this raise and listeners get a reference to it, so one that
      // needs the data later must copy it or keep the round pointer.
      const Args args = makeArgs();
      event.Raise(args);
    }
    platform::Log::Info(line);
  } catch (const std::exception& e) {
    platform::Log::Error(fmt::format("RoundEvents: Error in {} event: {}", eventName, e.what()));
  } catch (...) {
    platform::Log::Error(fmt::format("RoundEvents: Error in {} event: {}", eventName, platform::kUnknownFailureText));
  }
}

}  // namespace

void RoundEvents::TriggerRoundInit(int totalRounds) {
  RaiseAndLog(
      OnRoundInit, "OnRoundInit", [&] { return RoundInitEventArgs(totalRounds); },
      fmt::format("RoundEvents: Round system initialized with {} rounds", totalRounds));
}

void RoundEvents::TriggerRoundStart(int roundIndex, std::shared_ptr<Config::RoundData> roundData) {
  // The lambda may capture the parameters by reference because RaiseAndLog calls it before
  // returning. The logged index is 0-based, so the first round appears as round 0.
  RaiseAndLog(
      OnRoundStart, "OnRoundStart", [&] { return RoundStartEventArgs(roundIndex, roundData); },
      fmt::format("RoundEvents: Round {} started", roundIndex));
}

void RoundEvents::TriggerRoundComplete(int roundIndex, RoundResult result,
                                       std::shared_ptr<Config::RoundData> roundData) {
  RaiseAndLog(
      OnRoundComplete, "OnRoundComplete", [&] { return RoundCompleteEventArgs(roundIndex, result, roundData); },
      fmt::format("RoundEvents: Round {} completed with result: {}", roundIndex, ToText(result)));
}

void RoundEvents::TriggerAllRoundsComplete(int totalRounds) {
  RaiseAndLog(
      OnAllRoundsComplete, "OnAllRoundsComplete", [&] { return AllRoundsCompleteEventArgs(totalRounds); },
      fmt::format("RoundEvents: All {} rounds completed", totalRounds));
}

void RoundEvents::TriggerCorrectAnswer(std::shared_ptr<Config::RoundData> roundData) {
  RaiseAndLog(
      OnCorrectAnswer, "OnCorrectAnswer", [&] { return CorrectAnswerEventArgs(roundData); },
      "RoundEvents: Correct answer given");
}

void RoundEvents::TriggerIncorrectAnswer(std::shared_ptr<Config::RoundData> roundData) {
  RaiseAndLog(
      OnIncorrectAnswer, "OnIncorrectAnswer", [&] { return IncorrectAnswerEventArgs(roundData); },
      "RoundEvents: Incorrect answer given");
}

// The number input and drop events carry an empty record: which event was raised is the whole
// message.
void RoundEvents::TriggerNumberInputShown() {
  RaiseAndLog(
      OnNumberInputShown, "OnNumberInputShown", [] { return CharacterEventArgs(); }, "RoundEvents: Number input shown");
}

void RoundEvents::TriggerNumberInputHidden() {
  RaiseAndLog(
      OnNumberInputHidden, "OnNumberInputHidden", [] { return CharacterEventArgs(); },
      "RoundEvents: Number input hidden");
}

void RoundEvents::TriggerCorrectDrop() {
  RaiseAndLog(
      OnCorrectDrop, "OnCorrectDrop", [] { return CharacterEventArgs(); },
      "RoundEvents: Correct drop (character event)");
}

void RoundEvents::TriggerIncorrectDrop() {
  RaiseAndLog(
      OnIncorrectDrop, "OnIncorrectDrop", [] { return CharacterEventArgs(); },
      "RoundEvents: Incorrect drop (character event)");
}

}  // namespace Quorvel::Engine
