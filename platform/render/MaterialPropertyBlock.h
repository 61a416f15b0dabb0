#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/base/Math.h"

namespace platform {

// Number of a property name, the same for the whole run; look it up once and keep it.
int PropertyId(std::string_view name);
// The name of an id from PropertyId; "" for an unknown id.
std::string PropertyName(int id);

// Named float and vector properties, the store of materials and property blocks. Colours are
// vectors (r, g, b, a), so a colour reads back as a vector and the other way round. Unset
// properties read as 0.
class MaterialProperties {
 public:
  void SetFloat(int id, float v) { floats_[id] = v; }
  void SetFloat(std::string_view name, float v) { SetFloat(PropertyId(name), v); }
  float GetFloat(int id) const {
    auto it = floats_.find(id);
    return it == floats_.end() ? 0.0f : it->second;
  }
  float GetFloat(std::string_view name) const { return GetFloat(PropertyId(name)); }

  void SetVector(int id, Vec4 v) { vectors_[id] = v; }
  void SetVector(std::string_view name, Vec4 v) { SetVector(PropertyId(name), v); }
  Vec4 GetVector(int id) const {
    auto it = vectors_.find(id);
    return it == vectors_.end() ? Vec4(0) : it->second;
  }
  Vec4 GetVector(std::string_view name) const { return GetVector(PropertyId(name)); }

  void SetColor(int id, Color c) { SetVector(id, Vec4(c.r, c.g, c.b, c.a)); }
  void SetColor(std::string_view name, Color c) { SetColor(PropertyId(name), c); }
  Color GetColor(int id) const {
    const Vec4 v = GetVector(id);
    return Color{v.x, v.y, v.z, v.w};
  }
  Color GetColor(std::string_view name) const { return GetColor(PropertyId(name)); }

  bool HasFloat(int id) const { return floats_.count(id) != 0; }
  bool HasVector(int id) const { return vectors_.count(id) != 0; }
  bool HasProperty(int id) const { return HasFloat(id) || HasVector(id); }
  bool HasProperty(std::string_view name) const { return HasProperty(PropertyId(name)); }

  bool IsEmpty() const { return floats_.empty() && vectors_.empty(); }
  void Clear() {
    floats_.clear();
    vectors_.clear();
  }

  bool operator==(const MaterialProperties&) const = default;

 private:
  std::unordered_map<int, float> floats_;
  std::unordered_map<int, Vec4> vectors_;
};

// Per-renderer overrides of material properties that leave the materials untouched. Setting a
// block on a renderer replaces the one it had, so a fresh block clears earlier overrides.
class MaterialPropertyBlock : public MaterialProperties {};

}  // namespace platform
