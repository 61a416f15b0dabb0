/*
 * Watches the particle count of the system on its own object and plays a random clip whenever the
 * count has grown since the last frame. OnCreate finds the system, and OnUpdate compares and
 * stores the count. Clips are looked up by name at the moment of playing.
 */
#include "presentation/audio/ParticleAudioPlayer.h"

#include "core/content/AddressableContent.h"
#include "platform/base/Random.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "presentation/audio/AudioManager.h"

void ParticleAudioPlayer::OnCreate() { *particleSystem_ = Object().GetComponent<platform::ParticleSystem>(); }

void ParticleAudioPlayer::OnStart() { previousNumberOfParticles = 0; }

void ParticleAudioPlayer::OnUpdate() {
  platform::ParticleSystem* particles = particleSystem_->Get();
  if (!particles) return;
  const int count = particles->ParticleCount();
  if (count > previousNumberOfParticles) PlayRandomClip();
  // Stored when the count falls as well, so growth is measured from the latest frame. For counts
  // 5, 3, 4 the step to 4 sounds, though it is below the earlier 5.
  previousNumberOfParticles = count;
}

void ParticleAudioPlayer::PlayRandomClip() const {
  const auto& audio = Quorvel::Content::AddressableContent::Audio;
  if (!audio) return;
  std::vector<platform::AudioClipPtr> clips;
  for (const std::string& key : contentRegistryKeys) {
    // Empty names and clips that are missing or destroyed are left out before the draw, so every
    // pick is playable.
    if (key.empty()) continue;
    if (auto clip = audio->GetClipByName(key); clip && clip->Valid()) clips.push_back(std::move(clip));
  }
  if (clips.empty()) return;
  // A stream of its own, so particle sounds never shift the gameplay draws.
  static platform::Random random(0x5eed);
  // All players draw from the one static generator, and its fixed seed gives the same series of
  // numbers in each run.
  const int pick = random.Range(0, static_cast<int>(clips.size()));
  if (AudioManager* manager = AudioManager::Instance()) manager->PlaySfx(clips[static_cast<std::size_t>(pick)], 1.0f);
}

void ParticleAudioPlayer::Register() {
  platform::ComponentRegistry::Instance()
      .Register<ParticleAudioPlayer>("ParticleAudioPlayer")
      .Field("contentRegistryKeys", &ParticleAudioPlayer::contentRegistryKeys);
}
