#pragma once

namespace Quorvel::ActivityBridge {

// The round engine's one call towards the host at the end of a level.
class ActivityBridgeSignals {
 public:
  // Raises the completed event of the current entry point; nothing without one.
  static void SignalCompleted();
};

}  // namespace Quorvel::ActivityBridge
