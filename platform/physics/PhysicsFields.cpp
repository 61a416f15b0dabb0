/*
 * Turns JSON values from content into layer masks and body constraints. Both readers accept an
 * integer of raw bits or a list of names, and constraints also a single name. The result is
 * assigned to out only after the value has passed its checks, so a failed read returns false with
 * a message in error and leaves out as it was.
 */
#include "platform/physics/PhysicsFields.h"

#include <utility>

namespace platform {
namespace {

const std::pair<const char*, RigidBodyConstraints> kConstraintNames[] = {
    {"None", RigidBodyConstraints::None},
    {"FreezePositionX", RigidBodyConstraints::FreezePositionX},
    {"FreezePositionY", RigidBodyConstraints::FreezePositionY},
    {"FreezePositionZ", RigidBodyConstraints::FreezePositionZ},
    {"FreezeRotationX", RigidBodyConstraints::FreezeRotationX},
    {"FreezeRotationY", RigidBodyConstraints::FreezeRotationY},
    {"FreezeRotationZ", RigidBodyConstraints::FreezeRotationZ},
    {"FreezePosition", RigidBodyConstraints::FreezePosition},
    {"FreezeRotation", RigidBodyConstraints::FreezeRotation},
    {"FreezeAll", RigidBodyConstraints::FreezeAll},
};

bool ConstraintByName(const nlohmann::json& v, RigidBodyConstraints& out, std::string& error) {
  if (!v.is_string()) return error = "expected a constraint name", false;
  for (auto& [name, value] : kConstraintNames)
    if (detail::EqualsNoCase(v.get_ref<const std::string&>(), name)) {
      out = value;
      return true;
    }
  return error = "unknown constraint " + v.dump(), false;
}

}  // namespace

bool FieldCodec<LayerMask>::Read(const nlohmann::json& v, LayerMask& out, FieldReader&, std::string& error) {
  if (v.is_number_integer()) {
    const long long bits = v.get<long long>();
    // Takes signed and unsigned spellings of 32 bits: -1 converts to 0xFFFFFFFF, the same mask as
    // 4294967295.
    if (bits < -2147483648LL || bits > 0xFFFFFFFFLL) return error = "layer mask out of range", false;
    out = LayerMask{static_cast<std::uint32_t>(bits)};
    return true;
  }
  if (!v.is_array()) return error = "expected a number or a list of layer names", false;
  if (v.size() > static_cast<std::size_t>(Layers::kCount)) return error = "too many layer names", false;
  LayerMask m;
  for (auto& n : v) {
    // An entry that is not a string becomes -1 and fails like an unknown name.
    const int layer = n.is_string() ? Layers::NameToLayer(n.get_ref<const std::string&>()) : -1;
    if (layer < 0) return error = "unknown layer " + n.dump(), false;
    m = m | LayerMask::Of(layer);
  }
  out = m;
  return true;
}

bool FieldCodec<RigidBodyConstraints>::Read(const nlohmann::json& v, RigidBodyConstraints& out, FieldReader&,
                                            std::string& error) {
  if (v.is_number_integer()) {
    const long long bits = v.get<long long>();
    // A bit outside FreezeAll fails the read instead of being masked off.
    if (bits < 0 || (bits & ~static_cast<long long>(RigidBodyConstraints::FreezeAll)) != 0)
      return error = "constraint bits out of range", false;
    out = static_cast<RigidBodyConstraints>(bits);
    return true;
  }
  if (v.is_string()) return ConstraintByName(v, out, error);
  // An empty list passes and yields None; names are OR-ed, so repeats change nothing.
  if (!v.is_array() || v.size() > 16) return error = "expected a number, a name or a list of names", false;
  RigidBodyConstraints all = RigidBodyConstraints::None;
  for (auto& n : v) {
    RigidBodyConstraints one;
    if (!ConstraintByName(n, one, error)) return false;
    all = all | one;
  }
  out = all;
  return true;
}

}  // namespace platform
