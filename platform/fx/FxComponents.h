#pragma once

namespace platform {

// Registers the effect component types (the particle system); safe to call again.
void RegisterFxComponents();

}  // namespace platform
