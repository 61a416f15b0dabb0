#include "platform/audio/AudioComponents.h"

#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/scene/ComponentRegistry.h"

namespace platform {

void RegisterAudioComponents() {
  auto& r = ComponentRegistry::Instance();
  r.Register<AudioSource>("AudioSource")
      .Field("volume", &AudioSource::volume)
      .Field("loop", &AudioSource::loop)
      .Field("playOnAwake", &AudioSource::playOnAwake)
      .Field("spatialBlend", &AudioSource::spatialBlend)
      .Method("Play", &AudioSource::Play)
      .Method("Stop", &AudioSource::Stop);
  r.Register<AudioListener>("AudioListener");
}

}  // namespace platform
