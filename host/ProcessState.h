#pragma once

namespace Quorvel {

// Every process-wide state the game keeps, each listed once in ProcessState.cpp, so a state
// added there is let go of wherever the game drops a level or a whole world. Main thread only.
class ProcessState {
 public:
  // What one activity leaves behind: the registry's content and records, the effect cache, the
  // theme templates, the drop zones in play, the round flags, the level's sounds, texts and
  // sound stamps, the start document and the main scene's handle. The activity stop calls it once the routines are stopped; the registry's
  // loading token stays cancelled, so a load that ends later publishes nothing.
  static void ForgetActivity();
  // Back to a fresh process's state: ForgetActivity, then what lives as long as a world (the
  // catalog handler, the loading token, the level reader's clip sources). Start-up and
  // teardown call it; at teardown before the world goes, since registry handles must go before
  // the content system that owns them.
  static void Reset();
};

}  // namespace Quorvel
