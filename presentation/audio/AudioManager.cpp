/*
 * Plays effects, voice lines and music through three sources on one object that outlives scene
 * loads, and fetches clips by URL into a cache. Instance() finds or makes the manager, and
 * InitializeIfNeeded builds the sources once. Delays, sequences, downloads and preloads are
 * routines that wait frame by frame and meet in one shared State: the cache, the per-URL marks and
 * the counters. A download fills the cache before it drops its mark, and waiters rely on that
 * order. Teardown stops the routines before it destroys the clips they might use.
 */
#include "presentation/audio/AudioManager.h"

#include <algorithm>
#include <exception>
#include <utility>

#include <fmt/format.h>

#include "platform/audio/AudioDecoder.h"
#include "platform/base/Failure.h"
#include "platform/base/Log.h"
#include "platform/base/TextForms.h"
#include "platform/base/Time.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"

namespace {

// A destroyed clip reads as missing.
bool Present(const platform::AudioClipPtr& clip) { return clip && clip->Valid(); }

// Callers' callbacks must not end a download half-way: the marks and counters after them
// still have to be set, or waiters for the same URL would wait for ever.
template <class F, class... A>
void CallGuarded(const F& fn, A&&... args) {
  // Calling an empty std::function would throw, so an empty callback is skipped and callers may
  // pass none.
  if (fn) platform::RunGuarded([&] { fn(std::forward<A>(args)...); });
}

}  // namespace

// The function-local static is built at the first call, so there is no start-up order to mind.
// Instance, OnCreate and OnDestroy all go through it.
platform::Ref<AudioManager>& AudioManager::InstanceRef() {
  static platform::Ref<AudioManager> instance;
  return instance;
}

AudioManager* AudioManager::Instance() {
  auto& instance = InstanceRef();
  AudioManager* current = instance.Get();
  // A handle may still lead to a component whose object is no longer alive, so both are checked
  // before the manager is reused.
  if (!current || !current->Object().IsAlive()) {
    platform::World* world = platform::World::Current();
    if (!world) return nullptr;
    platform::SceneObject& object = world->CreateObject(kObjectName);
    AudioManager& manager = object.AddComponent<AudioManager>();  // makes itself the instance
    instance = &manager;
    // Returns at once when OnCreate has already built the sources.
    manager.InitializeIfNeeded();
    current = &manager;
  }
  return current;
}

void AudioManager::OnCreate() {
  auto& instance = InstanceRef();
  // A second manager destroys its own object and leaves before it adds sources, so the first keeps
  // its cache, its music and its place as the instance.
  if (AudioManager* existing = instance.Get(); existing && existing != this) {
    GetWorld()->Destroy(&Object());
    return;
  }
  instance = this;
  InitializeIfNeeded();
}

void AudioManager::InitializeIfNeeded() {
  State& s = *state_;
  // OnCreate, Instance and PlayBgm all come through here. Without this check each pass would add
  // three more sources and lose hold of the playing ones.
  if (s.initialized) return;
  platform::SceneObject& object = Object();
  platform::AudioSource* sources[3];
  // The loop variable is a reference to the array slot, so the new source's pointer lands in the
  // array.
  for (auto*& source : sources) {
    source = &object.AddComponent<platform::AudioSource>();
    source->spatialBlend = 0;
    source->playOnAwake = false;
  }
  s.sfx = sources[0];
  s.vo = sources[1];
  s.bgm = sources[2];
  // Only the music source loops. Its volume set here lasts until PlayBgm writes its own.
  sources[2]->loop = true;
  sources[2]->volume = 0.5f;
  if (platform::World* world = GetWorld()) world->KeepAcrossLoads(object);
  s.initialized = true;
}

// Routines need a live component on an object active in the hierarchy. The download and preload
// entry points ask first, so that they can answer the caller directly when nothing could run.
bool AudioManager::CanRunRoutines() const { return IsAlive() && Object().ActiveInHierarchy(); }

// ------------------------------------------------------------------ playing

void AudioManager::PlaySfx(const platform::AudioClipPtr& clip, float volume) {
  if (!Present(clip)) return;
  if (auto* sfx = state_->sfx.Get()) sfx->PlayOneShot(clip, volume);
}

void AudioManager::PlayOneShot(const platform::AudioClipPtr& clip, float volume) { PlaySfx(clip, volume); }

