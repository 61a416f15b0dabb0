#pragma once

namespace platform {

// Registers Animator (fields "controller" as an inline controller document, "speed") and
// ParticleSystem (fields "main", "emission", "shape", "colorOverLifetime",
// "textureSheetAnimation", "useAutoRandomSeed", "randomSeed", "rendererEnabled"), with the
// enumerations their settings use. Safe to call more than once.
//
// Particle settings are objects whose keys are the module's member names, e.g.
//   "main": {"duration": 2, "loop": false, "startLifetime": [0.5, 1.5], "maxParticles": 50,
//            "simulationSpace": "World", "startColor": [1, 0.5, 0, 1]}
//   "emission": {"rateOverTime": 0, "bursts": [{"time": 0, "count": 12}]}
// A MinMaxCurve reads from a number (constant), [min, max] (two constants), or an object
// {"mode": "Curve", "curve": [[t, v], [t, v, inTangent, outTangent], ...], "multiplier": 1,
//  "curveMin": [...], "constant": 0, "constantMin": 0, "constantMax": 0}.
void RegisterAnimFxComponents();

}  // namespace platform
