#pragma once

#include "platform/base/Math.h"
#include "platform/scene/World.h"

namespace platform {

// Lighting settings of the running scenes, one set per world (a fresh world starts from the
// defaults). The static accessors work on the current world; without one they read the
// defaults and a set does nothing.
class RenderSettings final : public FrameService {
 public:
  static constexpr Color kDefaultAmbientLight{0.2f, 0.2f, 0.2f, 1.0f};

  explicit RenderSettings(World&) {}

  static Color AmbientLight();
  static void SetAmbientLight(Color c);

  Color ambientLight = kDefaultAmbientLight;

  void OnPhase(FramePhase, World&) override {}
};

}  // namespace platform
