#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/base/Math.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/scene/Ref.h"
#include "platform/ui/Graphic.h"

namespace Quorvel::Engine {

// Draws the particles of the particle system on the same object as quads into its own UI
// mesh, so effects can appear inside a screen-space interface. The system's own renderer is
// switched off; the simulation is advanced here on unscaled time, in the after-frame step with
// `fixedTime`, else in the frame step. Placed in scenes; no code calls it.
//
// Texture sheets are read defensively: a zero start lifetime counts as the end of life, and a
// sheet without frames or tiles draws the whole `imageUV` rectangle.
class UI_ParticleSystem : public platform::Graphic {
  QV_COMPONENT(UI_ParticleSystem)
 public:
  static constexpr const char* kFallbackShader = "UI Extensions/Particles/Additive";

  UI_ParticleSystem() = default;
  UI_ParticleSystem(const UI_ParticleSystem&) = default;
  static void Register();

  bool fixedTime = true;

  void StartParticleEmission();
  void StopParticleEmission();   // stops emitting and clears
  void PauseParticleEmission();  // stops emitting; living particles stay

  // x0, y0, x1, y1 of the texture for a particle.
  std::array<float, 4> TextureRect(const platform::Particle& particle) const;
  const std::array<float, 4>& ImageUV() const { return imageUV; }
  int TextureSheetAnimationFrames() const { return textureSheetAnimationFrames; }

  std::string MainTextureName() const override;
  void OnCreate() override;
  void OnUpdate() override;
  void OnLateUpdate() override;

 protected:
  void OnPopulateMesh(platform::VertexHelper& vh) override;

 private:
  bool Initialize();
  void Advance();
  void DrawParticle(const platform::Particle& particle, platform::VertexHelper& vh) const;
  float SheetProgress(const platform::Particle& particle) const;

  platform::Ref<platform::ParticleSystem> _particleSystem;
  // Read buffer, one entry per possible particle; allocated once per initialisation.
  platform::Transient<std::vector<platform::Particle>> particles;
  std::array<float, 4> imageUV{0, 0, 0, 0};
  int textureSheetAnimationFrames = 0;
  platform::Vec2 textureSheetAnimationFrameSize{0, 0};
  bool isInitialized = false;
};

}  // namespace Quorvel::Engine
