#pragma once

namespace platform {

// Registers the physics component types (colliders and the rigid body); safe to call again.
void RegisterPhysicsComponents();

}  // namespace platform
