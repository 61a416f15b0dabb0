#pragma once

#include <cstdint>

#include "platform/audio/AudioClip.h"
#include "platform/scene/Component.h"

namespace platform {

class AudioMixer;

// Plays a clip (music, a looping bed) and any number of overlapping one-shots. Playback
// follows the unscaled clock (see AudioMixer). Disabling or destroying the source cuts it.
class AudioSource : public Component {
  QV_COMPONENT(AudioSource)

 public:
  static void Register();

  AudioClipPtr clip;        // the main clip, used by Play()
  float volume = 1;         // 0..1; applies to the main clip and the one-shots, also while playing
  bool loop = false;        // the main clip repeats until Stop()
  bool playOnAwake = true;  // Play() when the source is enabled with a clip
  float spatialBlend = 0;   // 0 = non-positional; kept as data, every source mixes flat

  // Restarts the main clip from its start; one-shots already sounding go on.
  void Play();
  // Cuts every sound of this source, one-shots included.
  void Stop();
  // One more voice over whatever sounds; two started in the same frame are both heard.
  void PlayOneShot(const AudioClipPtr& oneShot, float volumeScale = 1.0f);
  // True while the main clip or any one-shot sounds.
  bool IsPlaying() const;
  // Seconds into the main clip; 0 when it is not sounding.
  double Time() const;
  // Replaces the main clip, stopping it; null clears it.
  void SetClip(AudioClipPtr newClip);

  void OnEnable() override;
  void OnLateUpdate() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  AudioMixer* Mixer(bool create) const;
  std::uint64_t SourceId();
  void Sync() const;  // pushes volume and loop to the voices

  Transient<std::uint64_t> sourceId_;   // mixer's id of this source, made on first play
  Transient<std::uint64_t> mainVoice_;  // voice of the main clip, 0 when none
};

}  // namespace platform
