#pragma once

namespace platform {

// Whether this run is a development run: the development commands of the `quorvel` tool turn
// it on; the shared library and the host front end leave it off. Development aids (the level
// list, the frame-rate label) show only while it is on. Main thread only.
class Development {
 public:
  static bool IsEnabled();
  static void SetEnabled(bool on);
};

}  // namespace platform
