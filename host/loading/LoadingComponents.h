#pragma once

namespace Quorvel {

// Registers the loading scene's and the main-scene bootstrapper's component types, and installs
// the game's entry point as the launcher's "lumo_quorvel" factory. Called once at start-up;
// tests call it in their set-up.
void RegisterLoadingComponents();

}  // namespace Quorvel
