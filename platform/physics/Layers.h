#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace platform {

// The 32 object layers. The built-in ones are fixed because the engine itself relies on them
// ("Ignore Raycast" is left out of the default ray-cast mask); content names the others.
class Layers {
 public:
  static constexpr int kCount = 32;
  static constexpr int kDefault = 0;
  static constexpr int kTransparentFX = 1;
  static constexpr int kIgnoreRaycast = 2;
  static constexpr int kWater = 4;
  static constexpr int kUI = 5;

  // Names a free layer. False for an index out of range, a built-in layer, an empty name or a
  // name another layer already has.
  static bool Define(int index, std::string_view name);
  // -1 for an unknown name.
  static int NameToLayer(std::string_view name);
  // "" for an unnamed or out-of-range layer.
  static std::string LayerToName(int layer);
  // Drops every name content gave; the built-in names stay (tests).
  static void ResetToBuiltIn();
};

// A set of layers, one bit per layer index.
struct LayerMask {
  std::uint32_t bits = 0;

  // Unknown names add nothing.
  static LayerMask GetMask(std::initializer_list<std::string_view> names);
  static constexpr LayerMask Everything() { return LayerMask{0xFFFFFFFFu}; }
  static constexpr LayerMask Nothing() { return LayerMask{0}; }
  static constexpr LayerMask Of(int layer) {
    return layer >= 0 && layer < Layers::kCount ? LayerMask{1u << layer} : LayerMask{0};
  }
  constexpr bool Contains(int layer) const { return layer >= 0 && layer < Layers::kCount && (bits >> layer) & 1u; }

  constexpr LayerMask operator|(LayerMask o) const { return LayerMask{bits | o.bits}; }
  constexpr LayerMask operator&(LayerMask o) const { return LayerMask{bits & o.bits}; }
  constexpr LayerMask operator~() const { return LayerMask{~bits}; }
  constexpr bool operator==(const LayerMask&) const = default;
};

// What a ray cast sees unless told otherwise: every layer but "Ignore Raycast".
inline constexpr LayerMask kDefaultRaycastLayers{~(1u << Layers::kIgnoreRaycast)};

}  // namespace platform
