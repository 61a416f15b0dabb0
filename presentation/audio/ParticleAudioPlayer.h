#pragma once

#include <string>
#include <vector>

#include "platform/fx/ParticleSystem.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

// Sounds one random clip of its list in every frame in which its particle system has more
// particles than in the frame before.
class ParticleAudioPlayer : public platform::Component {
  QV_COMPONENT(ParticleAudioPlayer)

 public:
  static void Register();

  // Property names of the audio content's clips ("SfxObjectCollide"), matched exactly.
  std::vector<std::string> contentRegistryKeys;
  int previousNumberOfParticles = 0;

  void OnCreate() override;
  void OnStart() override;
  void OnUpdate() override;

 private:
  void PlayRandomClip() const;

  platform::Transient<platform::Ref<platform::ParticleSystem>> particleSystem_;
};
