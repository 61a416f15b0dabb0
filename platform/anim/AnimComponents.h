#pragma once

namespace platform {

// Registers the animation component types and the ease names their fields read; safe to call
// again.
void RegisterAnimComponents();

}  // namespace platform
