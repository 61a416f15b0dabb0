// `quorvel playthrough START.json [--wrong N]`: plays a start document headless and fast with
// the scripted child, round by round, as a level author's check that the level reaches its end.
#include "apps/quorvel/Commands.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/engine/RoundEvents.h"
#include "core/engine/RoundResult.h"
#include "platform/base/Log.h"
#include "platform/base/Event.h"
#include "tests/support/HeadlessWorld.h"
#include "tests/support/ScriptedChild.h"

namespace quorvel_app {
namespace {

// Numbers no sample counting round asks for, pressed before the right answer.
const std::vector<int> kWrongNumbers = {0, 9, 8};
// A level that has not ended after this much game time is stuck.
constexpr double kMaxLevelSeconds = 900.0;

}  // namespace

int RunPlaythrough(int argc, char** argv) {
  std::string path;
  int wrong = 0;
  for (int i = 2; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--wrong" && i + 1 < argc) {
      wrong = std::atoi(argv[++i]);
    } else if (path.empty()) {
      path = arg;
    } else {
      std::fprintf(stderr, "quorvel playthrough: unexpected argument '%s'\n", arg.c_str());
      return 2;
    }
  }
  if (path.empty()) {
    std::fprintf(stderr, "usage: quorvel playthrough START.json [--wrong N]\n");
    return 2;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "quorvel playthrough: cannot read %s\n", path.c_str());
    return 2;
  }
  std::stringstream text;
  text << in.rdbuf();

  platform::Log::SetConsoleOutput(false);
  testsupport::HeadlessWorld game;
  std::string error;
  if (!game.Boot(error) || !game.StartLevel(text.str(), error)) {
    std::fprintf(stderr, "quorvel playthrough: %s\n", error.c_str());
    return 1;
  }

  using Quorvel::Engine::RoundEvents;
  int total = 0;
  platform::SubscriptionSet subs;
  subs += RoundEvents::OnRoundInit.Subscribe([&](const auto& e) {
    total = e.TotalRounds();
    std::printf("Level: %d rounds\n", total);
  });
  subs += RoundEvents::OnRoundComplete.Subscribe([&](const auto& e) {
    std::printf("Round %d of %d: %s\n", e.RoundIndex() + 1, total, Quorvel::Engine::ToText(e.Result()).c_str());
  });
  std::fflush(stdout);

  testsupport::ScriptedChild child(game);
  std::vector<int> wrongNumbers(kWrongNumbers.begin(), kWrongNumbers.begin() + std::clamp(wrong, 0, 3));
  child.SetWrongAnswers(wrongNumbers);
  std::string failure;
  if (!child.PlayLevel(kMaxLevelSeconds, failure)) {
    std::fprintf(stderr, "quorvel playthrough: the level did not finish: %s\n", failure.c_str());
    return 1;
  }
  std::printf("Level complete\n");
  return 0;
}

}  // namespace quorvel_app
