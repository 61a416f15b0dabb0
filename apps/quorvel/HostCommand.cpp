#include "apps/quorvel/HostCommand.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include <nlohmann/json.hpp>

#include "host/HostRuntime.h"
#include "host/autoplay/ScriptedChild.h"
#include "platform/base/Log.h"
#include "platform/routines/MainThreadQueue.h"

namespace {

using json = nlohmann::json;

constexpr double kFrame = 1.0 / 60.0;
constexpr std::size_t kMaxLine = 1 << 20;  // longer input lines are dropped
// After stdin closes, how long the game may take to answer a cleanup it was sent.
constexpr double kDrainSeconds = 30.0;
constexpr std::string_view kCleanedUp = R"({"action":"flutter-bridge-activity-cleaned-up")";

std::string JsonString(const std::string& text) {
  return json(text).dump(-1, ' ', false, json::error_handler_t::replace);
}

// Writes each outgoing call as one JSON line on stdout.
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
  bool cleanedUp = false;

 private:
  static void Write(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  }
};

bool IsAddress(std::string_view base) {
  return base.rfind("file://", 0) == 0 || base.rfind("http://", 0) == 0 || base.rfind("https://", 0) == 0;
}

// A content base that is empty or a relative folder means a folder of the content dir.
std::string ResolveBase(const std::string& line, const std::string& contentDir) {
  if (line.find("addressablesBasePath") == std::string::npos) return line;
  json message = json::parse(line, nullptr, false);
  if (!message.is_object()) return line;
  auto payload = message.find("payload");
  if (payload == message.end() || !payload->is_object()) return line;
  auto base = payload->find("addressablesBasePath");
  if (base == payload->end() || !base->is_string()) return line;
  const std::string text = base->get<std::string>();
  if (IsAddress(text) || (!text.empty() && std::filesystem::path(text).is_absolute())) return line;
  *base = text.empty() ? contentDir : (std::filesystem::path(contentDir) / text).string();
  return message.dump(-1, ' ', false, json::error_handler_t::replace);
}

int Usage() {
  std::fputs("usage: quorvel host [--content DIR] [--fast] [--autoplay]\n", stderr);
  return 2;
}

}  // namespace

int RunHostCommand(int argc, char** argv) {
  std::string contentDir = QUORVEL_CONTENT_DIR;
  bool fast = false;
  bool autoplay = false;
  for (int i = 2; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--fast") {
      fast = true;
    } else if (arg == "--autoplay") {
      autoplay = true;
    } else if (arg == "--content" && i + 1 < argc) {
      contentDir = argv[++i];
    } else {
      return Usage();
    }
  }
  contentDir = std::filesystem::absolute(contentDir).lexically_normal().string();

  auto plugin = std::make_shared<StdioPlugin>();
  std::string error;
  auto runtime = Quorvel::HostRuntime::Create(plugin, error);
  if (!runtime) {
    std::fprintf(stderr, "quorvel host: %s\n", error.c_str());
    return 1;
  }
  // Plays every level that starts, through the same pointer a child's fingers would use.
  std::unique_ptr<Quorvel::Autoplay::ScriptedChild> child;
  if (autoplay) child = std::make_unique<Quorvel::Autoplay::ScriptedChild>(runtime->World());

  std::atomic<bool> inputClosed{false};
  std::thread reader([&] {
    std::string line;
    while (std::getline(std::cin, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty()) continue;
      if (line.size() > kMaxLine) {
        std::fprintf(stderr, "quorvel host: dropped an input line of %zu bytes\n", line.size());
        continue;
      }
      // Resolved on the main thread too, so lines keep their order with everything else posted.
      platform::MainThreadQueue::Post([text = std::move(line), &contentDir] {
        Quorvel::HostRuntime::Deliver(ResolveBase(text, contentDir));
      });
      line.clear();
    }
    platform::MainThreadQueue::Post([&inputClosed] { inputClosed = true; });
  });

  using Clock = std::chrono::steady_clock;
  auto last = Clock::now();
  double drained = 0;
  int exitCode = 0;
  while (true) {
    double dt = kFrame;
    if (!fast) {
      std::this_thread::sleep_for(std::chrono::milliseconds(16));
      const auto now = Clock::now();
      dt = std::chrono::duration<double>(now - last).count();
      last = now;
    } else {
      // Network answers come on real time; give them a moment without stalling the clock.
      std::this_thread::yield();
    }
    if (child) child->Act();
    runtime->Step(dt);
    if (inputClosed) {
      if (plugin->cleanedUp) break;
      drained += dt;
      if (drained > kDrainSeconds) {
        std::fputs("quorvel host: input closed without a cleanup answer\n", stderr);
        exitCode = 1;
        break;
      }
    }
  }
  reader.join();
  child.reset();
  runtime.reset();
  return exitCode;
}
