#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class World;
}
namespace Quorvel {
class HostRuntime;
}

namespace Quorvel::Autoplay {

class ScriptedChild;

// The game as a host app embeds it, driven in process: the host runtime on the manual clock,
// a host that keeps every outgoing message, and (with autoplay) the scripted child playing each
// level that starts. `quorvel playthrough` plays through it; the tests and benchmarks drive the
// game as a host does with it too. Main thread only; one at a time (the runtime is process-wide).
class HostSession {
 public:
  static constexpr double kFrame = 1.0 / 60.0;
  static constexpr const char* kEngineType = "lumo_quorvel";
  static constexpr double kWorkerWaitSeconds = 30.0;

  struct Options {
    bool autoplay = true;
    std::vector<int> wrongAnswers;  // pressed before the right answer in every round
    // Sees each outgoing message as it is sent, before it is kept.
    std::function<void(const std::string&)> onMessage;
  };

  explicit HostSession(Options options);
  HostSession() : HostSession(Options{}) {}
  ~HostSession();
  HostSession(const HostSession&) = delete;
  HostSession& operator=(const HostSession&) = delete;

  // False, with the reason, when the runtime did not start.
  bool Ok() const { return runtime_ != nullptr; }
  const std::string& Error() const { return error_; }

  // A host message, handled at the next frame's queue drain.
  void Send(std::string message);
  // "flutter-ready", and the frame that answers it.
  void Ready();
  // "flutter-activity-start" with a start document; the runtime plays the default content for
  // an empty base.
  void Start(std::string_view startDocument, std::string base = {}, std::string engineType = kEngineType);
  void Cleanup();
  static std::string StartMessage(std::string_view engineType, std::string_view startDocument,
                                  std::string_view base);

  // The child acts (with autoplay), then one frame of kFrame, or of `seconds` (a window player
  // steps by the real time between its frames).
  void Step() { Step(kFrame); }
  void Step(double seconds);
  // Steps until `done` holds; false once `maxGameSeconds` of game time and kWorkerWaitSeconds
  // of real time have both passed (loads finish on worker threads, in real time).
  bool StepUntil(const std::function<bool()>& done, double maxGameSeconds);
  // Steps `gameSeconds` of game time, then on until `minRealSeconds` of real time have passed:
  // a quiet stretch in which work still running on worker threads can land.
  void Settle(double gameSeconds, double minRealSeconds = 1.0);
  // Steps until a message with `action` arrives after the first `from` messages.
  bool StepUntilAction(std::string_view action, double maxGameSeconds, std::size_t from = 0);

  // Every outgoing message so far, in order.
  const std::vector<std::string>& Messages() const { return messages_; }
  // Their actions ("" for a text that is not a message object), read once as each arrives.
  const std::vector<std::string>& Actions() const { return actions_; }
  static std::string ActionOf(std::string_view message);
  // Forgets the messages so far, with their actions.
  void ClearMessages();
  // The index of the first message with `action` at or after `from`, or -1.
  int IndexOf(std::string_view action, std::size_t from = 0) const;

  platform::World& World();
  ScriptedChild* Child() { return child_.get(); }
  static std::string DefaultContentDir();

 private:
  class Recorder;
  std::shared_ptr<Recorder> recorder_;
  std::unique_ptr<Quorvel::HostRuntime> runtime_;
  std::unique_ptr<ScriptedChild> child_;
  std::function<void(const std::string&)> onMessage_;
  std::vector<std::string> messages_;
  std::vector<std::string> actions_;
  std::string error_;
};

}  // namespace Quorvel::Autoplay
