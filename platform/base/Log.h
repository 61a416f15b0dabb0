#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace platform {

enum class LogType { Log, Warning, Error, Assert, Exception };

// Text of a log type as the host protocol names it: "Log", "Warning", ...
std::string_view LogTypeName(LogType type);

// Process-wide log. Lines raised on the main thread reach the listeners; lines from other
// threads go only to the console, so listeners never run concurrently.
class Log {
 public:
  using Listener = std::function<void(const std::string& text, const std::string& stackTrace, LogType type)>;
  using ListenerId = std::uint64_t;

  static void Info(std::string_view text) { Write(LogType::Log, text); }
  static void Warning(std::string_view text) { Write(LogType::Warning, text); }
  static void Error(std::string_view text) { Write(LogType::Error, text); }
  static void Assert(std::string_view text) { Write(LogType::Assert, text); }
  static void Exception(std::string_view text) { Write(LogType::Exception, text); }

  template <typename... A>
  static void Info(fmt::format_string<A...> f, A&&... a) { Write(LogType::Log, fmt::format(f, std::forward<A>(a)...)); }
  template <typename... A>
  static void Warning(fmt::format_string<A...> f, A&&... a) { Write(LogType::Warning, fmt::format(f, std::forward<A>(a)...)); }
  template <typename... A>
  static void Error(fmt::format_string<A...> f, A&&... a) { Write(LogType::Error, fmt::format(f, std::forward<A>(a)...)); }

  // Errors, warnings and exceptions carry a stack trace of the caller; plain lines do not.
  static void Write(LogType type, std::string_view text);
  // Exception-level line whose trace is given (the failure's own trace).
  static void WriteWithTrace(LogType type, std::string_view text, std::string_view stackTrace);

  static ListenerId AddListener(Listener listener);
  static void RemoveListener(ListenerId id);

  // Lines go to stderr unless turned off (a host that shows them its own way). Any thread.
  static void SetConsoleOutput(bool on);
  static bool ConsoleOutput();
};

// Marks the calling thread as the main thread (the first thread to ask is it by default). A
// host that starts each game on its own thread marks it again at each start.
void MarkMainThread();
bool IsMainThread();

// A symbolised stack trace of the caller, one frame a line; skip drops the innermost frames.
std::string CaptureStackTrace(int skip = 1);

}  // namespace platform
