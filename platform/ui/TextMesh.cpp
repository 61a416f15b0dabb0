/*
 * Registers the 3D scene text type, inheriting what TextBase registers.
 */
#include "platform/ui/TextMesh.h"

#include "platform/scene/ComponentRegistry.h"

namespace platform {

void TextMesh::Register() { ComponentRegistry::Instance().Register<TextMesh>("TextMesh").Inherit<TextBase>(); }

}  // namespace platform
