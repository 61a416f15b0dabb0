/*
 * Registers the audio manager and the two scene sound players with the component registry, through
 * each type's own Register function.
 */
#include "presentation/audio/AudioServiceComponents.h"

#include "presentation/audio/AudioManager.h"
#include "presentation/audio/GenericAudioPlayer.h"
#include "presentation/audio/ParticleAudioPlayer.h"

namespace Quorvel {

void RegisterAudioServiceComponents() {
  AudioManager::Register();
  GenericAudioPlayer::Register();
  ParticleAudioPlayer::Register();
}

}  // namespace Quorvel
