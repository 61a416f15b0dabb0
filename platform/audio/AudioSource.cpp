/*
 * Plays a component's sounds by starting voices on the world's AudioMixer and keeping two ids. The
 * source id groups its voices so that Stop can cut them together, while mainVoice_ singles out the
 * main clip for restart, looping and time. Volume and loop are plain fields, which Sync pushes to
 * the mixer on late update and before queries.
 */
#include "platform/audio/AudioSource.h"

#include "platform/audio/AudioMixer.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"

namespace platform {

// With create false a missing mixer stays missing, so queries and Stop do not bring one into
// being.
AudioMixer* AudioSource::Mixer(bool create) const {
  World* w = GetWorld();
  if (!w) return nullptr;
  return create ? &w->Service<AudioMixer>() : w->FindService<AudioMixer>();
}

std::uint64_t AudioSource::SourceId() {
  if (*sourceId_ == 0) *sourceId_ = AudioMixer::NewSourceId();
  return *sourceId_;
}

void AudioSource::Sync() const {
  AudioMixer* m = Mixer(false);
  if (!m || *sourceId_ == 0) return;
  m->SetSourceVolume(*sourceId_, volume);
  if (*mainVoice_ != 0) m->SetLoop(*mainVoice_, loop);
}

void AudioSource::Play() {
  if (!IsAlive() || !IsActiveAndEnabled() || !IsPlayable(clip)) return;
  AudioMixer* m = Mixer(true);
  if (!m) return;
  // Without this the old voice would go on sounding under the restarted clip.
  if (*mainVoice_ != 0) m->StopVoice(*mainVoice_);
  *mainVoice_ = m->StartVoice(SourceId(), clip, volume, 1.0f, loop);
}

void AudioSource::Stop() {
  if (AudioMixer* m = Mixer(false); m && *sourceId_ != 0) m->StopSource(*sourceId_);
  *mainVoice_ = 0;
}

void AudioSource::PlayOneShot(const AudioClipPtr& oneShot, float volumeScale) {
  if (!IsAlive() || !IsActiveAndEnabled() || !IsPlayable(oneShot)) return;
  if (AudioMixer* m = Mixer(true)) m->StartVoice(SourceId(), oneShot, volume, volumeScale, false);
}

bool AudioSource::IsPlaying() const {
  AudioMixer* m = Mixer(false);
  if (!m || *sourceId_ == 0) return false;
  // A loop or volume changed earlier in the frame has to reach the voices before the answer is
  // taken.
  Sync();
  return m->IsSourceSounding(*sourceId_);
}

double AudioSource::Time() const {
  AudioMixer* m = Mixer(false);
  if (!m || *mainVoice_ == 0) return 0;
  Sync();
  return m->Position(*mainVoice_);
}

void AudioSource::SetClip(AudioClipPtr newClip) {
  // Stops by voice, not by source, so one-shots play on.
  if (AudioMixer* m = Mixer(false); m && *mainVoice_ != 0) m->StopVoice(*mainVoice_);
  *mainVoice_ = 0;
  clip = std::move(newClip);
}

void AudioSource::OnEnable() {
  if (playOnAwake && IsPlayable(clip)) Play();
}

// Field changes made during the frame reach the voices before the mixer's late phase.
void AudioSource::OnLateUpdate() { Sync(); }

void AudioSource::OnDisable() { Stop(); }

void AudioSource::OnDestroy() { Stop(); }

void AudioSource::Register() {
  ComponentRegistry::Instance()
      .Register<AudioSource>("AudioSource")
      .Field("volume", &AudioSource::volume)
      .Field("loop", &AudioSource::loop)
      .Field("playOnAwake", &AudioSource::playOnAwake)
      .Field("spatialBlend", &AudioSource::spatialBlend)
      .Method("Play", &AudioSource::Play)
      .Method("Stop", &AudioSource::Stop);
}

}  // namespace platform
