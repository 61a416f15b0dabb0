#pragma once

// Memory the system libraries under the window keep until the process ends (the desktop bus
// connection SDL's video opens), which the leak checker would otherwise report at exit. Only
// the tests' own binaries and the processes they start are run with the leak checker.
namespace testsupport {

inline constexpr const char* kSystemLeakSuppressions = "leak:libdbus-1.so\n";

}  // namespace testsupport
