#pragma once

namespace Quorvel {

// Registers the component types of the game core, the play space and the presentation with the
// engine's component registry; the start-up adds the activity host's (RegisterComponentTypes).
// Tests call it in their set-up; registering again replaces the entries.
void RegisterGameComponents();

}  // namespace Quorvel
