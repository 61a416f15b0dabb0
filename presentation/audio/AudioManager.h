#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/base/Event.h"
#include "platform/net/HttpClient.h"
#include "platform/routines/Routine.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

// The game's audio service: effects, voice and looping music on three non-positional sources of
// the persistent object "AudioManager", and the clips the level downloads by URL. Made on first
// use of Instance(); the activity stop destroys the object by name and the next use makes a new,
// empty one. Main thread only.
//
// Voice lines are not queued: PlayVo sounds at once over whatever speaks. Only the clips of
// sequences count as queued, so IsVoPlayingOrQueued() stays true from PlaySequentiallyAfterDelays
// until its last clip has ended, silent delays included. A missing or destroyed clip makes a play
// operation do nothing.
class AudioManager : public platform::Component {
  QV_COMPONENT(AudioManager)

 public:
  static void Register();

  using ClipCallback = std::function<void(platform::AudioClipPtr clip)>;

  static constexpr const char* kObjectName = "AudioManager";
  // Preload downloads under way at once.
  static constexpr int MaxConcurrentAudioDownloads = 5;
  // Downloaded clips turned into playable clips in one frame.
  static constexpr int MaxDecodesPerFrame = 5;

  // The service of the current world, made when missing; null without a world. Valid for this
  // frame only: keep a Ref across frames.
  static AudioManager* Instance();

  void PlaySfx(const platform::AudioClipPtr& clip, float volume = 1.0f);
  void PlayOneShot(const platform::AudioClipPtr& clip, float volume = 1.0f);
  // Sounds over any voice line already playing; neither is cut.
  void PlayVo(const platform::AudioClipPtr& clip, float volume = 1.0f);
  // The line after `delay` seconds of game time; not counted as queued while it waits.
  void PlayVoAfterDelay(const platform::AudioClipPtr& clip, float delay = 1.0f, float volume = 1.0f);
  // The effect at once, the voice delayBetween later (at once without an effect).
  void PlaySfxThenVo(const platform::AudioClipPtr& sfxClip, const platform::AudioClipPtr& voClip,
                     float delayBetween = 0.1f, float sfxVolume = 1.0f, float voVolume = 1.0f);
  void PlayLevelCompletionAudio(const platform::AudioClipPtr& sfxClip, const platform::AudioClipPtr& voClip,
                                float sfxVolume = 1.0f, float voVolume = 1.0f);
  // Waits delay i, then plays clip i and waits its length; a missing clip only counts down.
  // The lists must have the same length.
  void PlaySequentiallyAfterDelays(const std::vector<platform::AudioClipPtr>& voClips,
                                   const std::vector<float>& delays, float volume = 1.0f);
  // Cuts the voice channel; running sequences go on counting.
  void StopVo();
  void StopAll();
  bool IsVoPlaying() const;
  bool HasQueuedVoClips() const;
  bool IsVoPlayingOrQueued() const;

  // Replaces the music and loops it.
  void PlayBgm(const platform::AudioClipPtr& clip, float volume = 0.5f);
  void StopBgm();
  bool IsBgmPlaying() const;

  // The clip at the URL, downloaded once: later and concurrent requests share the download.
  // The callback gets null when the download or the decode fails; it always comes.
  void DownloadAudioClip(const std::string& url, ClipCallback callback);
  // Downloads the "http" entries into the cache, at most MaxConcurrentAudioDownloads at once,
  // and calls back once when every entry has been skipped or has finished.
  void PreloadAudioClips(std::vector<std::string> urls, std::function<void()> callback = {});
  platform::AudioClipPtr GetCachedAudioClip(const std::string& url) const;
  // Destroys every downloaded clip; holders then read them as missing.
  void ClearAudioCache();

  // State for diagnostics and tests.
  int QueuedVoClips() const { return state_->queuedVoClips; }
  int ActiveDownloads() const { return state_->activeDownloads; }
  bool IsDownloading(const std::string& url) const;
  platform::AudioSource* SfxSource() const { return state_->sfx.Get(); }
  platform::AudioSource* VoSource() const { return state_->vo.Get(); }
  platform::AudioSource* BgmSource() const { return state_->bgm.Get(); }
  // Each line the voice source starts, with its volume, as it starts.
  static inline platform::Event<const platform::AudioClip&, float> OnVoStarted;

  void OnCreate() override;
  void OnLateUpdate() override;
  void OnDestroy() override;

 private:
  struct PreloadState {
    int completedDownloads = 0;
    int totalDownloads = 0;
    std::function<void()> callback;
  };
  struct State {
    platform::Ref<platform::AudioSource> sfx, vo, bgm;
    bool initialized = false;
    std::unordered_map<std::string, platform::AudioClipPtr> audioCache;  // by URL, exact
    std::unordered_map<std::string, bool> downloadingUrls;  // true while that URL's download runs
    int activeDownloads = 0;
    int decodesThisFrame = 0;
    int queuedVoClips = 0;
    std::vector<platform::HttpRequest> requests;  // in flight, cancelled at teardown
  };

  static platform::Ref<AudioManager>& InstanceRef();
  void InitializeIfNeeded();
  bool CanRunRoutines() const;

  platform::Routine DelayedVo(platform::AudioClipPtr clip, float delay, float volume);
  platform::Routine Sequence(std::vector<platform::AudioClipPtr> clips, std::vector<float> delays, float volume);
  platform::Routine Download(std::string url, ClipCallback callback);
  platform::Routine WaitForDownload(std::string url, ClipCallback callback);
  platform::Routine Preload(std::vector<std::string> urls, std::shared_ptr<PreloadState> preload);
  void FinishPreloadEntry(const std::shared_ptr<PreloadState>& preload);

  platform::Transient<State> state_;
};
