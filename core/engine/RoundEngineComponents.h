#pragma once

namespace Quorvel::Engine {

// Registers the round engine's component types (the round setup, GameEngine and the
// subtraction hint's two) with the component registry.
void RegisterRoundEngineComponents();

}  // namespace Quorvel::Engine
