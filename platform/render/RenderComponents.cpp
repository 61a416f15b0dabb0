/*
 * Registers the render component types by calling each one's own Register; a new type joins by
 * adding its call.
 */
#include "platform/render/RenderComponents.h"

#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/SkinnedMeshRenderer.h"

namespace platform {

void RegisterRenderComponents() {
  Camera::Register();
  Light::Register();
  MeshRenderer::Register();
  SkinnedMeshRenderer::Register();
}

}  // namespace platform
