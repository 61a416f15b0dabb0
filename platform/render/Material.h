#pragma once

#include <memory>
#include <string>

#include "platform/render/MaterialPropertyBlock.h"

namespace platform {

// A named set of shader properties. Materials are shared through std::shared_ptr: renderers
// that were given the same material see each other's changes until one of them asks for its
// own copy (Renderer::GetMaterial). Copying a Material makes an independent one.
class Material : public MaterialProperties {
 public:
  static constexpr const char* kDefaultShader = "Standard";
  static constexpr const char* kMainColor = "_Color";  // the property behind GetColor()

  explicit Material(std::string name = "", std::string shaderName = kDefaultShader);
  static std::shared_ptr<Material> Create(std::string name = "", std::string shaderName = kDefaultShader) {
    return std::make_shared<Material>(std::move(name), std::move(shaderName));
  }

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& ShaderName() const { return shader_; }
  void SetShaderName(std::string shader) { shader_ = std::move(shader); }

  // The main colour; white on a new material.
  Color GetColor() const { return MaterialProperties::GetColor(MainColorId()); }
  void SetColor(Color c) { MaterialProperties::SetColor(MainColorId(), c); }
  using MaterialProperties::GetColor;
  using MaterialProperties::SetColor;

  static int MainColorId();

 private:
  std::string name_;
  std::string shader_;
};

}  // namespace platform
