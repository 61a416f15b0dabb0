/*
 * Checks the audio service from playback to download: voice lines, sequences, effects, music, the
 * clip cache and the scene components that trigger sounds. The world advances in frames of 1/64 s,
 * so ends of clips and delays are checked at exact frame counts. The download fixture adds a
 * loopback server whose answers can be delayed, cut or turned into errors. Answers arrive on other
 * threads and wait in a main thread queue, so those tests step the world until their callback has
 * run. Sound cooldowns and the loaded audio content are global and outlive a world, so the fixture
 * resets them.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "core/config/CidConfigLoader.h"
#include "core/content/AddressableContent.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioDecoder.h"
#include "platform/audio/AudioMixer.h"
#include "platform/content/ContentPacker.h"
#include "platform/content/ContentSystem.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/routines/MainThreadQueue.h"
#include "platform/scene/SceneObject.h"
#include "presentation/audio/AudioManager.h"
#include "presentation/audio/ContentAudioSources.h"
#include "presentation/audio/GenericAudioPlayer.h"
#include "presentation/audio/ParticleAudioPlayer.h"
#include "tests/support/TempFolder.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/LogCapture.h"
#include "tests/support/WorldFixture.h"

namespace {

namespace fs = std::filesystem;
using testsupport::TempFolder;
using testsupport::WriteBytes;
using platform::AudioClip;
using platform::AudioClipPtr;
using platform::LogType;

// A clip of a whole number of 1/64 s frames, so its end falls exactly on a frame.
AudioClipPtr Clip(const std::string& name, double seconds) {
  // At 48000 Hz one frame of 1/64 s is exactly 750 samples, so 0.25 s gives 12000 samples or 16
  // frames, and 0.125 s gives 8 frames. Rounding keeps a slightly low product from losing a
  // sample.
  const int rate = 48000;
  const auto frames = static_cast<std::size_t>(std::llround(seconds * rate));
  return AudioClip::Create(name, 1, rate, std::vector<float>(frames, 0.25f));
}

class AudioManagerTest : public testsupport::WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    // Cooldowns are shared by all players, so a sound from an earlier test could otherwise silence
    // one in this test.
    GenericAudioPlayer::ResetCooldowns();
    Quorvel::Content::AddressableContent::Audio.reset();
  }
  void TearDown() override {
    Quorvel::Content::AddressableContent::Audio.reset();
    WorldFixture::TearDown();
  }

  // The service is created on first use, so a test that calls this after destroying the old one
  // gets a new object. References taken earlier must not be used after that.
  AudioManager& Audio() {
    AudioManager* audio = AudioManager::Instance();
    EXPECT_NE(audio, nullptr);
    return *audio;
  }
  platform::AudioMixer& Mixer() { return world->Service<platform::AudioMixer>(); }
};

// Serves mp3 clips and a few broken answers on loopback.
class AudioDownloadTest : public AudioManagerTest {
 protected:
  void SetUp() override {
    AudioManagerTest::SetUp();
    std::string error;
    mp3 = platform::EncodeAudio(*Clip("tone", 0.25), platform::AudioFileFormat::Mp3, error);
    ASSERT_FALSE(mp3.empty()) << error;
    // One encoded clip is stored under twelve names, which gives twelve separate URLs and cache
    // entries with the same sound.
    for (int i = 0; i < 12; ++i) WriteBytes(temp / ("vo/line" + std::to_string(i) + ".mp3"), mp3);
    // These bytes are delivered like a normal file, so the failure comes when a clip is made from
    // them and not during the transfer.
    WriteBytes(temp / "vo/garbage.mp3", {0x13, 0x37, 0xff, 0xfb, 0x00, 0x01, 0x02, 0x03, 0xde, 0xad, 0xbe, 0xef});
    server = std::make_unique<testsupport::HttpTestServer>(temp.Path());
  }
  void TearDown() override {
    // The server stops before the world and the folder it serves go away.
    server.reset();
    AudioManagerTest::TearDown();
  }
  std::string Line(int i) const { return server->Url("/vo/line" + std::to_string(i) + ".mp3"); }

  // Members are destroyed in reverse order, so the folder, declared first, outlasts the server
  // that reads from it.
  TempFolder temp;
  std::vector<std::uint8_t> mp3;
  std::unique_ptr<testsupport::HttpTestServer> server;
};

// ---- the service object --------------------------------------------------------------------

TEST_F(AudioManagerTest, InstanceMakesOnePersistentObjectWithThreeFlatSources) {
  AudioManager& audio = Audio();
  EXPECT_EQ(AudioManager::Instance(), &audio);
  platform::SceneObject* object = world->FindObject("AudioManager");
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(&audio.Object(), object);
  const auto sources = object->GetComponents<platform::AudioSource>();
  ASSERT_EQ(sources.size(), 3u);
  // The order of the sources on the object is part of the check: effects, voice, music.
  EXPECT_EQ(sources[0], audio.SfxSource());
  EXPECT_EQ(sources[1], audio.VoSource());
  EXPECT_EQ(sources[2], audio.BgmSource());
  for (auto* source : sources) EXPECT_EQ(source->spatialBlend, 0.0f);
  EXPECT_TRUE(audio.BgmSource()->loop);
  EXPECT_FLOAT_EQ(audio.BgmSource()->volume, 0.5f);
  EXPECT_FALSE(audio.SfxSource()->loop);
}

TEST_F(AudioManagerTest, SecondAudioManagerDestroysItsOwnObjectAndTheFirstStays) {
  AudioManager& first = Audio();
  platform::SceneObject& other = world->CreateObject("Stray");
  // The second component destroys its object while it is being added, so the returned reference is
  // ignored and only the object is asked whether it is alive.
  other.AddComponent<AudioManager>();
  EXPECT_FALSE(other.IsAlive());
  Step();
  EXPECT_EQ(AudioManager::Instance(), &first);
  EXPECT_EQ(first.Object().GetComponents<platform::AudioSource>().size(), 3u);
}

TEST_F(AudioManagerTest, DestroyedByNameTheNextUseMakesAFreshEmptyService) {
  AudioManager& first = Audio();
  auto clip = Clip("vo", 0.5);
  first.PlayVo(clip);
  ASSERT_TRUE(first.IsVoPlaying());
  // From here on the reference first is dead. Instance has to notice that its object is gone and
  // build a new service, without the old voice, queue or cache.
  world->Destroy(world->FindObject("AudioManager"));
  Step();
  EXPECT_EQ(world->FindObject("AudioManager"), nullptr);

  AudioManager& next = Audio();
  EXPECT_NE(world->FindObject("AudioManager"), nullptr);
  EXPECT_FALSE(next.IsVoPlaying());
  EXPECT_EQ(next.QueuedVoClips(), 0);
  EXPECT_EQ(next.GetCachedAudioClip("http://x/a.mp3"), nullptr);
}

// ---- voice ---------------------------------------------------------------------------------

TEST_F(AudioManagerTest, SequenceCountsQueuedClipsThroughItsSilentDelays) {
  AudioManager& audio = Audio();
  const auto first = Clip("one", 0.25);    // 16 frames
  const auto third = Clip("three", 0.125);  // 8 frames
  // Each delay runs before its own clip, and the null clip contributes only its delay. In frames:
  // the first clip sounds from 0 to 16, the silent second lasts 64 more until 80, and the third
  // follows without delay and ends at 88.
  audio.PlaySequentiallyAfterDelays({first, nullptr, third}, {0, 1, 0});
  EXPECT_EQ(audio.QueuedVoClips(), 3);
  EXPECT_TRUE(audio.IsVoPlaying());

  struct Checkpoint {
    int frame;  // frames since the call
    int queued;
    bool voPlaying;
  };
  // One after the first clip's length, one more after the silent second, none after the third.
  const Checkpoint checkpoints[] = {{1, 3, true},   {15, 3, true},  {16, 2, false}, {40, 2, false},
                                    {79, 2, false}, {80, 1, true},  {87, 1, true},  {88, 0, false},
                                    {100, 0, false}};
  // The frame count runs on across the checkpoints, so each one steps only the difference from the
  // one before.
  int frame = 0;
  for (const auto& c : checkpoints) {
    while (frame < c.frame) {
      Step();
      ++frame;
      // Between frames 16 and 80 nothing sounds, but the queued clips keep this true until the
      // sequence ends at 88.
      EXPECT_TRUE(audio.IsVoPlayingOrQueued() || frame >= 88) << "frame " << frame;
    }
    EXPECT_EQ(audio.QueuedVoClips(), c.queued) << "frame " << frame;
    EXPECT_EQ(audio.IsVoPlaying(), c.voPlaying) << "frame " << frame;
    EXPECT_EQ(audio.HasQueuedVoClips(), c.queued > 0) << "frame " << frame;
  }
  EXPECT_FALSE(audio.IsVoPlayingOrQueued());
}

TEST_F(AudioManagerTest, SequencesAndSingleLinesOverlapAndTheCounterSumsBoth) {
  AudioManager& audio = Audio();
  audio.PlaySequentiallyAfterDelays({Clip("a", 0.25)}, {0});
  // Its delay of 16 frames ends just as the first sequence's clip does, so this clip sounds from
  // frame 16 to 48.
  audio.PlaySequentiallyAfterDelays({Clip("b", 0.5)}, {0.25f});
  EXPECT_EQ(audio.QueuedVoClips(), 2);
  audio.PlayVo(Clip("single", 0.125));
  EXPECT_EQ(audio.QueuedVoClips(), 2);  // a single line is never counted
  // By now clip a has ended, and the single line stopped at frame 8, so the voice still heard
  // belongs to the second sequence.
  Steps(16);
  EXPECT_EQ(audio.QueuedVoClips(), 1);
  EXPECT_TRUE(audio.IsVoPlaying());  // the second sequence's clip has just started
  Steps(32);
  EXPECT_EQ(audio.QueuedVoClips(), 0);
  EXPECT_FALSE(audio.IsVoPlayingOrQueued());
}

TEST_F(AudioManagerTest, SequenceWithListsOfDifferentLengthsPlaysNothing) {
  AudioManager& audio = Audio();
  testsupport::LogCapture log;
  // Two clips with one delay are refused as a whole; the first pair isn't played either.
  audio.PlaySequentiallyAfterDelays({Clip("a", 0.25), Clip("b", 0.25)}, {0});
  EXPECT_EQ(log.Count(LogType::Error,
                      "AudioManager: PlaySequentiallyAfterDelays requires voClips and delays arrays of the same length"),
            1);
  EXPECT_EQ(audio.QueuedVoClips(), 0);
  EXPECT_FALSE(audio.IsVoPlaying());
}

TEST_F(AudioManagerTest, TwoVoiceLinesInOneFrameAreBothHeard) {
  AudioManager& audio = Audio();
  // The lines last 8 and 16 frames. Both are voices of their own in the mixer, so the second call
  // doesn't replace the first, and after 8 frames one voice is left.
  audio.PlayVo(Clip("short", 0.125));
  audio.PlayVo(Clip("long", 0.25));
  EXPECT_EQ(Mixer().VoiceCount(), 2u);
  Steps(8);
  EXPECT_TRUE(audio.IsVoPlaying());  // the short line ended, the long one was not cut
  EXPECT_EQ(Mixer().VoiceCount(), 1u);
  Steps(8);
  EXPECT_FALSE(audio.IsVoPlaying());
}

TEST_F(AudioManagerTest, LevelCompletionVoiceFollowsTheEffectAfterItsGap) {
  struct Case {
    const char* name;
    bool withEffect;
    int framesBeforeVoice;  // 0.2 s is 12.8 frames of 1/64 s: the voice starts in frame 13
  };
  const Case cases[] = {{"voice only", false, 0}, {"effect then voice", true, 13}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The one-second clips of the previous case would still be sounding, so each case gets a new
    // world.
    ResetWorld();
    AudioManager& audio = Audio();
    // Without an effect the gap is dropped too and the voice starts inside this call. The effect
    // lasts 64 frames, so it is still playing when the voice joins it at frame 13.
    audio.PlayLevelCompletionAudio(c.withEffect ? Clip("fanfare", 1.0) : nullptr, Clip("bravo", 1.0));
    for (int frame = 0; frame < c.framesBeforeVoice; ++frame) {
      EXPECT_FALSE(audio.IsVoPlayingOrQueued()) << "frame " << frame;  // a delayed line is not queued
      EXPECT_TRUE(audio.SfxSource()->IsPlaying());
      Step();
    }
    EXPECT_TRUE(audio.IsVoPlaying());
  }
}

TEST_F(AudioManagerTest, MusicLoopsUntilStoppedAndStopClearsItsClip) {
  AudioManager& audio = Audio();
  audio.PlayBgm(Clip("theme", 0.25));
  // 40 frames are two and a half lengths of this 16-frame clip, so it can still sound only because
  // it loops.
  Steps(40);
  EXPECT_TRUE(audio.IsBgmPlaying());
  audio.PlayBgm(nullptr);  // a missing clip changes nothing
  EXPECT_TRUE(audio.IsBgmPlaying());
  audio.StopBgm();
  EXPECT_FALSE(audio.IsBgmPlaying());
  EXPECT_EQ(audio.BgmSource()->clip, nullptr);
}

// ---- scene sound players -------------------------------------------------------------------

TEST_F(AudioManagerTest, ContainersAppearingTogetherMakeOneSoundPerKind) {
  auto content = std::make_shared<Quorvel::Content::AudioContent>();
  // The clips last two seconds, far longer than the test runs, so voices add up and the count
  // tells how many sounds were started.
  content->SfxContainerSpawn = Clip("spawn", 2.0);
  content->SfxContainerExit = Clip("exit", 2.0);
  auto& a = world->CreateObject("ZoneA").AddComponent<GenericAudioPlayer>();
  auto& b = world->CreateObject("ZoneB").AddComponent<GenericAudioPlayer>();
  a.PlayDropZoneAppearSFX();  // not loaded yet: nothing
  EXPECT_EQ(Mixer().VoiceCount(), 0u);

  Quorvel::Content::AddressableContent::Audio = content;
  Steps(7);  // 0.109 s: past the first cooldown
  a.PlayDropZoneAppearSFX();
  // Same kind, same frame, another object: the cooldown is shared between players, so this adds no
  // voice. The exit sound has a cooldown of its own and does, which makes two.
  b.PlayDropZoneAppearSFX();
  b.PlayDropZoneExitSFX();
  EXPECT_EQ(Mixer().VoiceCount(), 2u);
  Steps(7);
  // Seven frames later the cooldown has run out again, and a third voice joins the two still
  // sounding.
  a.PlayDropZoneAppearSFX();
  EXPECT_EQ(Mixer().VoiceCount(), 3u);
}

TEST_F(AudioManagerTest, ParticleSoundsOnlyInFramesWhereTheCountRose) {
  auto content = std::make_shared<Quorvel::Content::AudioContent>();
  // Ten seconds is far longer than the five frames below, so no voice ends and the count grows by
  // one for each sound started.
  content->SfxObjectCollide = Clip("collide", 10.0);
  Quorvel::Content::AddressableContent::Audio = content;
  platform::SceneObject& object = world->CreateObject("Sparkles");
  auto& particles = object.AddComponent<platform::ParticleSystem>();
  particles.main.playOnAwake = false;
  // Long-lived particles and no automatic emission leave the count entirely to the Clear and Emit
  // calls below.
  particles.main.startLifetime = 100;
  particles.emission.enabled = false;
  particles.Stop();
  auto& player = object.AddComponent<ParticleAudioPlayer>();
  // The list mixes a usable key with an empty one, an unknown one and one whose clip isn't set. A
  // rise still gives exactly one voice, not one per key.
  player.contentRegistryKeys = {"", "sfxObjectCollide", "NotAClip", "SfxObjectCollide", "SfxBalloonPop01"};
  Audio();

  // Rises from 0 to 3, 3 to 5 and 2 to 4 make one sound each, whatever their size; the fall from 5
  // to 2 makes none. That gives 0, 1, 2, 2, 3 voices.
  const int counts[] = {0, 3, 5, 2, 4};
  const std::size_t voicesAfter[] = {0, 1, 2, 2, 3};
  for (int frame = 0; frame < 5; ++frame) {
    // Clearing and emitting happen between two frames, so the player sees the count go from 3 to 5
    // and not through 0.
    particles.Clear();
    particles.Emit(counts[frame]);
    Step();
    EXPECT_EQ(Mixer().VoiceCount(), voicesAfter[frame]) << "frame " << frame + 1;
  }
}

// ---- downloads -----------------------------------------------------------------------------

TEST_F(AudioDownloadTest, TwoCallersForOneUrlShareOneDownload) {
  AudioManager& audio = Audio();
  testsupport::LogCapture log;
  AudioClipPtr first, second;
  int calls = 0;
  audio.DownloadAudioClip(Line(0), [&](AudioClipPtr c) { first = c, ++calls; });
  // The first request is still under way, so this caller joins it and both receive the same clip
  // object.
  audio.DownloadAudioClip(Line(0), [&](AudioClipPtr c) { second = c, ++calls; });
  EXPECT_TRUE(audio.IsDownloading(Line(0)));
  ASSERT_TRUE(StepUntil([&] { return calls == 2; }));
  EXPECT_EQ(server->RequestCount("/vo/line0.mp3"), 1);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  // MP3 stores sound in blocks of fixed size, so the decoded length may differ a little from the
  // 0.25 s encoded.
  EXPECT_NEAR(first->Length(), 0.25, 0.01);
  EXPECT_EQ(audio.GetCachedAudioClip(Line(0)), first);
  EXPECT_FALSE(audio.IsDownloading(Line(0)));
  // Both log lines belong to the download, so they appear once although two callers were answered.
  EXPECT_EQ(log.Count(LogType::Log, "AudioManager: Successfully downloaded and cached audio from " + Line(0)), 1);
  EXPECT_EQ(log.Count(LogType::Log, "AudioManager: Download of " + Line(0) + " took "), 1);

  // Cached: answered inside the call, no new request.
  AudioClipPtr third;
  audio.DownloadAudioClip(Line(0), [&](AudioClipPtr c) { third = c; });
  // No frame has run since the request, so the clip must have been delivered inside the call.
  EXPECT_EQ(third, first);
  EXPECT_EQ(server->RequestCount("/vo/line0.mp3"), 1);
}

TEST_F(AudioDownloadTest, CallbackThatFailsDoesNotStrandTheOtherCallersOfItsUrl) {
  AudioManager& audio = Audio();
  testsupport::LogCapture log;
  int calls = 0;
  // This exception is caught and logged where callbacks are run. The other caller still gets its
  // clip, and the URL stops counting as downloading.
  audio.DownloadAudioClip(Line(8), [](AudioClipPtr) { throw std::runtime_error("caller broke"); });
  audio.DownloadAudioClip(Line(8), [&](AudioClipPtr clip) { calls += clip ? 1 : 0; });
  ASSERT_TRUE(StepUntil([&] { return calls == 1; }));
  EXPECT_FALSE(audio.IsDownloading(Line(8)));
  EXPECT_EQ(log.Count(LogType::Exception, "caller broke"), 1);
  EXPECT_EQ(log.Count(LogType::Log, "AudioManager: Download of " + Line(8) + " took "), 1);
}

TEST_F(AudioDownloadTest, FailedDownloadEndsWithNoClipAndALogLineAndCanBeAskedAgain) {
  struct Case {
    const char* name;
    std::string path;
    std::function<void(testsupport::HttpTestServer&)> arrange;
    const char* errorLine;  // beginning of the error line; null: either failure line
  };
  // A broken-off answer can fail either as a transfer or while its bytes are decoded, so that case
  // accepts one line of either kind. The other cases name the line they expect.
  const Case cases[] = {
      {"not found", "/vo/missing.mp3", [](auto&) {}, "AudioManager: Failed to download audio from "},
      {"server error", "/vo/line1.mp3", [](auto& s) { s.SetStatus("/vo/line1.mp3", 500); },
       "AudioManager: Failed to download audio from "},
      {"garbage bytes", "/vo/garbage.mp3", [](auto&) {}, "AudioManager: Failed to create "},
      {"cut short", "/vo/line2.mp3", [](auto& s) { s.SetTruncate("/vo/line2.mp3", 100); }, nullptr},
      {"no such host", "", [](auto&) {}, "AudioManager: Failed to download audio from "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Delays, statuses and cuts set for the previous case are dropped before this one arranges its
    // own.
    server->ClearBehaviour();
    c.arrange(*server);
    // An empty path selects a loopback address that isn't the test server's, so the request fails
    // without an answer.
    const std::string url = c.path.empty() ? std::string("http://127.0.0.1:1/vo/x.mp3") : server->Url(c.path);
    AudioManager& audio = Audio();
    testsupport::LogCapture log;
    int calls = 0;
    // Starting with a real clip makes the null below meaningful: it can only have come from the
    // callback.
    AudioClipPtr got = Clip("placeholder", 0.1);
    audio.DownloadAudioClip(url, [&](AudioClipPtr clip) { got = clip, ++calls; });
    ASSERT_TRUE(StepUntil([&] { return calls > 0; }));
    EXPECT_EQ(got, nullptr);
    EXPECT_EQ(audio.GetCachedAudioClip(url), nullptr);
    EXPECT_FALSE(audio.IsDownloading(url));
    const int downloadErrors = log.Count(LogType::Error, "AudioManager: Failed to download audio from " + url + ": ");
    const int createErrors = log.Count(LogType::Error, "AudioManager: Failed to create ");
    if (c.errorLine)
      EXPECT_EQ(log.Count(LogType::Error, c.errorLine), 1);
    else
      EXPECT_EQ(downloadErrors + createErrors, 1);
    EXPECT_EQ(log.Count(LogType::Log, "AudioManager: Download of " + url + " took "), 1);

    // Not cached: a new request downloads again.
    if (!c.path.empty()) {
      // The arranged failure is still in force, so the second attempt fails as well; what counts
      // is that it reaches the server. The case without a path has no request count to compare.
      const int before = server->RequestCount(c.path);
      calls = 0;
      audio.DownloadAudioClip(url, [&](AudioClipPtr) { ++calls; });
      ASSERT_TRUE(StepUntil([&] { return calls > 0; }));
      EXPECT_EQ(server->RequestCount(c.path), before + 1);
    }
  }
}

TEST_F(AudioDownloadTest, EmptyUrlCallsBackAtOnce) {
  int calls = 0;
  Audio().DownloadAudioClip("", [&](AudioClipPtr clip) {
    EXPECT_EQ(clip, nullptr);
    ++calls;
  });
  // No frame was run, so the callback has to come from within the call itself.
  EXPECT_EQ(calls, 1);
}

TEST_F(AudioDownloadTest, PreloadDownloadsOnlyHttpEntriesAndCallsBackOnceAtTheEnd) {
  AudioManager& audio = Audio();
  int calls = 0;
  // With nothing to load, the final callback comes inside the call.
  audio.PreloadAudioClips({}, [&] { ++calls; });
  EXPECT_EQ(calls, 1);

  calls = 0;
  server->SetDelay("/vo/line3.mp3", 50);
  // The empty entry and the relative path are passed over without holding up the end. The two
  // equal URLs remain, and the delay set above keeps their download from finishing early.
  audio.PreloadAudioClips({"", "vo/line3.mp3", Line(3), Line(3)}, [&] { ++calls; });
  EXPECT_EQ(calls, 0);
  ASSERT_TRUE(StepUntil([&] { return calls > 0; }));
  EXPECT_NE(audio.GetCachedAudioClip(Line(3)), nullptr);
  EXPECT_EQ(server->RequestCount("/vo/line3.mp3"), 1);  // the duplicate shares the download
  // A few more frames would reveal a second final callback, for example one for each finished
  // entry.
  Steps(5);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(audio.ActiveDownloads(), 0);
}

TEST_F(AudioDownloadTest, PreloadKeepsAtMostFiveDownloadsUnderWay) {
  AudioManager& audio = Audio();
  std::vector<std::string> urls;
  for (int i = 0; i < 12; ++i) {
    urls.push_back(Line(i));
    // The delay makes the downloads overlap, so the limit is really reached.
    server->SetDelay("/vo/line" + std::to_string(i) + ".mp3", 20);
  }
  int calls = 0, most = 0;
  audio.PreloadAudioClips(urls, [&] { ++calls; });
  // The first downloads start inside the preload call, so the number is read once before any frame
  // runs.
  most = audio.ActiveDownloads();
  ASSERT_TRUE(StepUntil([&] {
    most = std::max(most, audio.ActiveDownloads());
    EXPECT_LE(audio.ActiveDownloads(), 5);
    return calls > 0;
  }));
  // The limit is checked in each frame of the wait; reaching exactly five also shows that
  // downloads run side by side and not one by one.
  EXPECT_EQ(most, 5);
  EXPECT_EQ(calls, 1);
  for (const auto& url : urls) EXPECT_NE(audio.GetCachedAudioClip(url), nullptr) << url;
}

TEST_F(AudioDownloadTest, AtMostFiveDownloadedClipsAreDecodedPerFrame) {
  AudioManager& audio = Audio();
  int calls = 0;
  // Held back by the server so none can arrive before the first frame below.
  for (int i = 0; i < 6; ++i) server->SetDelay("/vo/line" + std::to_string(i) + ".mp3", 100);
  // Single requests aren't held to the five that preloading allows: all six are sent at once, or
  // six answers could not be waiting below.
  for (int i = 0; i < 6; ++i) audio.DownloadAudioClip(Line(i), [&](AudioClipPtr clip) { calls += clip ? 1 : 0; });
  Step();
  ASSERT_EQ(calls, 0);
  // Let all six answers arrive before the next frame drains them together.
  for (int i = 0; i < 5000 && platform::MainThreadQueue::Pending() < 6; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // No frame runs while the test sleeps, so answers pile up in the queue without being handled.
  ASSERT_EQ(platform::MainThreadQueue::Pending(), 6u);
  Step();
  // One frame handles five of the six answers; the last is kept for the next frame and not lost.
  EXPECT_EQ(calls, 5);
  Step();
  EXPECT_EQ(calls, 6);
}

TEST_F(AudioDownloadTest, TeardownDestroysDownloadedClipsThatOthersStillHold) {
  AudioManager& audio = Audio();
  AudioClipPtr held;
  audio.DownloadAudioClip(Line(4), [&](AudioClipPtr clip) { held = clip; });
  ASSERT_TRUE(StepUntil([&] { return held != nullptr; }));
  // A download still on the wire when the service goes is dropped with it.
  server->SetDelay("/vo/line5.mp3", 200);
  int lateCalls = 0;
  // This request is unanswered when the service is destroyed, and its callback must not run
  // afterwards.
  audio.DownloadAudioClip(Line(5), [&](AudioClipPtr) { ++lateCalls; });
  world->Destroy(world->FindObject("AudioManager"));
  Step();
  // Holding the pointer keeps the clip object but not its sound: the service destroys its
  // downloaded clips when it goes. Code that keeps clips must therefore expect one that isn't null
  // yet is no longer valid, with length 0.
  EXPECT_FALSE(held->Valid());
  EXPECT_EQ(held->Length(), 0.0);

  // A level record still holding the clip plays nothing and does not crash.
  AudioManager& next = Audio();
  next.PlayVo(held);
  next.PlaySequentiallyAfterDelays({held}, {0});
  EXPECT_FALSE(next.IsVoPlaying());
  // 250 ms outlast the server's delay of 200 ms, so the late answer has had time to arrive, and
  // the frames that follow would deliver it if it were still wanted.
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  Steps(3);
  EXPECT_EQ(lateCalls, 0);
  EXPECT_EQ(next.QueuedVoClips(), 0);
}

// ---- the level reader's clip sources -------------------------------------------------------

TEST_F(AudioDownloadTest, InstalledSourcesLoadFromTheContentAndDownloadThroughTheService) {
  // Installing fills three functions in the level reader's global settings, which is why they are
  // cleared again at the end.
  Quorvel::InstallContentAudioSources();
  const auto& sources = Quorvel::CidConfigLoader::GetAudioSources();
  ASSERT_TRUE(sources.loadContentClip && sources.downloadClip && sources.preloadClips);

  // The project's real assets are packed into the temporary folder, and their catalog must be
  // loaded before a clip can be found by its key.
  auto report = platform::PackContent(std::string(QUORVEL_SOURCE_DIR) + "/assets", temp / "content");
  ASSERT_TRUE(report.ok) << report.error;
  auto catalog = world->Service<platform::ContentSystem>().LoadCatalogAsync((temp / "content/catalog.json").string());
  ASSERT_TRUE(StepUntil([&] { return catalog.IsDone(); }));
  ASSERT_TRUE(catalog.Succeeded());

  int calls = 0;
  // The clip for the missing key starts out set, so a null afterwards proves that its callback ran
  // with nothing found.
  AudioClipPtr fromContent = nullptr, unknown = Clip("x", 0.1), downloaded = nullptr;
  sources.loadContentClip("Audio/SfxUIPopUp", [&](AudioClipPtr c) { fromContent = c, ++calls; });
  sources.loadContentClip("Audio/NotThere", [&](AudioClipPtr c) { unknown = c, ++calls; });
  sources.downloadClip(Line(6), [&](AudioClipPtr c) { downloaded = c, ++calls; });
  bool preloaded = false;
  sources.preloadClips({Line(7)}, [&] { preloaded = true; });
  // The four requests run together and may finish in any order, so the wait covers three clip
  // callbacks and the end of the preload.
  ASSERT_TRUE(StepUntil([&] { return calls == 3 && preloaded; }));
  EXPECT_NE(fromContent, nullptr);
  EXPECT_EQ(unknown, nullptr);
  EXPECT_NE(downloaded, nullptr);
  EXPECT_NE(Audio().GetCachedAudioClip(Line(7)), nullptr);
  EXPECT_NE(world->FindObject("[CoroutineRunner]"), nullptr);
  // The sources are global and would otherwise stay installed for the tests that follow.
  Quorvel::CidConfigLoader::SetAudioSources({});
}

}  // namespace
