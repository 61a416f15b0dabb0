#pragma once

namespace platform {

// Registers the render component types (camera, light and the mesh renderers); safe to call
// again. The scene-file fields are beside each type.
void RegisterRenderComponents();

}  // namespace platform
