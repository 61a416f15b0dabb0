#pragma once

#include <string>
#include <vector>

#include "platform/embed/HostPlugin.h"

namespace platform {

// A host that keeps every outgoing call, in order (tests, the headless playthrough).
class RecordingHostPlugin final : public HostPlugin {
 public:
  struct SceneReport {
    std::string name;
    int buildIndex = -1;
    bool isLoaded = false;
    bool isValid = false;
  };
  struct Call {
    bool isMessage = true;  // "onLumoMessage"; otherwise "onLumoSceneLoaded"
    std::string json;       // a message
    SceneReport scene;      // a scene report
  };

  bool OnLumoMessage(const std::string& json, std::string& error) override;
  bool OnLumoSceneLoaded(const std::string& sceneName, int buildIndex, bool isLoaded, bool isValid,
                         std::string& error) override;

  // Every call in order, failed ones included.
  const std::vector<Call>& Calls() const { return calls_; }
  // The message texts in order.
  std::vector<std::string> Messages() const;
  std::vector<SceneReport> SceneReports() const;
  void Clear() { calls_.clear(); }

  // While set, every call is recorded and then fails with this text.
  std::string failCallsWith;

 private:
  std::vector<Call> calls_;
};

}  // namespace platform
