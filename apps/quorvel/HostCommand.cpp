#include "apps/quorvel/HostCommand.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include <nlohmann/json.hpp>

#include "apps/quorvel/HostLineReader.h"
#include "host/HostRuntime.h"
#include "host/activity/ActivityLauncher.h"
#include "host/autoplay/ScriptedChild.h"
#include "host/bridge/FlutterBridge.h"
#include "platform/base/Log.h"
#include "platform/routines/MainThreadQueue.h"
#include "platform/routines/Task.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"

namespace {

using json = nlohmann::json;
using Clock = std::chrono::steady_clock;
using Mirelo::FlutterUtilities::FlutterBridge;
using quorvel_app::HostLineReader;

constexpr double kFrame = 1.0 / 60.0;
// After stdin closes, how long the game may take to answer a cleanup it was sent (game time).
constexpr double kDrainSeconds = 30.0;
// How long the cleanup this process sends itself, for a signal or a closed output, may take.
constexpr auto kStopCleanupBound = std::chrono::seconds(10);
constexpr std::string_view kCleanedUp = R"({"action":"flutter-bridge-activity-cleaned-up")";
constexpr const char* kCleanupMessage = R"({"action":"flutter-activity-cleanup"})";

// The termination signal that arrived, or 0. The handler only sets it; the frame loop acts.
volatile std::sig_atomic_t g_stopSignal = 0;

void OnStopSignal(int signal) { g_stopSignal = signal; }

void InstallSignalHandlers() {
  // A closed output then shows as a failed write, which the frame loop treats as the host gone.
  std::signal(SIGPIPE, SIG_IGN);
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  // A second signal while the cleanup runs ends the process at once.
  action.sa_flags = SA_RESETHAND;
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
}

const char* SignalName(int signal) {
  switch (signal) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    default: return "a signal";
  }
}

std::string JsonString(const std::string& text) {
  return json(text).dump(-1, ' ', false, json::error_handler_t::replace);
}

// Writes each outgoing call as one JSON line on stdout. Main thread only.
class StdioPlugin final : public platform::HostPlugin {
 public:
  bool OnLumoMessage(const std::string& message, std::string&) override {
    Write("{\"call\":\"onLumoMessage\",\"message\":" + JsonString(message) + "}");
    if (message.rfind(kCleanedUp, 0) == 0) cleanedUp = true;
    return true;
  }
  bool OnLumoSceneLoaded(const std::string& name, int buildIndex, bool isLoaded, bool isValid,
                         std::string&) override {
    Write("{\"call\":\"onLumoSceneLoaded\",\"name\":" + JsonString(name) + ",\"buildIndex\":" +
          std::to_string(buildIndex) + ",\"isLoaded\":" + (isLoaded ? "true" : "false") +
          ",\"isValid\":" + (isValid ? "true" : "false") + "}");
    return true;
  }
  // A write failed: nobody reads the output any more.
  bool OutputClosed() const { return outputClosed_; }
  bool cleanedUp = false;

 private:
  void Write(const std::string& line) {
    if (outputClosed_) return;
    const bool written = std::fwrite(line.data(), 1, line.size(), stdout) == line.size() &&
                         std::fputc('\n', stdout) != EOF && std::fflush(stdout) == 0;
    if (!written) outputClosed_ = true;
  }
  bool outputClosed_ = false;
};

// Reads stdin on its own thread and hands each line to the bridge, in order with everything
// else posted to the main thread.
class InputThread {
 public:
  void Start() {
    thread_ = std::thread([this] { Run(); });
  }
  // No line is posted after this returns.
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  ~InputThread() { Stop(); }
  // Main thread: every line before the end of input has been handed on.
  bool Closed() const { return closed_; }

 private:
  void Run() {
    HostLineReader reader;
    const bool ended = quorvel_app::ReadHostLines(STDIN_FILENO, reader, stop_, [](HostLineReader::Delivery line) {
      if (line.droppedBytes > 0)
        std::fprintf(stderr, "quorvel host: dropped an input line of %zu bytes, over the limit of %zu\n",
                     line.droppedBytes, HostLineReader::kMaxLineBytes);
      Quorvel::HostRuntime::Deliver(std::move(line.message));
    });
    if (ended) platform::MainThreadQueue::Post([this] { closed_ = true; });
  }

  std::atomic<bool> stop_{false};
  bool closed_ = false;  // main thread
  std::thread thread_;
};

// A frame's length: the real time since the last frame, or with `fast` one fixed frame, as
// often as frames can run.
class FrameClock {
 public:
  explicit FrameClock(bool fast) : fast_(fast) {}
  double Next() {
    if (fast_) {
      // Network answers come on real time; give them a moment without stalling the clock.
      std::this_thread::yield();
      return kFrame;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(16));
    const auto now = Clock::now();
    const double seconds = std::chrono::duration<double>(now - last_).count();
    last_ = now;
    return seconds;
  }

