#pragma once

#include <cstdint>
#include <memory>

namespace platform {
class World;
}

namespace Quorvel {

// The start-up and teardown of one game's world. Every front end (the C library, `quorvel
// host`, `quorvel playthrough`) starts through HostRuntime, which calls these, and the headless
// test world boots on them too: what the tests run on is what ships. One game at a time.

// Every component type the game's scenes and templates name: the engine layer's, the game's and
// the activity host's (the loading scene and the main scene's bootstrapper).
void RegisterComponentTypes();

// Makes the world on the calling thread, which becomes the main thread, after putting the
// process in order: the manual clock, an empty main-thread queue, the random generator at
// `randomSeed`, every component type registered, the built-in layers, the default screen size,
// nothing left from an earlier game (ProcessState::Reset), and the level reader's clip loads
// pointed at the content and the audio service (without them every voice line of a level
// stays silent).
std::unique_ptr<platform::World> StartGameWorld(std::uint32_t randomSeed);

// Lets posted resumptions run, so no task is left suspended when the world goes, then resets
// the process state (ProcessState::Reset) while the world's content system still stands, and
// lets the world and what it posted go. Never throws.
void StopGameWorld(std::unique_ptr<platform::World>& world);

}  // namespace Quorvel
