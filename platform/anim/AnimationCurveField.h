#pragma once

#include <string>

#include "platform/anim/AnimationCurve.h"
#include "platform/scene/ComponentRegistry.h"

namespace platform {

// A curve in a scene file: a list of keys, each [time, value] or [time, value, inTangent,
// outTangent]; at most 1024 keys. Shared by every component with a curve field.
template <>
struct FieldCodec<AnimationCurve> {
  static bool Read(const nlohmann::json& v, AnimationCurve& out, FieldReader& reader, std::string& error);
};

}  // namespace platform
