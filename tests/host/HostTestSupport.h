#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>

#include "host/HostComponents.h"
#include "host/activity/ActivityLauncher.h"
#include "host/activity/AddressablesHandler.h"
#include "host/bridge/FlutterBridge.h"
#include "host/bridge/LoggingBridge.h"
#include "platform/audio/AudioListener.h"
#include "platform/content/ContentPacker.h"
#include "platform/content/ContentSystem.h"
#include "platform/embed/HostPlugin.h"
#include "platform/embed/RecordingHostPlugin.h"
#include "platform/render/Camera.h"
#include "platform/render/PlatformInfo.h"
#include "tests/support/TempFolder.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RealTimeWait.h"
#include "tests/support/WorldFixture.h"

namespace hosttest {

namespace fs = std::filesystem;
using testsupport::TempFolder;
using testsupport::WriteText;

// A content base address holding a one-asset catalog in its "Android" folder.
inline bool PackProbeCatalog(const fs::path& base, std::string& error) {
  const fs::path src = base / "src";
  WriteText(src / "Config/Probe.json", R"({"probe": 1})");
  WriteText(src / "manifest.json", R"({"assets": [
    {"key": "Config/Probe", "type": "data", "file": "Config/Probe.json", "labels": ["config"], "bundle": "config"}]})");
  auto report = platform::PackContent(src, base / "Android");
  error = report.error;
  return report.ok;
}

// A world with the bridge object of the launcher scene (FlutterBridge, ActivityLauncher,
// LoggingBridge, a launcher camera and listener) and a recording host.
class HostFixture : public testsupport::WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    Quorvel::RegisterHostComponents();
    host = std::make_shared<platform::RecordingHostPlugin>();
    platform::HostPlugin::Install(host);
    platform::Platform::SetCurrent(platform::RuntimePlatform::Android);
    Vantor::ActivityBridge::AddressablesHandler::Reset();
    FlutterLumoIntegration::ActivityLauncher::SetQuorvelEntrypointFactory(nullptr);
    std::string error;
    ASSERT_TRUE(PackProbeCatalog(temp.Path(), error)) << error;
    base = temp.Path().string();
  }
  void TearDown() override {
    // Let yields and posted resumptions run, so no task is left suspended at teardown.
    Steps(8);
    WorldFixture::TearDown();
    FlutterLumoIntegration::ActivityLauncher::SetQuorvelEntrypointFactory(nullptr);
    Vantor::ActivityBridge::AddressablesHandler::Reset();
    platform::Platform::ResetCurrent();
    platform::HostPlugin::Uninstall();
  }

  // The bridge object as the launcher scene holds it.
  void MakeBridge(bool withLauncher = true) {
    auto& cameraObject = world->CreateObject("LauncherCamera");
    camera = &cameraObject.AddComponent<platform::Camera>();
    listener = &cameraObject.AddComponent<platform::AudioListener>();
    auto& object = world->CreateObject(Mirelo::FlutterUtilities::FlutterBridge::kBridgeObjectName);
    bridge = &object.AddComponent<Mirelo::FlutterUtilities::FlutterBridge>();
    if (withLauncher) {
      launcher = &object.AddComponent<FlutterLumoIntegration::ActivityLauncher>();
      launcher->_launcherCamera = camera;
      launcher->_launcherAudioListener = listener;
    }
    logging = &object.AddComponent<LoggingBridge>();
  }

  // A host message, delivered at the next frame's queue drain.
  void Send(const std::string& json) {
    platform::HostPlugin::Deliver(Mirelo::FlutterUtilities::FlutterBridge::kBridgeObjectName,
                                  Mirelo::FlutterUtilities::FlutterBridge::kReceiveMethod, json);
  }
  void SendAndStep(const std::string& json) {
    Send(json);
    Step();
  }
  // The host says ready, in a frame that takes no time.
  void Ready() {
    Send(R"({"action":"flutter-ready"})");
    Step(0);
    host->Clear();
  }

  // False once `minFrames` frames and the real-time bound for worker threads have both passed.
  bool StepUntil(const std::function<bool()>& done, int minFrames = 400) {
    return testsupport::StepUntilInRealTime([this] { Step(); }, done, minFrames);
  }

  // The host messages of one action, in order.
  std::vector<std::string> MessagesWithAction(const std::string& action) const {
    std::vector<std::string> out;
    const std::string marker = "{\"action\":\"" + action + "\"";
    for (const auto& m : host->Messages())
      if (m.rfind(marker, 0) == 0) out.push_back(m);
    return out;
  }
  // Messages other than forwarded log lines.
  std::vector<std::string> TypedMessages() const {
    std::vector<std::string> out;
    for (const auto& m : host->Messages())
      if (m.rfind(R"({"action":"log")", 0) != 0) out.push_back(m);
    return out;
  }

  // The text with every stamp's digits replaced by "N", for replies whose time is not fixed.
  static std::string WithoutStamps(std::string json) {
    const std::string key = "\"lumo_timestamp_ms\":\"";
    for (std::size_t at = json.find(key); at != std::string::npos; at = json.find(key, at + 1)) {
      const std::size_t digits = at + key.size();
      std::size_t end = digits;
      while (end < json.size() && json[end] >= '0' && json[end] <= '9') ++end;
      if (end > digits) json.replace(digits, end - digits, "N");
    }
    return json;
  }

  static std::string StartMessage(const std::string& engineType, const std::string& document, const std::string& base) {
    Mirelo::FlutterUtilities::MarshalledMessage m(
        "flutter-activity-start",
        {{"engineType", engineType}, {"activityStartResponse", document}, {"addressablesBasePath", base}});
    return m.ToJson();
  }
  static std::string CatalogMessage(const std::string& base) {
    return Mirelo::FlutterUtilities::MarshalledMessage("flutter-catalog-download", {{"addressablesBasePath", base}})
        .ToJson();
  }

  TempFolder temp;
  std::string base;  // a base address with a loadable catalog
  std::shared_ptr<platform::RecordingHostPlugin> host;
  Mirelo::FlutterUtilities::FlutterBridge* bridge = nullptr;
  FlutterLumoIntegration::ActivityLauncher* launcher = nullptr;
  LoggingBridge* logging = nullptr;
  platform::Camera* camera = nullptr;
  platform::AudioListener* listener = nullptr;
};

}  // namespace hosttest
