#pragma once

#include <array>
#include <string>
#include <string_view>

#include "host/bridge/FlutterBridge.h"
#include "platform/base/Log.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

// Mirrors every main-thread log line to the host as a "log" message while it is enabled:
// {"action":"log","payload":{"message":…,"stackTrace":…,"logType":…,"lumo_timestamp_ms":…}}.
// The JSON is built by hand in one reused buffer, since this runs for every line. A line raised
// while a line is being forwarded (a failed host call of this very forwarding) is not forwarded.
class LoggingBridge : public platform::Component {
  QV_COMPONENT(LoggingBridge)
 public:
  static void Register();

  LoggingBridge() = default;
  LoggingBridge(const LoggingBridge& other) : Component(other) {}
  ~LoggingBridge() override;

  void OnEnable() override;
  void OnDisable() override;

  // The log notification: forwards one line through the FlutterBridge on the same object.
  void HandleLog(const std::string& logString, const std::string& stackTrace, platform::LogType type);
  // Development command "Test Log": logs "Foo".
  void TestLog();

  // Level names as the host knows them; a level outside the table is written as its number.
  static std::string LogTypeName(platform::LogType type);
  // JSON string escaping of the forwarder (see JsonEscape.h); an empty text appends nothing.
  static void AppendEscaped(std::string& sb, std::string_view text);
  static void AppendEscapedChar(std::string& sb, char c);

 private:
  void Unsubscribe();

  static constexpr std::size_t kBuilderCapacity = 512;
  static std::string& JsonBuilder();  // shared by every instance, cleared for each line
  static inline bool s_forwarding = false;

  platform::Ref<Mirelo::FlutterUtilities::FlutterBridge> _flutterBridge;
  platform::Transient<platform::Log::ListenerId> listener_;
};
