#pragma once

namespace Quorvel {

// Registers every game component type with the engine's component registry. Called once at
// start-up (tests call it in their set-up); registering again replaces the entries.
void RegisterGameComponents();

}  // namespace Quorvel
