/*
 * Registers a log listener on construction and removes it on destruction, appending each reported
 * message to a list that the queries scan. A capture therefore has to exist before the code whose
 * messages are checked.
 */
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Log.h"

namespace testsupport {

// Collects the log lines raised while it lives.
class LogCapture {
 public:
  struct Line {
    std::string text, trace;
    platform::LogType type;
  };
  LogCapture() {
    id_ = platform::Log::AddListener(
        [this](const std::string& t, const std::string& st, platform::LogType ty) { lines.push_back({t, st, ty}); });
  }
  ~LogCapture() { platform::Log::RemoveListener(id_); }
  // The listener holds this object's address, so a copy would receive no lines of its own and
  // would remove the same listener again.
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // Lines of the type whose text contains `part`.
  int Count(platform::LogType type, std::string_view part = {}) const {
    // The default empty part is found in every text, so the call then counts all lines of the
    // type.
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const Line& l) {
      return l.type == type && l.text.find(part) != std::string::npos;
    }));
  }
  // Lines containing the fragment.
  std::size_t CountContaining(std::string_view fragment) const {
    return static_cast<std::size_t>(std::count_if(
        lines.begin(), lines.end(), [&](const Line& l) { return l.text.find(fragment) != std::string::npos; }));
  }
  bool Contains(std::string_view fragment) const { return CountContaining(fragment) > 0; }
  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (auto& l : lines) out.push_back(l.text);
    return out;
  }
  void Clear() { lines.clear(); }

  std::vector<Line> lines;

 private:
  platform::Log::ListenerId id_ = 0;
};

}  // namespace testsupport
