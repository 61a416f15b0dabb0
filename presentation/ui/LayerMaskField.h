#pragma once

#include <string>

#include "platform/physics/Layers.h"
#include "platform/scene/ComponentRegistry.h"

// Layer masks in scene and template files: the bits as a whole number, or a list of layer
// names ("Default", "UI"); an unknown name fails the file rather than masking silently.
template <>
struct platform::FieldCodec<platform::LayerMask> {
  static bool Read(const nlohmann::json& v, platform::LayerMask& out, FieldReader&, std::string& error) {
    if (v.is_number_integer()) {
      auto bits = v.get<long long>();
      if (bits < -1 || bits > 0xFFFFFFFFll) return error = "layer mask out of range", false;
      out = bits == -1 ? LayerMask::Everything() : LayerMask{static_cast<std::uint32_t>(bits)};
      return true;
    }
    if (!v.is_array()) return error = "expected a layer mask (bits or a list of layer names)", false;
    LayerMask mask = LayerMask::Nothing();
    for (const auto& name : v) {
      if (!name.is_string()) return error = "expected a layer name", false;
      int layer = Layers::NameToLayer(name.get_ref<const std::string&>());
      if (layer < 0) return error = "unknown layer '" + name.get<std::string>() + "'", false;
      mask = mask | LayerMask::Of(layer);
    }
    out = mask;
    return true;
  }
};
