#pragma once

#include <memory>
#include <string>

#include "platform/render/Bounds.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"
#include "platform/scene/ComponentRegistry.h"

namespace platform {

// Registers Camera, Light, MeshRenderer and SkinnedMeshRenderer with their scene-file fields:
//   Camera: "fieldOfView", "nearClipPlane", "farClipPlane", "backgroundColor"
//   Light: "color", "intensity"
//   MeshRenderer: "primitive" ("Cube", "Sphere", ...), "color", "materials"
//   SkinnedMeshRenderer: "blendShapes", "blendShapeWeights", "localBounds", "color", "materials"
// "color" tints the first material (made when there is none), whatever the field order.
void RegisterRenderComponents();

// A material in a scene file: null (empty slot), a name, a colour [r, g, b(, a)], or
// {"name", "shader", "color", "floats": {name: n}, "vectors": {name: [4]}, "colors": {name: [3|4]}}.
bool ReadMaterial(const nlohmann::json& value, std::shared_ptr<Material>& out, std::string& error);

// Bounds in a scene file: {"center": [x, y, z], "size": [x, y, z]}, either part optional.
template <>
struct FieldCodec<Bounds> {
  static bool Read(const nlohmann::json& v, Bounds& out, FieldReader& r, std::string& e) {
    if (!v.is_object()) return e = "expected {\"center\", \"size\"}", false;
    Bounds b;
    if (auto it = v.find("center"); it != v.end() && !FieldCodec<Vec3>::Read(*it, b.center, r, e)) return false;
    if (auto it = v.find("size"); it != v.end() && !FieldCodec<Vec3>::Read(*it, b.size, r, e)) return false;
    b.size = glm::abs(b.size);
    out = b;
    return true;
  }
};

template <>
struct FieldCodec<detail::RendererColorField> {
  static bool Read(const nlohmann::json& v, detail::RendererColorField& f, FieldReader&, std::string& e) {
    return f.Read(v, e);
  }
};
template <>
struct FieldCodec<detail::RendererMaterialsField> {
  static bool Read(const nlohmann::json& v, detail::RendererMaterialsField& f, FieldReader&, std::string& e) {
    return f.Read(v, e);
  }
};

}  // namespace platform
