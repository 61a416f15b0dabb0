/*
 * Messages go in as JSON text through Send, and Step runs one frame, with the scripted child
 * acting first when there is one. What the runtime sends back reaches Recorder, which fills two
 * parallel lists, the texts and their actions; StepUntilAction searches the action list while it
 * keeps stepping. Game time moves only in Step, so a caller sends, then steps, then reads. If the
 * runtime fails to start, stepping does nothing.
 */
#include "host/autoplay/HostSession.h"

#include <chrono>
#include <thread>

#include <nlohmann/json.hpp>

#include "host/HostRuntime.h"
#include "host/bridge/MarshalledMessage.h"
#include "platform/base/Time.h"
#include "platform/embed/HostPlugin.h"
#include "platform/scene/World.h"
#include "host/autoplay/ScriptedChild.h"

namespace Quorvel::Autoplay {

// The runtime is given a shared pointer to this object, so it can outlive the session; Detach then
// cuts the way back.
class HostSession::Recorder final : public platform::HostPlugin {
 public:
  explicit Recorder(HostSession& session) : session_(&session) {}
  bool OnLumoMessage(const std::string& message, std::string&) override {
    if (!session_) return true;
    // The callback runs before the text is stored, so one that reads Messages() does not find this
    // message there yet.
    if (session_->onMessage_) session_->onMessage_(message);
    session_->messages_.push_back(message);
    // One action per message, even an empty one, keeps both lists at the same indices.
    session_->actions_.push_back(ActionOf(message));
    return true;
  }
  bool OnLumoSceneLoaded(const std::string&, int, bool, bool, std::string&) override { return true; }
  void Detach() { session_ = nullptr; }

 private:
  HostSession* session_;
};

HostSession::HostSession(Options options) : onMessage_(std::move(options.onMessage)) {
  recorder_ = std::make_shared<Recorder>(*this);
  Quorvel::HostRuntime::Options runtimeOptions;
  runtimeOptions.defaultContentBase = DefaultContentDir();
  runtime_ = Quorvel::HostRuntime::Create(recorder_, error_, runtimeOptions);
  if (!runtime_) return;
  if (options.autoplay) {
    child_ = std::make_unique<ScriptedChild>(runtime_->World());
    child_->SetWrongAnswers(std::move(options.wrongAnswers));
  }
}

HostSession::~HostSession() {
  // The child goes first because it was built on a reference to the runtime's world. The recorder
  // is detached last, so messages sent while the runtime shuts down are still kept.
  child_.reset();
  runtime_.reset();
  recorder_->Detach();
}

std::string HostSession::DefaultContentDir() { return QUORVEL_CONTENT_DIR; }

platform::World& HostSession::World() { return runtime_->World(); }

void HostSession::Send(std::string message) { Quorvel::HostRuntime::Deliver(std::move(message)); }

void HostSession::Ready() {
  Send(R"({"action":"flutter-ready"})");
  Step();
}

std::string HostSession::StartMessage(std::string_view engineType, std::string_view startDocument,
                                      std::string_view base) {
  return Mirelo::FlutterUtilities::MarshalledMessage("flutter-activity-start",
                                                     {{"engineType", std::string(engineType)},
                                                      {"activityStartResponse", std::string(startDocument)},
                                                      {"addressablesBasePath", std::string(base)}})
      .ToJson();
}

void HostSession::Start(std::string_view startDocument, std::string base, std::string engineType) {
  Send(StartMessage(engineType, startDocument, base));
}

void HostSession::Cleanup() { Send(R"({"action":"flutter-activity-cleanup"})"); }

void HostSession::Step(double seconds) {
  if (!runtime_) return;
  if (child_) child_->Act();
  runtime_->Step(seconds);
  // Loads finish on worker threads in real time; on a busy machine they need the CPU this loop
  // would otherwise keep, or a bound in game time runs out before they do.
  std::this_thread::yield();
}

bool HostSession::StepUntil(const std::function<bool()>& done, double maxGameSeconds) {
  // For example, 0.51 s is 30.6 frames, cut to 30 and raised to 31. `done` is asked before each
  // step, so a condition that already holds costs no frame.
  const long long frames = static_cast<long long>(maxGameSeconds / kFrame) + 1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kWorkerWaitSeconds);
  for (long long i = 0; !done(); ++i) {
    // Past the game-time bound the wait goes on in real time for the worker threads, pausing
    // each frame so that game time does not race ahead meanwhile.
    const bool overtime = i >= frames;
    if (overtime && std::chrono::steady_clock::now() >= deadline) return false;
    Step();
    if (overtime) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

void HostSession::Settle(double gameSeconds, double minRealSeconds) {
  const long long frames = static_cast<long long>(gameSeconds / kFrame) + 1;
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(minRealSeconds);
  for (long long i = 0; i < frames; ++i) Step();
  while (std::chrono::steady_clock::now() < until) {
    Step();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// To wait for a fresh message, pass the size of Messages() taken before sending; from 0, an old
// one ends the wait at once.
bool HostSession::StepUntilAction(std::string_view action, double maxGameSeconds, std::size_t from) {
  return StepUntil([&] { return IndexOf(action, from) >= 0; }, maxGameSeconds);
}

std::string HostSession::ActionOf(std::string_view message) {
  // Exceptions are off here: malformed text yields a discarded value, which is not an object and
  // so gives an empty action.
  const auto j = nlohmann::json::parse(message, nullptr, false);
  if (!j.is_object()) return {};
  const auto it = j.find("action");
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

void HostSession::ClearMessages() {
  // Swapping with an empty vector gives the memory back as well, which clear() need not do.
  // Indices taken earlier no longer apply.
  std::vector<std::string>().swap(messages_);
  std::vector<std::string>().swap(actions_);
}

int HostSession::IndexOf(std::string_view action, std::size_t from) const {
  for (std::size_t i = from; i < actions_.size(); ++i)
    if (actions_[i] == action) return static_cast<int>(i);
  return -1;
}

}  // namespace Quorvel::Autoplay
