#pragma once

#include <cstdint>

namespace Quorvel {

// The process-wide state one game runs on. Every front end (the C library, `quorvel host`,
// `quorvel playthrough`) starts through HostRuntime, which calls these, and the headless test
// world boots on them too: what the tests run on is what ships. Main thread only; one game at a
// time.

// Before the game's world is made: the manual clock, an empty main-thread queue, the random
// generator at `randomSeed`, every component type registered, the built-in layers, the default
// screen size, nothing left from an earlier game, and the level reader's clip loads pointed at
// the content and the audio service (without them every voice line of a level stays silent).
void PrepareGameState(std::uint32_t randomSeed);

// Before the game's world goes, since registry handles must go before the content system that
// owns them: lets go of what the game left in the process-wide stores and takes the clip sources
// away, so nothing reaches into a world that is gone.
void ReleaseGameState();

}  // namespace Quorvel
