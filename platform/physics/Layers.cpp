/*
 * Keeps one process-wide table of layer names, filled with the built-in ones on first use. Define
 * names the remaining slots, the lookups go from name to index and back, and GetMask joins named
 * layers into one mask.
 */
#include "platform/physics/Layers.h"

#include <array>

namespace platform {
namespace {

constexpr std::array<std::string_view, Layers::kCount> BuiltInNames() {
  std::array<std::string_view, Layers::kCount> n{};
  n[Layers::kDefault] = "Default";
  n[Layers::kTransparentFX] = "TransparentFX";
  n[Layers::kIgnoreRaycast] = "Ignore Raycast";
  n[Layers::kWater] = "Water";
  n[Layers::kUI] = "UI";
  return n;
}

std::array<std::string, Layers::kCount>& Table() {
  static std::array<std::string, Layers::kCount> table = [] {
    std::array<std::string, Layers::kCount> t;
    auto builtIn = BuiltInNames();
    for (int i = 0; i < Layers::kCount; ++i) t[i] = std::string(builtIn[i]);
    return t;
  }();
  return table;
}

// The index must already be in range; Define checks that first.
bool IsBuiltIn(int index) { return !BuiltInNames()[index].empty(); }

}  // namespace

bool Layers::Define(int index, std::string_view name) {
  if (index < 0 || index >= kCount || IsBuiltIn(index) || name.empty()) return false;
  auto& t = Table();
  for (int i = 0; i < kCount; ++i)
    if (i != index && t[i] == name) return false;
  t[index] = std::string(name);
  return true;
}

int Layers::NameToLayer(std::string_view name) {
  // Unnamed slots hold empty strings, so an empty name would otherwise match the first of them.
  if (name.empty()) return -1;
  auto& t = Table();
  for (int i = 0; i < kCount; ++i)
    if (t[i] == name) return i;
  return -1;
}

std::string Layers::LayerToName(int layer) {
  if (layer < 0 || layer >= kCount) return {};
  return Table()[layer];
}

void Layers::ResetToBuiltIn() {
  auto& t = Table();
  auto builtIn = BuiltInNames();
  for (int i = 0; i < kCount; ++i) t[i] = std::string(builtIn[i]);
}

LayerMask LayerMask::GetMask(std::initializer_list<std::string_view> names) {
  LayerMask m;
  for (auto n : names) m = m | Of(Layers::NameToLayer(n));
  return m;
}

}  // namespace platform
