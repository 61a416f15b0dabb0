#pragma once

// Whether a counting mode is in its tap-counting phase. Process-wide: the camera framing, the
// help button and the tutorial read it. The round engine clears it when a level starts and
// when it goes away, so an activity stopped mid-count does not leave it set for the next one.
class CountingPhaseState {
 public:
  static bool IsActive() { return isActive_; }
  static void SetActive(bool active);

 private:
  static inline bool isActive_ = false;
};
