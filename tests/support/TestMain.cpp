#include <gtest/gtest.h>

#include "platform/base/Log.h"
#include "tests/support/SystemLeaks.h"

// Read by the leak checker of the sanitizer builds.
extern "C" const char* __lsan_default_suppressions() { return testsupport::kSystemLeakSuppressions; }

int main(int argc, char** argv) {
  platform::MarkMainThread();
  ::testing::InitGoogleTest(&argc, argv);
  // Tests read log lines through listeners; the console copy only adds noise.
  platform::Log::SetConsoleOutput(std::getenv("QUORVEL_TEST_LOG") != nullptr);
  return RUN_ALL_TESTS();
}
