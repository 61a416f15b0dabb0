#pragma once

namespace platform {

// Registers the render component types (camera and the mesh renderers); safe to call again.
void RegisterRenderComponents();

}  // namespace platform
