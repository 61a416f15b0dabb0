#pragma once

namespace platform {

// Registers every engine-layer component type and the enumerations their fields use, so scenes,
// templates and fixtures can be read. Safe to call more than once.
void RegisterPlatformComponents();

}  // namespace platform