void AudioManager::PlayVo(const platform::AudioClipPtr& clip, float volume) {
  if (!Present(clip)) return;
  auto* vo = state_->vo.Get();
  if (!vo) return;
  vo->PlayOneShot(clip, volume);
  // Reached only when the clip is present and the source has been told to play, so the clip can be
  // dereferenced and listeners hear only of lines that were started.
  OnVoStarted.RaiseLogged(*clip, volume);
}

void AudioManager::PlayVoAfterDelay(const platform::AudioClipPtr& clip, float delay, float volume) {
  StartRoutine(DelayedVo(clip, delay, volume));
}

// The parameters are taken by value because the routine outlives the call that started it, and
// references would dangle after the first wait. PlayVo checks the clip again after the delay, so
// one destroyed meanwhile stays silent.
platform::Routine AudioManager::DelayedVo(platform::AudioClipPtr clip, float delay, float volume) {
  if (delay > 0) co_await platform::WaitForSeconds(delay);
  PlayVo(clip, volume);
}

void AudioManager::PlaySfxThenVo(const platform::AudioClipPtr& sfxClip, const platform::AudioClipPtr& voClip,
                                 float delayBetween, float sfxVolume, float voVolume) {
  PlaySfx(sfxClip, sfxVolume);
  // The delay exists only to let the effect be heard first. With a missing effect there is nothing
  // to wait for, and the voice starts in this call.
  if (Present(sfxClip))
    PlayVoAfterDelay(voClip, delayBetween, voVolume);
  else
    PlayVo(voClip, voVolume);
}

void AudioManager::PlayLevelCompletionAudio(const platform::AudioClipPtr& sfxClip, const platform::AudioClipPtr& voClip,
                                            float sfxVolume, float voVolume) {
  PlaySfxThenVo(sfxClip, voClip, 0.2f, sfxVolume, voVolume);
}

void AudioManager::PlaySequentiallyAfterDelays(const std::vector<platform::AudioClipPtr>& voClips,
                                               const std::vector<float>& delays, float volume) {
  // Sequence indexes both lists with the same i, so three clips with two delays would read past
  // the end of the delays.
  if (voClips.size() != delays.size()) {
    platform::Log::Error("AudioManager: PlaySequentiallyAfterDelays requires voClips and delays arrays of the same length");
    return;
  }
  StartRoutine(Sequence(voClips, delays, volume));
}

platform::Routine AudioManager::Sequence(std::vector<platform::AudioClipPtr> clips, std::vector<float> delays,
                                         float volume) {
  // The whole list is counted before the first wait, so HasQueuedVoClips is already true during
  // the first delay. Sequences running side by side add to the same counter.
  state_->queuedVoClips += static_cast<int>(clips.size());
  for (std::size_t i = 0; i < clips.size(); ++i) {
    if (delays[i] > 0) co_await platform::WaitForSeconds(delays[i]);
    if (Present(clips[i])) {
      PlayVo(clips[i], volume);
      // Waiting out the clip's length puts the countdown after its end. With delays 0.5 and 1 and
      // clips of 2 and 3 seconds, the first line runs from 0.5 to 2.5 and the second from 3.5 to
      // 6.5, give or take a frame; the counter goes from 2 to 1 at 2.5 and to 0 at 6.5.
      co_await platform::WaitForSeconds(clips[i]->Length());
    }
    // Outside the check on purpose: a missing clip was counted at the start too, and must be taken
    // off or the counter would never return to zero.
    --state_->queuedVoClips;
  }
}

void AudioManager::StopVo() {
  if (auto* vo = state_->vo.Get()) vo->Stop();
}

void AudioManager::StopAll() {
  // Each handle reads null until the sources are built or once they are gone, hence the check per
  // source.
  for (auto* source : {state_->sfx.Get(), state_->vo.Get(), state_->bgm.Get()})
    if (source) source->Stop();
}

bool AudioManager::IsVoPlaying() const {
  auto* vo = state_->vo.Get();
  return vo && vo->IsPlaying();
}

bool AudioManager::HasQueuedVoClips() const { return state_->queuedVoClips > 0; }
bool AudioManager::IsVoPlayingOrQueued() const { return IsVoPlaying() || state_->queuedVoClips > 0; }

