/*
 * Gives the built-in shapes their local boxes and registers MeshRenderer, so scene data can choose
 * a shape by name through the "primitive" field.
 */
#include "platform/render/MeshRenderer.h"

#include "platform/scene/ComponentRegistry.h"

namespace platform {

// Bounds takes a centre and a full size, so a cylinder's (1, 2, 1) spans y from -1 to 1.
Bounds PrimitiveLocalBounds(Primitive p) {
  switch (p) {
    case Primitive::Cube:
    case Primitive::Sphere: return Bounds(Vec3(0), Vec3(1, 1, 1));
    case Primitive::Capsule:
    case Primitive::Cylinder: return Bounds(Vec3(0), Vec3(1, 2, 1));
    case Primitive::Plane: return Bounds(Vec3(0), Vec3(10, 0, 10));
    case Primitive::Quad: return Bounds(Vec3(0), Vec3(1, 1, 0));
  }
  // Reached only by a value outside the enum, which gets the unit cube's box.
  return Bounds(Vec3(0), Vec3(1, 1, 1));
}

void MeshRenderer::Register() {
  ComponentRegistry::RegisterEnum<Primitive>({{"Cube", Primitive::Cube},
                                              {"Sphere", Primitive::Sphere},
                                              {"Capsule", Primitive::Capsule},
                                              {"Cylinder", Primitive::Cylinder},
                                              {"Plane", Primitive::Plane},
                                              {"Quad", Primitive::Quad}});
  ComponentRegistry::Instance()
      .Register<MeshRenderer>("MeshRenderer")
      .Inherit<Renderer>()
      .Field("primitive", &MeshRenderer::primitive);
}

}  // namespace platform
