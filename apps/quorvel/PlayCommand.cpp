// `quorvel play [START.json] [--autoplay] [--screenshot FILE --at SECONDS] [--frames DIR]`:
// plays a level in a window, started through the host bridge as a host app starts it. Every host
// message goes to stdout as one JSON line, as `playthrough` writes them. `quorvel play --levels`
// opens the development level list instead, and `quorvel play --sample` the launch scaffold with
// the sample cube activity.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "apps/quorvel/Commands.h"
#include "apps/quorvel/StartDocument.h"
#include "apps/quorvel/WindowPlayer.h"
#include "core/engine/RoundEvents.h"
#include "core/engine/RoundResult.h"
#include "platform/base/Event.h"
#include "platform/base/Log.h"

namespace quorvel_app {

namespace {

constexpr const char* kUsage =
    "usage: quorvel play [START.json] [--autoplay] [--screenshot FILE --at SECONDS] [--frames DIR] [--size WxH]\n"
    "       quorvel play --levels | --sample\n";
constexpr int kMaxSide = 8192;

struct PlayArguments {
  WindowPlayer::Opening opening = WindowPlayer::Opening::Level;
  std::string path;
  bool autoplay = false;
  std::string screenshot;
  double at = -1;
  std::string frames;
  int width = 1280, height = 720;
};

bool ParsePlayArguments(int argc, char** argv, PlayArguments& out) {
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--autoplay") {
      out.autoplay = true;
    } else if (arg == "--levels" || arg == "--sample") {
      if (out.opening != WindowPlayer::Opening::Level) return false;
      out.opening = arg == "--levels" ? WindowPlayer::Opening::LevelList : WindowPlayer::Opening::Sample;
    } else if (arg == "--screenshot" && i + 1 < argc) {
      out.screenshot = argv[++i];
    } else if (arg == "--at" && i + 1 < argc) {
      char* end = nullptr;
      out.at = std::strtod(argv[++i], &end);
      if (!end || *end != '\0' || !(out.at >= 0) || out.at > 3600) return false;
    } else if (arg == "--size" && i + 1 < argc) {
      char tail = '\0';
      if (std::sscanf(argv[++i], "%dx%d%c", &out.width, &out.height, &tail) != 2) return false;
      if (out.width < 1 || out.height < 1 || out.width > kMaxSide || out.height > kMaxSide) return false;
    } else if (arg == "--frames" && i + 1 < argc) {
      out.frames = argv[++i];
    } else if (out.path.empty() && !arg.empty() && arg[0] != '-') {
      out.path = arg;
    } else {
      return false;
    }
  }
  // A screenshot needs its time, and a time means a screenshot. The development aids open on no
  // level, so they take none of the level's options.
  if (out.opening != WindowPlayer::Opening::Level &&
      (!out.path.empty() || out.autoplay || !out.screenshot.empty() || !out.frames.empty()))
    return false;
  return out.screenshot.empty() == (out.at < 0);
}

}  // namespace

int RunPlay(int argc, char** argv) {
  PlayArguments args;
  if (!ParsePlayArguments(argc, argv, args)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  WindowPlayer::Options options;
  options.opening = args.opening;
  std::string reason;
  if (args.path.empty()) {
    options.startDocument = std::string(SampleLevelText());
  } else if (!ReadStartDocument(args.path, options.startDocument, reason)) {
    std::fprintf(stderr, "quorvel play: %s\n", reason.c_str());
    return 1;
  }
  options.autoplay = args.autoplay;
  options.width = args.width;
  options.height = args.height;
  options.framesDir = args.frames;
  options.visible = args.screenshot.empty();
  options.sound = args.screenshot.empty();
  options.onMessage = [](const std::string& message) {
    std::fwrite(message.data(), 1, message.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  };
  platform::Log::SetConsoleOutput(false);
  auto player = WindowPlayer::Open(std::move(options), reason);
  if (!player) {
    std::fprintf(stderr, "quorvel play: %s\n", reason.c_str());
    return 1;
  }
  // The level's progress for the person watching, as `playthrough` prints it.
  using Quorvel::Engine::RoundEvents;
  int total = 0;
  platform::SubscriptionSet subs;
  subs += RoundEvents::OnRoundInit.Subscribe([&](const auto& e) { total = e.TotalRounds(); });
  subs += RoundEvents::OnRoundComplete.Subscribe([&](const auto& e) {
    std::fprintf(stderr, "Round %d of %d: %s\n", e.RoundIndex() + 1, total, Quorvel::Engine::ToText(e.Result()).c_str());
  });
  if (args.screenshot.empty()) return player->Run();
  if (!player->Screenshot(args.screenshot, args.at, reason)) {
    std::fprintf(stderr, "quorvel play: %s\n", reason.c_str());
    player->Finish();
    return 1;
  }
  std::fprintf(stderr, "Screenshot %.2f s into the level: %s\n", player->GameSeconds() - player->LevelStartSeconds(),
               args.screenshot.c_str());
  return player->Finish();
}

}  // namespace quorvel_app