void AudioManager::PlayBgm(const platform::AudioClipPtr& clip, float volume) {
  if (!Present(clip)) return;
  // The music handle is empty until the sources exist, so they are made here if need be.
  InitializeIfNeeded();
  auto* bgm = state_->bgm.Get();
  if (!bgm) return;
  bgm->SetClip(clip);
  bgm->volume = volume;
  bgm->Play();
}

void AudioManager::StopBgm() {
  if (auto* bgm = state_->bgm.Get()) {
    bgm->Stop();
    // Letting go of the clip leaves the stopped source with no music to resume.
    bgm->SetClip(nullptr);
  }
}

bool AudioManager::IsBgmPlaying() const {
  auto* bgm = state_->bgm.Get();
  return bgm && bgm->IsPlaying();
}

// ------------------------------------------------------------------ downloads

void AudioManager::DownloadAudioClip(const std::string& url, ClipCallback callback) {
  State& s = *state_;
  if (url.empty()) {
    CallGuarded(callback, nullptr);
    return;
  }
  // A cached clip is answered inside this call, so the callback can run before DownloadAudioClip
  // returns. Callers must have their own state ready beforehand.
  if (auto cached = s.audioCache.find(url); cached != s.audioCache.end()) {
    CallGuarded(callback, cached->second);
    return;
  }
  if (!CanRunRoutines()) {
    // Nothing could wait for the download here; answer rather than leave the caller hanging.
    CallGuarded(callback, nullptr);
    return;
  }
  // A mark may stay in the map as false after its download has ended, so the value counts and not
  // just the key. After a failure the URL has a false mark and no cache entry, and falls through
  // to a fresh download.
  if (auto mark = s.downloadingUrls.find(url); mark != s.downloadingUrls.end() && mark->second) {
    StartRoutine(WaitForDownload(url, std::move(callback)));
    return;
  }
  // Marked before the routine starts, so a second request for the URL in the same frame joins this
  // download instead of opening another.
  s.downloadingUrls[url] = true;
  StartRoutine(Download(url, std::move(callback)));
}

platform::Routine AudioManager::WaitForDownload(std::string url, ClipCallback callback) {
  for (;;) {
    co_await platform::WaitForNextFrame();
    auto mark = state_->downloadingUrls.find(url);
    if (mark == state_->downloadingUrls.end() || !mark->second) break;
  }
  // A failed download leaves nothing in the cache, so the waiter gets null just as the first
  // caller did.
  CallGuarded(callback, GetCachedAudioClip(url));
}

platform::Routine AudioManager::Download(std::string url, ClipCallback callback) {
  const double started = platform::Time::RealtimeSinceStartup();
  platform::HttpRequest request = platform::HttpRequest::Get(url);
  // Listed so that OnDestroy can cancel it while it is still under way.
  state_->requests.push_back(request);
  while (!request.IsDone()) co_await platform::WaitForNextFrame();

  platform::AudioClipPtr clip;
  const platform::HttpResponse& response = request.Response();
  if (!response.success) {
    platform::Log::Error("AudioManager: Failed to download audio from " + url + ": " + response.error);
    CallGuarded(callback, nullptr);
  } else {
    while (state_->decodesThisFrame >= MaxDecodesPerFrame) co_await platform::WaitForNextFrame();
    // Decoding takes frame time, so the count is capped and OnLateUpdate resets it. If seven
    // downloads finish in one frame, five are decoded there and the other two wait for a later
    // frame.
    ++state_->decodesThisFrame;
    // The decoder checks every frame of the bytes against their length: anything the server
    // sends either becomes a clip or fails here.
    std::string error;
    clip = platform::DecodeAudio(response.body, platform::FileNameWithoutExtension(url), error);
    if (clip) {
      // Only a clip that decoded is stored, so a failed URL can be asked for again.
      state_->audioCache[url] = clip;
      platform::Log::Info("AudioManager: Successfully downloaded and cached audio from " + url);
    } else {
      platform::Log::Error("AudioManager: Failed to create AudioClip from " + url + ": " + error);
    }
    CallGuarded(callback, clip);
  }

  auto& requests = state_->requests;
  // Drops this URL's finished requests; those of other URLs stay listed for cancelling.
  requests.erase(std::remove_if(requests.begin(), requests.end(),
                                [&](const platform::HttpRequest& r) { return r.Response().url == url && r.IsDone(); }),
                 requests.end());
  const double elapsedMs = (platform::Time::RealtimeSinceStartup() - started) * 1000.0;
  platform::Log::Info(fmt::format("AudioManager: Download of {} took {} ms", url, platform::FormatShortest(elapsedMs)));
  // The mark falls last, after the cache is filled. Waiters look the clip up as soon as they see
  // it down, and would read null if it fell earlier.
  state_->downloadingUrls[url] = false;
}

