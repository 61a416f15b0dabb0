/*
 * Listens to the log while enabled and turns each line into one JSON text for the FlutterBridge on
 * the same object. The buffer and the forwarding flag are static and have no lock, so HandleLog
 * relies on being called from one thread.
 */
#include "host/bridge/LoggingBridge.h"

#include "host/bridge/JsonEscape.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"

// Covers destruction without a prior disable; after one, the zero id makes this a no-op.
LoggingBridge::~LoggingBridge() { Unsubscribe(); }

void LoggingBridge::OnEnable() {
  _flutterBridge = GetComponent<Mirelo::FlutterUtilities::FlutterBridge>();
  // Zero means not listening. A repeated enable refreshes the bridge reference but adds no second
  // listener, which would forward each line twice.
  if (*listener_ != 0) return;
  platform::Ref<LoggingBridge> self(this);
  *listener_ = platform::Log::AddListener(
      [self](const std::string& text, const std::string& trace, platform::LogType type) {
        // The listener holds a Ref, not this, so a call after the component is gone does nothing.
        if (LoggingBridge* bridge = self.Get()) bridge->HandleLog(text, trace, type);
      });
}

void LoggingBridge::OnDisable() { Unsubscribe(); }

void LoggingBridge::Unsubscribe() {
  if (*listener_ == 0) return;
  platform::Log::RemoveListener(*listener_);
  *listener_ = 0;
}

std::string& LoggingBridge::JsonBuilder() {
  static std::string builder = [] {
    std::string b;
    // Reserved once, on first use; later lines reuse the storage.
    b.reserve(kBuilderCapacity);
    return b;
  }();
  return builder;
}

std::string LoggingBridge::LogTypeName(platform::LogType type) {
  switch (type) {
    case platform::LogType::Error: return "Error";
    case platform::LogType::Assert: return "Assert";
    case platform::LogType::Warning: return "Warning";
    case platform::LogType::Log: return "Log";
    case platform::LogType::Exception: return "Exception";
  }
  return std::to_string(static_cast<int>(type));
}

void LoggingBridge::AppendEscaped(std::string& sb, std::string_view text) {
  Mirelo::FlutterUtilities::AppendJsonEscaped(sb, text);
}

void LoggingBridge::AppendEscapedChar(std::string& sb, char c) { Mirelo::FlutterUtilities::AppendJsonEscapedChar(sb, c); }

void LoggingBridge::HandleLog(const std::string& logString, const std::string& stackTrace, platform::LogType type) {
  // The flag is shared, so a line raised while one instance forwards is dropped by the others too.
  if (s_forwarding) return;
  Mirelo::FlutterUtilities::FlutterBridge* bridge = _flutterBridge.Get();
  if (!bridge) return;
  s_forwarding = true;
  // Plain and assertion lines never carry a trace, whatever the engine supplies.
  const bool withTrace =
      type == platform::LogType::Error || type == platform::LogType::Warning || type == platform::LogType::Exception;
  std::string& sb = JsonBuilder();
  sb.clear();
  sb += R"({"action":"log","payload":{"message":")";
  AppendEscaped(sb, logString);
  sb += R"(","stackTrace":")";
  // Without a trace the key is still written, with an empty string.
  if (withTrace) AppendEscaped(sb, stackTrace);
  sb += R"(","logType":")";
  sb += LogTypeName(type);
  sb += R"(","lumo_timestamp_ms":")";
  // Stamped here because SendPreserializedMessage adds no stamp.
  sb += std::to_string(bridge->GetElapsedMs());
  sb += R"("}})";
  // The send may log (a failed host call); the guard keeps that line from coming back here.
  try {
    // The by-value parameter takes a copy, so a queued line survives the next clear of the buffer.
    bridge->SendPreserializedMessage(sb);
  } catch (...) {
    // Left set after a throw, the flag would stop forwarding for every instance.
    s_forwarding = false;
    throw;
  }
  s_forwarding = false;
}

void LoggingBridge::TestLog() { platform::Log::Info("Foo"); }

void LoggingBridge::Register() {
  platform::ComponentRegistry::Instance()
      .Register<LoggingBridge>("LoggingBridge")
      .Method("TestLog", &LoggingBridge::TestLog);
}
