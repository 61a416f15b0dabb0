#include "platform/render/RenderComponents.h"

#include <nlohmann/json.hpp>

#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/SkinnedMeshRenderer.h"

namespace platform {

namespace {
// Limits for data from outside: far above any real scene, low enough to stop a broken file.
constexpr std::size_t kMaxSlots = 64;
constexpr std::size_t kMaxProperties = 256;
constexpr std::size_t kMaxTextLength = 256;

bool ReadColor(const nlohmann::json& v, Color& out, std::string& e) {
  float f[4] = {1, 1, 1, 1};
  if (!v.is_array() || (v.size() != 3 && v.size() != 4)) return e = "expected a colour [r, g, b(, a)]", false;
  if (!detail::ReadFloats(v, f, static_cast<int>(v.size()), e)) return false;
  out = Color{f[0], f[1], f[2], f[3]};
  return true;
}

bool ReadText(const nlohmann::json& v, std::string& out, std::string& e) {
  if (!v.is_string()) return e = "expected a text", false;
  const auto& s = v.get_ref<const std::string&>();
  if (s.size() > kMaxTextLength) return e = "text too long", false;
  out = s;
  return true;
}

// Reads {name: value} with `one` per entry.
template <class F>
bool ReadPropertyMap(const nlohmann::json& v, const char* what, std::string& e, F&& one) {
  if (!v.is_object()) return e = std::string("expected an object of ") + what, false;
  if (v.size() > kMaxProperties) return e = std::string("too many ") + what, false;
  for (auto it = v.begin(); it != v.end(); ++it) {
    if (it.key().size() > kMaxTextLength) return e = "property name too long", false;
    if (!one(it.key(), it.value())) return e = it.key() + ": " + e, false;
  }
  return true;
}
}  // namespace

bool ReadMaterial(const nlohmann::json& v, std::shared_ptr<Material>& out, std::string& e) {
  out.reset();
  if (v.is_null()) return true;
  if (v.is_string()) {
    std::string name;
    if (!ReadText(v, name, e)) return false;
    out = Material::Create(std::move(name));
    return true;
  }
  if (v.is_array()) {
    Color c;
    if (!ReadColor(v, c, e)) return false;
    out = Material::Create();
    out->SetColor(c);
    return true;
  }
  if (!v.is_object()) return e = "expected a material (name, colour or object)", false;

  auto m = Material::Create();
  std::string text;
  if (auto it = v.find("name"); it != v.end()) {
    if (!ReadText(*it, text, e)) return e = "name: " + e, false;
    m->SetName(text);
  }
  if (auto it = v.find("shader"); it != v.end()) {
    if (!ReadText(*it, text, e)) return e = "shader: " + e, false;
    m->SetShaderName(text);
  }
  if (auto it = v.find("color"); it != v.end()) {
    Color c;
    if (!ReadColor(*it, c, e)) return e = "color: " + e, false;
    m->SetColor(c);
  }
  if (auto it = v.find("floats"); it != v.end()) {
    if (!ReadPropertyMap(*it, "floats", e, [&](const std::string& k, const nlohmann::json& x) {
          if (!x.is_number()) return e = "expected a number", false;
          m->SetFloat(k, x.get<float>());
          return true;
        }))
      return false;
  }
  if (auto it = v.find("vectors"); it != v.end()) {
    if (!ReadPropertyMap(*it, "vectors", e, [&](const std::string& k, const nlohmann::json& x) {
          Vec4 vec(0);
          if (!detail::ReadFloats(x, &vec.x, 4, e)) return false;
          m->SetVector(k, vec);
          return true;
        }))
      return false;
  }
  if (auto it = v.find("colors"); it != v.end()) {
    if (!ReadPropertyMap(*it, "colors", e, [&](const std::string& k, const nlohmann::json& x) {
          Color c;
          if (!ReadColor(x, c, e)) return false;
          m->SetColor(k, c);
          return true;
        }))
      return false;
  }
  out = std::move(m);
  return true;
}

namespace detail {

bool RendererColorField::Read(const nlohmann::json& v, std::string& e) const {
  Color c;
  if (!ReadColor(v, c, e)) return false;
  owner->dataColor_ = c;
  owner->ApplyDataColor();
  return true;
}

bool RendererMaterialsField::Read(const nlohmann::json& v, std::string& e) const {
  if (!v.is_array()) return e = "expected a list of materials", false;
  if (v.size() > kMaxSlots) return e = "too many materials", false;
  std::vector<std::shared_ptr<Material>> list(v.size());
  for (std::size_t i = 0; i < v.size(); ++i)
    if (!ReadMaterial(v[i], list[i], e)) return e = "[" + std::to_string(i) + "] " + e, false;
  owner->SetMaterials(std::move(list));
  owner->ApplyDataColor();
  return true;
}

}  // namespace detail

void RegisterRenderComponents() {
  auto& registry = ComponentRegistry::Instance();
  ComponentRegistry::RegisterEnum<Primitive>({{"Cube", Primitive::Cube},
                                              {"Sphere", Primitive::Sphere},
                                              {"Capsule", Primitive::Capsule},
                                              {"Cylinder", Primitive::Cylinder},
                                              {"Plane", Primitive::Plane},
                                              {"Quad", Primitive::Quad}});

  registry.Register<Camera>("Camera")
      .Field("fieldOfView", &Camera::fieldOfView)
      .Field("nearClipPlane", &Camera::nearClipPlane)
      .Field("farClipPlane", &Camera::farClipPlane)
      .Field("backgroundColor", &Camera::backgroundColor);

  registry.Register<Light>("Light").Field("color", &Light::color).Field("intensity", &Light::intensity);

  registry.Register<MeshRenderer>("MeshRenderer")
      .Field("primitive", &MeshRenderer::primitive)
      .Field<detail::RendererColorField>("color", &MeshRenderer::colorField_)
      .Field<detail::RendererMaterialsField>("materials", &MeshRenderer::materialsField_);

  registry.Register<SkinnedMeshRenderer>("SkinnedMeshRenderer")
      .Field("blendShapes", &SkinnedMeshRenderer::blendShapes)
      .Field("blendShapeWeights", &SkinnedMeshRenderer::blendShapeWeights)
      .Field("localBounds", &SkinnedMeshRenderer::localBounds)
      .Field<detail::RendererColorField>("color", &SkinnedMeshRenderer::colorField_)
      .Field<detail::RendererMaterialsField>("materials", &SkinnedMeshRenderer::materialsField_);
}

}  // namespace platform
