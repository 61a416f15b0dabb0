#include "presentation/audio/AudioServiceComponents.h"

#include "platform/scene/ComponentRegistry.h"
#include "presentation/audio/AudioManager.h"
#include "presentation/audio/GenericAudioPlayer.h"
#include "presentation/audio/ParticleAudioPlayer.h"

namespace Quorvel {

void RegisterAudioServiceComponents() {
  auto& registry = platform::ComponentRegistry::Instance();
  registry.Register<AudioManager>("AudioManager");
  registry.Register<GenericAudioPlayer>("GenericAudioPlayer")
      .Field("cooldownTime", &GenericAudioPlayer::cooldownTime)
      .Method("PlayDropZoneAppearSFX", &GenericAudioPlayer::PlayDropZoneAppearSFX)
      .Method("PlayDropZoneExitSFX", &GenericAudioPlayer::PlayDropZoneExitSFX);
  registry.Register<ParticleAudioPlayer>("ParticleAudioPlayer")
      .Field("contentRegistryKeys", &ParticleAudioPlayer::contentRegistryKeys);
}

}  // namespace Quorvel
