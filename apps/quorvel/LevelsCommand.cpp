// `quorvel levels` and `quorvel playthrough --level NAME`: the development level list, headless.
// `levels` prints the list's rows as the list shows them; the playthrough picks the named level
// through the list's own row, which stores the pick and reloads the main scene, and lets the
// scripted child play the level the round engine takes to its end.
#include "apps/quorvel/Commands.h"

#include <cstdio>
#include <string>

#include "core/engine/RoundEvents.h"
#include "core/engine/RoundResult.h"
#include "host/autoplay/DevelopmentLevelList.h"
#include "host/autoplay/HostSession.h"
#include "host/autoplay/ScriptedChild.h"
#include "platform/base/Development.h"
#include "platform/base/Event.h"
#include "platform/base/Log.h"
#include "presentation/ui/debug/DebugLevelSelectUI.h"

namespace quorvel_app {
namespace {

using Quorvel::Autoplay::DevelopmentLevelList;
using Quorvel::Autoplay::HostSession;


HostSession::Options SessionOptions(std::vector<int> wrongAnswers, bool printMessages) {
  HostSession::Options options;
  options.wrongAnswers = std::move(wrongAnswers);
  if (printMessages)
    options.onMessage = [](const std::string& message) {
      std::fwrite(message.data(), 1, message.size(), stdout);
      std::fputc('\n', stdout);
      std::fflush(stdout);
    };
  return options;
}

// The list of a development run, opened; null after printing the reason.
Quorvel::Engine::UI::DebugLevelSelectUI* OpenList(HostSession& session, const char* command) {
  std::string error;
  if (!session.Ok()) error = session.Error();
  Quorvel::Engine::UI::DebugLevelSelectUI* list = nullptr;
  if (error.empty() && DevelopmentLevelList::OpenMainScene(session, error))
    list = DevelopmentLevelList::OpenList(session, error);
  if (!list) std::fprintf(stderr, "quorvel %s: %s\n", command, error.c_str());
  return list;
}

}  // namespace

int RunLevels(int argc, char** /*argv*/) {
  if (argc > 2) {
    std::fprintf(stderr, "usage: quorvel levels\n");
    return 2;
  }
  platform::Log::SetConsoleOutput(false);
  platform::Development::SetEnabled(true);
  HostSession session(SessionOptions({}, /*printMessages=*/false));
  auto* list = OpenList(session, "levels");
  if (!list) return 1;
  for (const std::string& row : DevelopmentLevelList::RowTexts(*list)) std::printf("%s\n", row.c_str());
  return 0;
}

int RunLevelPlaythrough(const std::string& level, std::vector<int> wrongAnswers, double maxLevelSeconds) {
  platform::Log::SetConsoleOutput(false);
  platform::Development::SetEnabled(true);
  HostSession session(SessionOptions(std::move(wrongAnswers), /*printMessages=*/true));
  auto* list = OpenList(session, "playthrough");
  if (!list) return 1;

  using Quorvel::Engine::RoundEvents;
  int total = 0;
  platform::SubscriptionSet subs;
  subs += RoundEvents::OnRoundInit.Subscribe([&](const auto& e) {
    total = e.TotalRounds();
    std::fprintf(stderr, "Level %s: %d rounds\n", level.c_str(), total);
  });
  subs += RoundEvents::OnRoundComplete.Subscribe([&](const auto& e) {
    std::fprintf(stderr, "Round %d of %d: %s\n", e.RoundIndex() + 1, total,
                 Quorvel::Engine::ToText(e.Result()).c_str());
  });

  std::string error;
  if (!DevelopmentLevelList::Pick(*list, level, error)) {
    std::fprintf(stderr, "quorvel playthrough: %s\n", error.c_str());
    return 1;
  }
  return FinishPlaythrough(session, maxLevelSeconds);
}

}  // namespace quorvel_app
