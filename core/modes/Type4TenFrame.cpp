/*
 * Polls the number of objects in the drop zones until it equals the target, then settles
 * roundResult. TT, PS and a missing level get Correct outright; the others are asked the equation
 * if it holds a '?'. That path goes from HandleEquationInputPhase through the parsers to
 * HandleSingleAnswerEquation, which shows the panels and takes the attempts. Initialize must run
 * first, as context and round supply the target, difficulty and equation; the code copes with
 * either being null.
 */
#include "core/modes/Type4TenFrame.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "core/modes/PanelNumberAnswer.h"
#include "platform/base/Log.h"
#include "platform/base/TextForms.h"
#include "playspace/DropZone.h"
#include "presentation/tutorial/TutorialController.h"

using platform::Log;
using Quorvel::Config::PlayerDifficultyLevel;

namespace Quorvel::Engine::Modes {

namespace {

constexpr int kMaxAttempts = 3;
constexpr int kFrameCells = 10;

// Returns a view into the caller's text, so that text must outlive it; blanks alone give an empty
// view. For " 10 " first is 1 and the last kept index 2, so 2 - 1 + 1 = 2 characters remain.
std::string_view Trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

// Empty parts are kept, so n separators give n + 1 parts and the caller can check the shape by
// size: "3+?=10" cut at '=' gives two, "1=2=3" three. The parts are views into s.
std::vector<std::string_view> Split(std::string_view s, char separator) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const auto at = s.find(separator, start);
    parts.push_back(s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return parts;
    start = at + 1;
  }
}

// A whole number with an optional sign, read without throwing.
enum class NumberRead { Ok, NotANumber, OutOfRange };

NumberRead ReadWholeNumber(std::string_view text, int& value) {
  // from_chars takes a leading minus but not a plus, so the plus is dropped by hand.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return NumberRead::NotANumber;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error == std::errc::result_out_of_range) return NumberRead::OutOfRange;
  // Stopping early means stray characters: "3x" reads 3, stops at x and is refused, although value
  // has been written. Use value only after Ok.
  if (error != std::errc() || end != text.data() + text.size()) return NumberRead::NotANumber;
  return NumberRead::Ok;
}

// R minus the known term; false when the difference leaves int.
bool Difference(int r, int term, int& answer) {
  // Subtracted in long long, because int overflow is undefined: the smallest int minus 1 is formed
  // correctly here and then refused by the range test.
  const long long d = static_cast<long long>(r) - term;
  if (d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max()) return false;
  answer = static_cast<int>(d);
  return true;
}

}  // namespace

Type4TenFrame::Type4TenFrame(DropZoneListRef zones) : BaseGameMode(std::move(zones)) {}

void Type4TenFrame::Initialize(std::shared_ptr<const LevelContext> levelContext,
                               std::shared_ptr<const Config::RoundData> roundData) {
  context = std::move(levelContext);
  round = std::move(roundData);
  FindPlayerInputController();
  if (auto* input = Input()) input->ConfigureForRound(context ? context->LevelData() : nullptr, round);
}

int Type4TenFrame::TenFrameTarget() const { return round ? round->tenFrameTarget : 0; }

const std::string& Type4TenFrame::EquationString() const {
  // The getter returns a reference, so the case without a round needs a string that outlives the
  // call.
  static const std::string none;
  return round ? round->equationString : none;
}

int Type4TenFrame::TargetCount() const {
  // Added in long long so two large counts can't overflow before the clamp. 7 plus 3 prefilled
  // gives 10; 8 plus 5 gives 13, cut to 10; no round gives 0, raised to 1, so an empty frame never
  // counts as done.
  const long long sum = round ? static_cast<long long>(round->tenFrameTarget) + round->initialCountForObjectsInDropZone
                              : 0;
  return static_cast<int>(std::clamp<long long>(sum, 1, kFrameCells));
}

platform::Routine Type4TenFrame::RunRound() {
  DropZone::SetEnableSumVO(true);
  const int target = TargetCount();
  // Waits for equality: one object too many holds the round until it is taken out. Objects are
  // counted here, not their values.
  Log::Info("Type4TenFrame: Waiting for drop zones to contain {} objects (currently have {})", target,
            SumAllDropZones());
  while (SumAllDropZones() != target) co_await platform::WaitForNextFrame();
  if (auto* tutorial = Tutorial::TutorialController::Instance()) tutorial->StopInactivityNudgeMonitoring();

  auto level = context ? context->LevelData() : nullptr;
  auto difficulty = level ? level->playerDifficultyLevel : PlayerDifficultyLevel::TT;
  if (difficulty == PlayerDifficultyLevel::TT || difficulty == PlayerDifficultyLevel::PS) {
    Log::Warning("Type4TenFrame: setting correct result cuz of difficulty level");
    roundResult = RoundResult::Correct;
  } else if (EquationString().find('?') != std::string::npos) {
    co_await HandleEquationInputPhase();
  } else {
    Log::Warning("Type4TenFrame: No question marks in equation, completing round automatically");
    roundResult = RoundResult::Correct;
  }

  Log::Info("Type4TenFrame: Round completed");
  if (auto* input = Input()) {
    input->HideAllWithDelay();
    co_await input->WaitForPanelToHide();
  }
}

