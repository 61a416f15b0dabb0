/*
 * Forwards to the static Register of both audio components, which fill the shared
 * ComponentRegistry.
 */
#include "platform/audio/AudioComponents.h"

#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"

namespace platform {

void RegisterAudioComponents() {
  AudioSource::Register();
  AudioListener::Register();
}

}  // namespace platform