void AudioManager::PreloadAudioClips(std::vector<std::string> urls, std::function<void()> callback) {
  if (urls.empty()) {
    CallGuarded(callback);
    return;
  }
  // Shared because the routine and the download callbacks all count on the same record, and either
  // may be the last to let go of it.
  auto preload = std::make_shared<PreloadState>();
  preload->totalDownloads = static_cast<int>(urls.size());
  preload->callback = std::move(callback);
  // With no routine to wait in, the caller is told at once, though nothing has been downloaded.
  if (!CanRunRoutines()) {
    CallGuarded(preload->callback);
    return;
  }
  StartRoutine(Preload(std::move(urls), std::move(preload)));
}

void AudioManager::FinishPreloadEntry(const std::shared_ptr<PreloadState>& preload) {
  ++preload->completedDownloads;
  // The count rises by one per entry, so it equals the total exactly once and the callback runs
  // once.
  if (preload->completedDownloads == preload->totalDownloads) CallGuarded(preload->callback);
}

platform::Routine AudioManager::Preload(std::vector<std::string> urls, std::shared_ptr<PreloadState> preload) {
  // A download's callback may come when the manager is gone. The handle then reads null and the
  // callback does nothing, where a plain pointer would dangle.
  platform::Ref<AudioManager> self(this);
  ClipCallback onDownloaded = [self, preload](const platform::AudioClipPtr&) {
    if (AudioManager* manager = self.Get()) {
      --manager->state_->activeDownloads;
      manager->FinishPreloadEntry(preload);
    }
  };
  for (const std::string& entry : urls) {
    if (!entry.empty() && entry.starts_with("http")) {
      while (state_->activeDownloads > MaxConcurrentAudioDownloads - 1) co_await platform::WaitForNextFrame();
      // Raised before the request because a cached URL calls back at once and lowers it again.
      // With seven uncached URLs and no other preload running, five start and the sixth waits
      // until one finishes. Concurrent preloads share this counter; direct DownloadAudioClip calls
      // do not touch it.
      ++state_->activeDownloads;
      DownloadAudioClip(entry, onDownloaded);
    } else {
      // A skipped entry still counts as finished, since the total includes it. For two URLs and
      // one empty string the total is 3.
      FinishPreloadEntry(preload);
    }
  }
  while (preload->completedDownloads < preload->totalDownloads) co_await platform::WaitForNextFrame();
}

platform::AudioClipPtr AudioManager::GetCachedAudioClip(const std::string& url) const {
  auto it = state_->audioCache.find(url);
  return it == state_->audioCache.end() ? nullptr : it->second;
}

bool AudioManager::IsDownloading(const std::string& url) const {
  auto it = state_->downloadingUrls.find(url);
  return it != state_->downloadingUrls.end() && it->second;
}

void AudioManager::ClearAudioCache() {
  for (auto& [url, clip] : state_->audioCache)
    if (clip) clip->Destroy();
  state_->audioCache.clear();
  state_->downloadingUrls.clear();
}

// ------------------------------------------------------------------ frame and teardown

void AudioManager::OnLateUpdate() { state_->decodesThisFrame = 0; }

void AudioManager::OnDestroy() {
  platform::RunGuarded([&] {
    // Routines stop first, so none resumes while the requests, sources and clips they use are
    // taken away. The sources are then stopped before the cache destroys the clips they may be
    // playing.
    StopAllRoutines();
    for (auto& request : state_->requests) request.Cancel();
    state_->requests.clear();
    StopAll();
    ClearAudioCache();
  });
  // By now every handle to this component reads null, so compare identities.
  if (InstanceRef().Identity() == this) InstanceRef().Reset();
  state_->initialized = false;
}

void AudioManager::Register() {
  platform::ComponentRegistry::Instance().Register<AudioManager>("AudioManager");
}