platform::Routine Type4TenFrame::HandleEquationInputPhase() {
  if (auto* input = Input())
    input->ConfigureForRound(context ? context->LevelData() : nullptr, round);
  else
    Log::Warning("Type4TenFrame: WARNING - No player input controller found!");
  auto answers = ParseEquationString(EquationString());
  if (!answers || answers->empty()) {
    Log::Error("Type4TenFrame: Failed to parse equation string '" + EquationString() + "'");
    roundResult = RoundResult::Incorrect;
    co_return;
  }
  co_await HandleSingleAnswerEquation(answers->front(), kMaxAttempts);
}

std::optional<std::vector<int>> Type4TenFrame::ParseEquationString(const std::string& s) const {
  if (s.empty()) return std::nullopt;
  const auto blanks = std::count(s.begin(), s.end(), '?');
  if (blanks == 1) return ParseSingleQuestionMarkEquation(s);
  if (blanks == 0) {
    Log::Warning("Type4TenFrame: No question marks found in equation '" + s + "'");
    return std::nullopt;
  }
  Log::Warning("Type4TenFrame: Multiple question marks not fully implemented, using ten frame target");
  return std::vector<int>{TenFrameTarget()};
}

// Solves for the blank by subtracting the known term: "3 + ? = 10" gives r = 10, terms "3" and
// "?", known "3" and the answer 10 - 3 = 7. Negative answers pass too: "12 + ? = 10" gives -2.
std::optional<std::vector<int>> Type4TenFrame::ParseSingleQuestionMarkEquation(const std::string& s) const {
  const auto sides = Split(s, '=');
  if (sides.size() != 2) return std::nullopt;
  auto rangeError = [&](const char* what) {
    Log::Error("Type4TenFrame: Error parsing equation '" + s + "': " + what);
    return std::vector<int>{TenFrameTarget()};
  };
  int r = 0;
  switch (ReadWholeNumber(Trim(sides[1]), r)) {
    // A blank on the right, as in "3 + 7 = ?", lands here: the result must be a plain number.
    case NumberRead::NotANumber: return std::nullopt;
    case NumberRead::OutOfRange: return rangeError("the result is out of range");
    case NumberRead::Ok: break;
  }
  const std::string_view left = Trim(sides[0]);
  if (left.find('+') != std::string_view::npos) {
    const auto terms = Split(left, '+');
    if (terms.size() == 2) {
      const std::string_view a = Trim(terms[0]), b = Trim(terms[1]);
      const std::string_view known = a == "?" ? b : (b == "?" ? a : std::string_view{});
      int term = 0, answer = 0;
      if (!known.empty() && known != "?") {
        switch (ReadWholeNumber(known, term)) {
          case NumberRead::OutOfRange: return rangeError("a term is out of range");
          case NumberRead::Ok:
            if (!Difference(r, term, answer)) return rangeError("the answer is out of range");
            return std::vector<int>{answer};
          // Leaves the inner switch only, so a term that isn't a number reaches the fallback at
          // the end, as do "10 - ? = 3" and sums of three terms.
          case NumberRead::NotANumber: break;
        }
      }
    }
  }
  Log::Warning("Type4TenFrame: Equation '" + s + "' is not a supported addition format, using ten frame target");
  return std::vector<int>{TenFrameTarget()};
}

platform::Routine Type4TenFrame::HandleSingleAnswerEquation(int correctAnswer, int maxAttempts) {
  Log::Info("Type4TenFrame: Starting single answer equation with correct answer {}", correctAnswer);
  const std::string equation = EquationString();
  if (auto* input = Input()) {
    input->ShowEquationUI(equation, kMaxAttempts, false, true);
    input->ShowSingleNumberUI(correctAnswer, kMaxAttempts, false, true);
  }
  bool answeredRight = false;
  for (int attempts = 1; attempts <= maxAttempts && !answeredRight; ++attempts) {
    auto* input = Input();
    if (!input) break;  // the controller went away: the round ends with the result it holds
    bool pause = false;
    // Runs when an answer comes in, perhaps many frames later, so it asks for the controller
    // again. It writes answeredRight and pause by reference; both must outlive answer, which is
    // declared after them and so destroyed first.
    auto judge = [this, correctAnswer, attempts, maxAttempts, &answeredRight, &pause](int given) {
      UI::PlayerInputController* in = Input();
      if (given == correctAnswer) {
        Log::Info("Type4TenFrame: Correct answer {} submitted on attempt {}", correctAnswer, attempts);
        roundResult = RoundResult::Correct;
        answeredRight = true;
        if (in) in->TriggerCorrectAnswer(correctAnswer);
        return;
      }
      Log::Info("Type4TenFrame: Incorrect answer {} on attempt {}. Correct answer is {}", given, attempts,
                correctAnswer);
      if (in) in->TriggerIncorrectAnswer(correctAnswer, given);
      pause = attempts < maxAttempts;
    };
    PanelNumberAnswer answer(*input, equation, "Type4TenFrame", Life(), judge);
    while (!answer.Submitted() && Input()) co_await platform::WaitForNextFrame();
    answer.Release();
    if (!answer.Submitted()) break;
    // The judge is a plain callback and can't wait, so it only sets pause: on attempts 1 and 2,
    // not on the last.
    if (pause) co_await platform::WaitForSeconds(1.0);
  }
  // Also reached when the controller was missing or went away; that too ends Incorrect.
  if (!answeredRight) {
    Log::Info("Type4TenFrame: Failed to get correct answer after {} attempts", maxAttempts);
    roundResult = RoundResult::Incorrect;
  }
}

void Type4TenFrame::Cleanup() {
  for (DropZone* zone : dropZones.Live()) zone->ClearDroppedItems();
}

}  // namespace Quorvel::Engine::Modes
