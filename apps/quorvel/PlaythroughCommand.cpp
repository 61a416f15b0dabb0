// `quorvel playthrough START.json [--wrong N] [--max-seconds S]` (or `--level NAME`, see
// LevelsCommand.cpp): starts the activity from a start document the way
// a host app does, against the default content, and lets the scripted child play it headless and
// fast. Every host message goes to stdout as one JSON line; the level's progress, round by
// round, goes to stderr for a person to read.
#include "apps/quorvel/Commands.h"
#include "apps/quorvel/StartDocument.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/engine/RoundEvents.h"
#include "core/engine/RoundResult.h"
#include "host/autoplay/HostSession.h"
#include "host/autoplay/ScriptedChild.h"
#include "platform/base/Event.h"
#include "platform/base/Log.h"

namespace quorvel_app {
namespace {

// Numbers no sample counting round asks for, pressed before the right answer.
const std::vector<int> kWrongNumbers = {0, 9, 8};
// A level that has not ended after this much game time is stuck.
constexpr double kDefaultMaxLevelSeconds = 900.0;

}  // namespace

int RunPlaythrough(int argc, char** argv) {
  std::string path;
  std::string level;
  int wrong = 0;
  double maxLevelSeconds = kDefaultMaxLevelSeconds;
  for (int i = 2; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--wrong" && i + 1 < argc) {
      wrong = std::atoi(argv[++i]);
    } else if (arg == "--max-seconds" && i + 1 < argc) {
      maxLevelSeconds = std::atof(argv[++i]);
      if (!(maxLevelSeconds > 0)) {
        std::fprintf(stderr, "quorvel playthrough: --max-seconds wants a positive number of seconds\n");
        return 2;
      }
    } else if (arg == "--level" && i + 1 < argc) {
      level = argv[++i];
    } else if (path.empty()) {
      path = arg;
    } else {
      std::fprintf(stderr, "quorvel playthrough: unexpected argument '%s'\n", arg.c_str());
      return 2;
    }
  }
  const std::vector<int> wrongAnswers(kWrongNumbers.begin(), kWrongNumbers.begin() + std::clamp(wrong, 0, 3));
  if (!level.empty() && path.empty()) return RunLevelPlaythrough(level, wrongAnswers, maxLevelSeconds);
  if (path.empty() || !level.empty()) {
    std::fprintf(stderr, "usage: quorvel playthrough START.json|--level NAME [--wrong N] [--max-seconds S]\n");
    return 2;
  }
  std::string text;
  std::string reason;
  if (!ReadStartDocument(path, text, reason)) {
    std::fprintf(stderr, "quorvel playthrough: %s\n", reason.c_str());
    return 1;
  }

  platform::Log::SetConsoleOutput(false);
  Quorvel::Autoplay::HostSession::Options options;
  options.wrongAnswers = wrongAnswers;
  options.onMessage = [](const std::string& message) {
    std::fwrite(message.data(), 1, message.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  };
  Quorvel::Autoplay::HostSession session(std::move(options));
  if (!session.Ok()) {
    std::fprintf(stderr, "quorvel playthrough: %s\n", session.Error().c_str());
    return 1;
  }

  using Quorvel::Engine::RoundEvents;
  int total = 0;
  platform::SubscriptionSet subs;
  subs += RoundEvents::OnRoundInit.Subscribe([&](const auto& e) {
    total = e.TotalRounds();
    std::fprintf(stderr, "Level: %d rounds\n", total);
  });
  subs += RoundEvents::OnRoundComplete.Subscribe([&](const auto& e) {
    std::fprintf(stderr, "Round %d of %d: %s\n", e.RoundIndex() + 1, total,
                 Quorvel::Engine::ToText(e.Result()).c_str());
  });

  session.Ready();
  session.Start(text);
  return FinishPlaythrough(session, maxLevelSeconds);
}

int FinishPlaythrough(Quorvel::Autoplay::HostSession& session, double maxLevelSeconds) {
  constexpr double kMaxCleanupSeconds = 30.0;
  if (!session.StepUntilAction("flutter-bridge-activity-completed", maxLevelSeconds)) {
    std::string waiting = session.Child() ? session.Child()->Waiting() : std::string("no child");
    std::fprintf(stderr, "quorvel playthrough: the level did not finish within %.0f s of game time; the child was %s\n",
                 maxLevelSeconds, waiting.c_str());
    return 1;
  }
  std::fprintf(stderr, "Level complete\n");
  session.Cleanup();
  if (!session.StepUntilAction("flutter-bridge-activity-cleaned-up", kMaxCleanupSeconds)) {
    std::fprintf(stderr, "quorvel playthrough: the cleanup was not answered\n");
    return 1;
  }
  return 0;
}

}  // namespace quorvel_app
