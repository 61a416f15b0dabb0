/*
 * Plays a container's appear and exit sounds, each held back by a cooldown. Both methods pass
 * their clip and their own time stamp to one helper, so an appear sound never silences an exit
 * sound.
 */
#include "presentation/audio/GenericAudioPlayer.h"

#include "core/content/AddressableContent.h"
#include "platform/base/Time.h"
#include "platform/scene/ComponentRegistry.h"
#include "presentation/audio/AudioManager.h"

namespace {

using ClipMember = Quorvel::Config::AudioClipPtr Quorvel::Content::AudioContent::*;

// The member pointer names the clip, so it is read only once the content is known to be loaded.
// The stamp comes by reference, as it is updated here.
void PlayWithCooldown(ClipMember clip, float cooldown, float& lastTime) {
  const auto& audio = Quorvel::Content::AddressableContent::Audio;
  if (!audio) return;
  const float now = static_cast<float>(platform::Time::GameTime());
  // With a cooldown of 0.1 and a last sound at 5.00, a call at 5.05 is dropped and one at 5.12
  // plays. Dropped calls leave the stamp alone, so a steady stream cannot postpone the next sound.
  if (now - lastTime < cooldown) return;
  if (AudioManager* manager = AudioManager::Instance()) manager->PlaySfx((*audio).*clip, 1.0f);
  lastTime = now;
}

}  // namespace

void GenericAudioPlayer::PlayDropZoneAppearSFX() {
  PlayWithCooldown(&Quorvel::Content::AudioContent::SfxContainerSpawn, cooldownTime, lastContainerSpawnTime_);
}

void GenericAudioPlayer::PlayDropZoneExitSFX() {
  PlayWithCooldown(&Quorvel::Content::AudioContent::SfxContainerExit, cooldownTime, lastContainerExitTime_);
}

void GenericAudioPlayer::ResetCooldowns() {
  lastContainerSpawnTime_ = 0;
  lastContainerExitTime_ = 0;
}

void GenericAudioPlayer::Register() {
  platform::ComponentRegistry::Instance()
      .Register<GenericAudioPlayer>("GenericAudioPlayer")
      .Field("cooldownTime", &GenericAudioPlayer::cooldownTime)
      .Method("PlayDropZoneAppearSFX", &GenericAudioPlayer::PlayDropZoneAppearSFX)
      .Method("PlayDropZoneExitSFX", &GenericAudioPlayer::PlayDropZoneExitSFX);
}
