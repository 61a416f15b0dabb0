#pragma once

namespace Quorvel {

// Registers the activity host's component types (bridge, launcher, log forwarder) and the
// bridge's host receive method. Called once at start-up; tests call it in their set-up.
void RegisterHostComponents();

}  // namespace Quorvel
