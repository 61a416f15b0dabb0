#pragma once

#include <string>
#include <type_traits>

#include "platform/fx/ParticleSystem.h"
#include "platform/scene/ComponentRegistry.h"

namespace platform {

// Particle settings are objects whose keys are the module's member names, e.g.
//   "main": {"duration": 2, "loop": false, "startLifetime": [0.5, 1.5], "maxParticles": 50,
//            "simulationSpace": "World", "startColor": [1, 0.5, 0, 1]}
//   "emission": {"rateOverTime": 0, "bursts": [{"time": 0, "count": 12}]}
// A MinMaxCurve reads from a number (constant), [min, max] (two constants), or an object
// {"mode": "Curve", "curve": [[t, v], [t, v, inTangent, outTangent], ...], "multiplier": 1,
//  "curveMin": [...], "constant": 0, "constantMin": 0, "constantMax": 0}.
template <class S>
inline constexpr bool kParticleSettings =
    std::is_same_v<S, MainModule> || std::is_same_v<S, EmissionModule> || std::is_same_v<S, ShapeModule> ||
    std::is_same_v<S, ColorOverLifetimeModule> || std::is_same_v<S, TextureSheetModule> || std::is_same_v<S, Burst>;

template <class S>
struct FieldCodec<S, std::enable_if_t<kParticleSettings<S>>> {
  static bool Read(const nlohmann::json& v, S& out, FieldReader& r, std::string& error);
};

}  // namespace platform
