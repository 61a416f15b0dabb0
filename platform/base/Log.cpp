#include "platform/base/Log.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {
namespace {

struct ListenerEntry {
  Log::ListenerId id;
  Log::Listener fn;
};

struct LogState {
  std::mutex consoleMutex;
  std::vector<std::shared_ptr<ListenerEntry>> listeners;  // main thread only
  Log::ListenerId nextId = 1;
  std::atomic<bool> console{true};
};

LogState& State() {
  static LogState s;
  return s;
}

// Atomic: a host may take another thread as the main one while workers still log.
std::atomic<std::thread::id>& MainId() {
  static std::atomic<std::thread::id> id{std::this_thread::get_id()};
  return id;
}

void ToConsole(LogType type, std::string_view text) {
  auto& s = State();
  if (!s.console.load()) return;
  std::lock_guard lock(s.consoleMutex);
  std::FILE* out = stderr;
  std::fprintf(out, "[%.*s] %.*s\n", static_cast<int>(LogTypeName(type).size()), LogTypeName(type).data(),
               static_cast<int>(text.size()), text.data());
}

void Deliver(LogType type, std::string_view text, std::string_view trace) {
  ToConsole(type, text);
  if (!IsMainThread()) return;
  // Copy the list so a listener may add or remove listeners while it runs.
  auto snapshot = State().listeners;
  std::string t(text), st(trace);
  for (auto& l : snapshot) {
    try {
      l->fn(t, st, type);
    } catch (...) {
      ToConsole(LogType::Error, "Log listener threw; line dropped for that listener");
    }
  }
}

}  // namespace

std::string_view LogTypeName(LogType type) {
  switch (type) {
    case LogType::Log: return "Log";
    case LogType::Warning: return "Warning";
    case LogType::Error: return "Error";
    case LogType::Assert: return "Assert";
    case LogType::Exception: return "Exception";
  }
  return "Log";
}

void Log::Write(LogType type, std::string_view text) {
  const bool traced = type == LogType::Warning || type == LogType::Error || type == LogType::Exception;
  // Only listeners see the trace, and symbolising one costs far more than the line: skip it
  // when nobody listens (a reader refusing input in a tight loop logs an error each time).
  const bool wanted = traced && IsMainThread() && !State().listeners.empty();
  Deliver(type, text, wanted ? CaptureStackTrace(2) : std::string());
}

void Log::WriteWithTrace(LogType type, std::string_view text, std::string_view stackTrace) {
  Deliver(type, text, stackTrace);
}

Log::ListenerId Log::AddListener(Listener listener) {
  auto& s = State();
  auto id = s.nextId++;
  s.listeners.push_back(std::make_shared<ListenerEntry>(ListenerEntry{id, std::move(listener)}));
  return id;
}

void Log::RemoveListener(ListenerId id) {
  auto& v = State().listeners;
  std::erase_if(v, [id](const auto& e) { return e->id == id; });
}

void Log::SetConsoleOutput(bool on) { State().console = on; }
bool Log::ConsoleOutput() { return State().console.load(); }

void MarkMainThread() { MainId().store(std::this_thread::get_id()); }
bool IsMainThread() { return MainId().load() == std::this_thread::get_id(); }

std::string CaptureStackTrace(int skip) {
  void* frames[48];
  int n = backtrace(frames, 48);
  std::unique_ptr<char*, decltype(&std::free)> symbols(backtrace_symbols(frames, n), &std::free);
  std::string out;
  if (!symbols) return out;
  for (int i = skip; i < n; ++i) {
    std::string line = symbols.get()[i];
    // "binary(mangled+0x12) [0x...]": demangle the part between '(' and '+'.
    auto open = line.find('(');
    auto plus = line.find('+', open == std::string::npos ? 0 : open);
    if (open != std::string::npos && plus != std::string::npos && plus > open + 1) {
      std::string mangled = line.substr(open + 1, plus - open - 1);
      int status = 0;
      std::unique_ptr<char, decltype(&std::free)> dem(abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status),
                                                      &std::free);
      if (status == 0 && dem) line = std::string(dem.get());
    }
    out += line;
    out += '\n';
  }
  return out;
}

}  // namespace platform
