#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/Log.h"

namespace {

struct Seen {
  std::string text;
  std::string trace;
  platform::LogType type;
};

// Listeners get a caller's trace with errors and warnings (the host shows it beside the line);
// plain lines carry none.
TEST(Log, ListenersGetATraceWithWarningsAndErrorsOnly) {
  std::vector<Seen> seen;
  const auto id = platform::Log::AddListener(
      [&](const std::string& text, const std::string& trace, platform::LogType type) { seen.push_back({text, trace, type}); });
  const bool console = platform::Log::ConsoleOutput();
  platform::Log::SetConsoleOutput(false);
  platform::Log::Info("plain");
  platform::Log::Warning("careful");
  platform::Log::Error("broken {}", 7);
  platform::Log::SetConsoleOutput(console);
  platform::Log::RemoveListener(id);

  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].text, "plain");
  EXPECT_TRUE(seen[0].trace.empty());
  EXPECT_EQ(seen[1].type, platform::LogType::Warning);
  EXPECT_FALSE(seen[1].trace.empty());
  EXPECT_EQ(seen[2].text, "broken 7");
  EXPECT_FALSE(seen[2].trace.empty());
}

}  // namespace
