// `quorvel sample [--seconds S] [--start START.json]`: the development launch scaffold and the
// sample cube activity, headless. The scaffold's "Launch Activity" starts the game (with the
// start document, or none so the main scene waits for a level); the cube's scene opens before
// the host is ready, so its greeting waits in the bridge's queue until the host says it is
// ready; S game seconds run, and "Close Activity" exits the game. Every host message the bridge sends
// goes to stdout as one JSON line.
#include "apps/quorvel/Commands.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "host/activity/NativeLauncherScaffold.h"
#include "host/autoplay/DevelopmentSample.h"
#include "host/autoplay/HostSession.h"
#include "platform/base/Development.h"
#include "platform/base/Log.h"

namespace quorvel_app {
namespace {

using Quorvel::Autoplay::DevelopmentSample;
using Quorvel::Autoplay::HostSession;

constexpr double kDefaultSeconds = 5.0;
constexpr double kMaxCloseSeconds = 30.0;
// A start document is small; the game's own reader bounds it again.
constexpr std::streamsize kMaxStartBytes = std::streamsize{1} << 24;

int Usage() {
  std::fprintf(stderr, "usage: quorvel sample [--seconds S] [--start START.json]\n");
  return 2;
}

bool ReadFile(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return static_cast<std::streamsize>(text.size()) <= kMaxStartBytes;
}

}  // namespace

int RunSample(int argc, char** argv) {
  double seconds = kDefaultSeconds;
  std::string startPath;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--seconds" && i + 1 < argc) {
      seconds = std::atof(argv[++i]);
      if (!(seconds > 0)) return Usage();
    } else if (arg == "--start" && i + 1 < argc) {
      startPath = argv[++i];
    } else {
      return Usage();
    }
  }
  std::string startJson;
  if (!startPath.empty() && !ReadFile(startPath, startJson)) {
    std::fprintf(stderr, "quorvel sample: cannot read %s\n", startPath.c_str());
    return 1;
  }

  platform::Log::SetConsoleOutput(false);
  platform::Development::SetEnabled(true);
  HostSession::Options options;
  options.autoplay = !startJson.empty();
  options.onMessage = [](const std::string& message) {
    std::fwrite(message.data(), 1, message.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  };
  HostSession session(std::move(options));
  if (!session.Ok()) {
    std::fprintf(stderr, "quorvel sample: %s\n", session.Error().c_str());
    return 1;
  }
  NativeLauncherScaffold* scaffold = DevelopmentSample::AttachScaffold(session, startJson, "");
  if (!scaffold) {
    std::fprintf(stderr, "quorvel sample: no launcher on the bridge object\n");
    return 1;
  }
  DevelopmentSample::RunCommand(*scaffold, "Launch Activity");
  std::string error;
  if (!DevelopmentSample::OpenScene(session, error)) {
    std::fprintf(stderr, "quorvel sample: %s\n", error.c_str());
    return 1;
  }
  session.Ready();
  session.Settle(seconds, 0.5);
  const std::size_t before = session.Messages().size();
  DevelopmentSample::RunCommand(*scaffold, "Close Activity");
  if (!session.StepUntil([&] { return session.Messages().size() > before; }, kMaxCloseSeconds)) {
    std::fprintf(stderr, "quorvel sample: the close sent nothing\n");
    return 1;
  }
  session.Settle(1.0, 0.2);
  return 0;
}

}  // namespace quorvel_app
