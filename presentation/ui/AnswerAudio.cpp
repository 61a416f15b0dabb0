/*
 * Sends the sound requests of the answer controls to one of two places, chosen afresh at each call
 * by a single flag: the installed backend's functions, or the game's AudioManager and published
 * audio content. Install and Uninstall swap the backend and set the flag with it, so the next call
 * already sees the change.
 */
#include "presentation/ui/AnswerAudio.h"

#include <utility>

#include "core/content/AddressableContent.h"
#include "presentation/audio/AudioManager.h"

namespace Quorvel::Engine::UI {

namespace {
// Built on first use, so Install may run during another file's static initialisation without
// meeting an unbuilt backend.
AnswerAudio::Backend& Current() {
  static AnswerAudio::Backend backend;
  return backend;
}
bool installed = false;
}  // namespace

void AnswerAudio::Install(Backend backend) {
  Current() = std::move(backend);
  installed = true;
}

void AnswerAudio::Uninstall() {
  Current() = Backend{};
  installed = false;
}

bool AnswerAudio::HasInstalledBackend() { return installed; }

// Without an installed backend the game's audio service and published sounds answer.

void AnswerAudio::PlayVo(const Clip& clip, float volume) {
  if (!clip) return;
  if (installed) {
    // Calling an empty std::function would throw. A backend that lacks this function stays silent
    // and does not fall through to the AudioManager.
    if (Current().playVo) Current().playVo(clip, volume);
  } else if (AudioManager* audio = AudioManager::Instance()) {
    audio->PlayVo(clip, volume);
  }
}

void AnswerAudio::PlaySfx(const Clip& clip, float volume) {
  if (!clip) return;
  if (installed) {
    if (Current().playSfx) Current().playSfx(clip, volume);
  } else if (AudioManager* audio = AudioManager::Instance()) {
    audio->PlaySfx(clip, volume);
  }
}

void AnswerAudio::PlayVoSequence(const std::vector<Clip>& clips, const std::vector<float>& delays, float volume) {
  if (installed) {
    if (Current().playVoSequence) Current().playVoSequence(clips, delays, volume);
  } else if (AudioManager* audio = AudioManager::Instance(); audio && clips.size() == delays.size()) {
    // Clips and delays pair up by index, so lists of unequal length play nothing here. An
    // installed backend receives them unchecked.
    audio->PlaySequentiallyAfterDelays(clips, delays, volume);
  }
}

bool AnswerAudio::IsVoPlayingOrQueued() {
  if (installed) return Current().isVoPlayingOrQueued ? Current().isVoPlayingOrQueued() : false;
  AudioManager* audio = AudioManager::Instance();
  return audio && audio->IsVoPlayingOrQueued();
}

AnswerAudio::Clip AnswerAudio::ContentClip(std::string_view name) {
  if (installed) return Current().contentClip ? Current().contentClip(name) : nullptr;
  auto content = Content::AddressableContent::Audio;
  return content ? content->GetClipByName(name) : nullptr;
}

AnswerAudio::Clip AnswerAudio::ContentCountingClip(int n) {
  if (installed) return Current().contentCountingClip ? Current().contentCountingClip(n) : nullptr;
  auto content = Content::AddressableContent::Audio;
  return content ? content->GetCountingVoClip(n) : nullptr;
}

}  // namespace Quorvel::Engine::UI
