/*
 * Fills the level reader's three audio hooks with lambdas and hands them over in one call. Content
 * clips load by key as a routine, while URL downloads and preloads go to the audio manager, which
 * is looked up anew at each call. Where no routine or manager is to be had, each hook still
 * answers, so the reader is not left waiting.
 */
#include "presentation/audio/ContentAudioSources.h"

#include <utility>

#include "core/config/CidConfigLoader.h"
#include "core/content/AssetService.h"
#include "core/content/CoroutineRunner.h"
#include "platform/audio/AudioClip.h"
#include "presentation/audio/AudioManager.h"

namespace Quorvel {

void InstallContentAudioSources() {
  CidConfigLoader::AudioSources sources;
  sources.loadContentClip = [](const std::string& key, CidConfigLoader::ClipCallback onLoaded) {
    // Held in shared storage because both the load's completion and the fallback below need it;
    // moving it into the completion would leave the fallback empty.
    auto callback = std::make_shared<CidConfigLoader::ClipCallback>(std::move(onLoaded));
    auto started = CoroutineRunner::Run(AssetService::LoadAsset<platform::AudioClip>(
        key, [callback](platform::AudioClipPtr clip) {
          if (*callback) (*callback)(std::move(clip));
        }));
    // No world to run the load in: answer at once rather than never.
    if (!started && *callback) (*callback)(nullptr);
  };
  sources.downloadClip = [](const std::string& url, CidConfigLoader::ClipCallback onLoaded) {
    if (AudioManager* audio = AudioManager::Instance())
      audio->DownloadAudioClip(url, std::move(onLoaded));
    else if (onLoaded)
      onLoaded(nullptr);
  };
  sources.preloadClips = [](std::vector<std::string> urls, std::function<void()> onAllDone) {
    if (AudioManager* audio = AudioManager::Instance())
      audio->PreloadAudioClips(std::move(urls), std::move(onAllDone));
    else if (onAllDone)
      onAllDone();
  };
  CidConfigLoader::SetAudioSources(std::move(sources));
}

}  // namespace Quorvel