 private:
  bool fast_;
  Clock::time_point last_ = Clock::now();
};

FlutterBridge* FindBridge(platform::World& world) {
  platform::SceneObject* object = world.FindObject(FlutterBridge::kBridgeObjectName);
  return object ? object->GetComponent<FlutterBridge>() : nullptr;
}

// The host is gone, or the process is asked to end: the activity is cleaned up as if the host
// had sent the cleanup, after every line it did send. True when no activity is left.
bool CleanUpBeforeExit(Quorvel::HostRuntime& runtime, InputThread& input, FrameClock& clock) {
  input.Stop();
  auto cleanup = std::make_shared<platform::Task<>>();
  platform::MainThreadQueue::Post([&runtime, cleanup] {
    if (FlutterBridge* bridge = FindBridge(runtime.World())) *cleanup = bridge->ReceiveMessageAsync(kCleanupMessage);
  });
  const auto deadline = Clock::now() + kStopCleanupBound;
  while (!(cleanup->Valid() && cleanup->IsDone()) && Clock::now() < deadline) runtime.Step(clock.Next());
  if (!cleanup->Valid() || !cleanup->IsDone()) return false;
  FlutterBridge* bridge = FindBridge(runtime.World());
  auto* launcher = bridge ? bridge->GetComponent<FlutterLumoIntegration::ActivityLauncher>() : nullptr;
  return launcher && !launcher->HasActivity();
}

// Exit code 0 after a signal whose cleanup finished; 1 after a closed output or a cleanup that
// did not finish. One line on stderr says which.
int StopForSignalOrClosedOutput(Quorvel::HostRuntime& runtime, InputThread& input, FrameClock& clock,
                                bool outputClosed) {
  const bool cleanedUp = CleanUpBeforeExit(runtime, input, clock);
  const std::string why =
      outputClosed ? std::string("standard output closed") : std::string(SignalName(g_stopSignal)) + " received";
  const char* what = cleanedUp ? "the activity was cleaned up" : "the cleanup did not finish within 10 s";
  std::fprintf(stderr, "quorvel host: %s; %s\n", why.c_str(), what);
  return cleanedUp && !outputClosed ? 0 : 1;
}

struct HostArguments {
  std::string contentDir = QUORVEL_CONTENT_DIR;
  bool fast = false;
  bool autoplay = false;
};

bool ParseArguments(int argc, char** argv, HostArguments& out) {
  for (int i = 2; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--fast") {
      out.fast = true;
    } else if (arg == "--autoplay") {
      out.autoplay = true;
    } else if (arg == "--content" && i + 1 < argc) {
      out.contentDir = argv[++i];
    } else {
      return false;
    }
  }
  out.contentDir = std::filesystem::absolute(out.contentDir).lexically_normal().string();
  return true;
}

int Usage() {
  std::fputs(
      "usage: quorvel host [--content DIR] [--fast] [--autoplay]\n"
      "  one host message per input line (at most 256 MiB; a longer line is answered as an\n"
      "  unreadable message), one JSON line per outgoing call; an activity started with an\n"
      "  empty base plays the content in DIR (the packed default content by default)\n",
      stderr);
  return 2;
}

}  // namespace

int RunHostCommand(int argc, char** argv) {
  HostArguments args;
  if (!ParseArguments(argc, argv, args)) return Usage();
  InstallSignalHandlers();

  auto plugin = std::make_shared<StdioPlugin>();
  Quorvel::HostRuntime::Options options;
  options.defaultContentBase = args.contentDir;
  std::string error;
  // Declared first, so it outlives the runtime whose queue may still hold its end-of-input post.
  InputThread input;
  auto runtime = Quorvel::HostRuntime::Create(plugin, error, options);
  if (!runtime) {
    std::fprintf(stderr, "quorvel host: %s\n", error.c_str());
    return 1;
  }
  // Plays every level that starts, through the same pointer a child's fingers would use.
  std::unique_ptr<Quorvel::Autoplay::ScriptedChild> child;
  if (args.autoplay) child = std::make_unique<Quorvel::Autoplay::ScriptedChild>(runtime->World());

  input.Start();
  FrameClock clock(args.fast);
  double drained = 0;
  int exitCode = 0;
  while (true) {
    const double dt = clock.Next();
    if (child) child->Act();
    runtime->Step(dt);
    if (g_stopSignal != 0 || plugin->OutputClosed()) {
      exitCode = StopForSignalOrClosedOutput(*runtime, input, clock, plugin->OutputClosed());
      break;
    }
    if (input.Closed()) {
      if (plugin->cleanedUp) break;
      drained += dt;
      if (drained > kDrainSeconds) {
        std::fputs("quorvel host: input closed without a cleanup answer\n", stderr);
        exitCode = 1;
        break;
      }
    }
  }
  input.Stop();
  child.reset();
  runtime.reset();
  return exitCode;
}
