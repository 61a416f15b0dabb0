#pragma once

#include <string>

#include "platform/physics/Layers.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/ComponentRegistry.h"

namespace platform {

// Layer masks in content: a number (the bits; -1 for every layer) or a list of layer names.
template <>
struct FieldCodec<LayerMask> {
  static bool Read(const nlohmann::json& v, LayerMask& out, FieldReader&, std::string& error);
};

// Body constraints in content: a number (the bits), one name or a list of names
// ("FreezePositionX" ... "FreezeRotationZ", "FreezePosition", "FreezeRotation", "FreezeAll", "None").
template <>
struct FieldCodec<RigidBodyConstraints> {
  static bool Read(const nlohmann::json& v, RigidBodyConstraints& out, FieldReader&, std::string& error);
};

}  // namespace platform
