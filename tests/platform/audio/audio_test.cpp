/*
 * Drives the audio decoder, the source component and the mixer with clips synthesised in memory,
 * so each expected value can be worked out by hand. The decoding tests encode a generated clip,
 * decode the bytes and compare the two. The playback tests step a fixture world frame by frame and
 * read back the block the mixer's silent output made for the last frame, so a step must come
 * between a change and the samples that show it. A frame lasts 1/64 s, and clip lengths are
 * multiples of that so they end exactly on a frame.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioComponents.h"
#include "platform/audio/AudioDecoder.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSource.h"
#include "platform/base/Time.h"
#include "platform/scene/ComponentRegistry.h"
#include "tests/support/LogCapture.h"
#include "tests/support/WorldFixture.h"

namespace {

using namespace platform;

// Every sample the same value: the mix of a few such clips is easy to predict.
AudioClipPtr ConstantClip(std::string name, double seconds, float value = 0.25f, int rate = 48000, int channels = 1) {
  // Rounding to the nearest whole frame keeps a product that lands just below an integer from
  // losing one; 0.25 s at 48000 Hz gives 12000 frames.
  auto frames = static_cast<std::size_t>(std::llround(seconds * rate));
  return AudioClip::Create(std::move(name), channels, rate,
                           std::vector<float>(frames * static_cast<std::size_t>(channels), value));
}

// A 440 Hz sine at half scale, interleaved by channel. The channel index is added to the phase, so
// the channels of a stereo clip differ.
AudioClipPtr ToneClip(std::string name, double seconds, int rate, int channels) {
  auto frames = static_cast<std::size_t>(std::llround(seconds * rate));
  std::vector<float> s(frames * static_cast<std::size_t>(channels));
  for (std::size_t i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      s[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] =
          0.5f * static_cast<float>(std::sin(2 * 3.14159265358979 * 440.0 * static_cast<double>(i) / rate + c));
  return AudioClip::Create(std::move(name), channels, rate, std::move(s));
}

// The checks are non-fatal: after a failed encode the test is marked failed, but the bytes are
// still returned and the caller carries on with them.
std::vector<std::uint8_t> Encode(const AudioClip& clip, AudioFileFormat format) {
  std::string error;
  auto bytes = EncodeAudio(clip, format, error);
  EXPECT_EQ(error, "");
  EXPECT_FALSE(bytes.empty());
  return bytes;
}

// ---- decoding ----------------------------------------------------------------------------

struct DecodeCase {
  const char* name;
  AudioFileFormat format;
  int rate, channels;
  double seconds;
  // Largest accepted difference in frames between the encoded and the decoded clip; 0 demands the
  // exact length.
  std::size_t frameTolerance;
};

TEST(AudioDecodeTest, EncodedSoundsDecodeToClipsOfTheRightLength) {
  // mp3 may carry up to one codec frame (1152 samples) of padding; wav and ogg are exact.
  const DecodeCase cases[] = {
      {"wav mono", AudioFileFormat::Wav, 48000, 1, 0.5, 0},
      {"wav stereo", AudioFileFormat::Wav, 22050, 2, 1.0, 0},
      {"ogg stereo", AudioFileFormat::Ogg, 44100, 2, 1.0, 0},
      {"mp3 mono", AudioFileFormat::Mp3, 44100, 1, 1.0, 1152},
      {"mp3 stereo", AudioFileFormat::Mp3, 48000, 2, 2.0, 1152},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto source = ToneClip("tone", c.seconds, c.rate, c.channels);
    auto bytes = Encode(*source, c.format);
    std::string error;
    auto clip = DecodeAudio(bytes, "Voice_3", error);
    ASSERT_NE(clip, nullptr) << error;
    EXPECT_EQ(error, "");
    EXPECT_EQ(clip->Name(), "Voice_3");
    EXPECT_EQ(clip->Channels(), c.channels);
    EXPECT_EQ(clip->Frequency(), c.rate);
    // Both counts are cast to a signed type before subtracting, because an unsigned difference
    // would wrap round to a huge number when the decoded clip is the shorter one.
    EXPECT_LE(std::abs(static_cast<long>(clip->Frames()) - static_cast<long>(source->Frames())),
              static_cast<long>(c.frameTolerance));
    // The same tolerance in seconds: 1152 frames at 44100 Hz allow about 0.026 s. The extra 1e-12
    // leaves room for floating-point rounding where the tolerance is 0.
    EXPECT_NEAR(clip->Length(), c.seconds, static_cast<double>(c.frameTolerance) / c.rate + 1e-12);
    EXPECT_TRUE(clip->Valid());
  }
}

TEST(AudioDecodeTest, WavKeepsTheSampleValues) {
  auto source = ToneClip("tone", 0.1, 8000, 1);
  auto bytes = Encode(*source, AudioFileFormat::Wav);
  std::string error;
  auto clip = DecodeAudio(bytes, "tone", error);
  ASSERT_NE(clip, nullptr) << error;
  // Fatal on purpose, as the loop below indexes both sample lists with one counter.
  ASSERT_EQ(clip->Samples().size(), source->Samples().size());
  // The tolerance of about 0.00006 absorbs rounding in the stored samples, yet is far below the
  // change from one tone sample to its neighbours, so a shift by a single sample would fail.
  for (std::size_t i = 0; i < clip->Samples().size(); ++i)
    ASSERT_NEAR(clip->Samples()[i], source->Samples()[i], 1.0 / 16384) << i;
}

TEST(AudioDecodeTest, FileDecodesUnderItsStem) {
  // The process id in the name keeps test processes running at the same time from writing to one
  // another's file.
  auto path = std::filesystem::temp_directory_path() / ("quorvel_audio_" + std::to_string(::getpid()) + ".wav");
  auto bytes = Encode(*ConstantClip("c", 0.25), AudioFileFormat::Wav);
  // The stream is a temporary that dies at the end of this statement, which flushes and closes the
  // file before it is decoded.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
  std::string error;
  auto clip = DecodeAudioFile(path, error);
  // Removing the file before the first fatal check means a failure leaves nothing behind, and the
  // second decode below needs the path to be missing.
  std::filesystem::remove(path);
  ASSERT_NE(clip, nullptr) << error;
  EXPECT_EQ(clip->Name(), path.stem().string());
  EXPECT_DOUBLE_EQ(clip->Length(), 0.25);

  EXPECT_EQ(DecodeAudioFile(path, error), nullptr);
  EXPECT_NE(error.find(path.string()), std::string::npos) << error;
}

TEST(AudioDecodeTest, BytesThatAreNoSoundGiveAnErrorNotAClip) {
  auto wav = Encode(*ConstantClip("c", 0.1), AudioFileFormat::Wav);
  auto mp3 = Encode(*ToneClip("t", 0.5, 44100, 1), AudioFileFormat::Mp3);
  std::vector<std::uint8_t> noise(4096);
  std::uint32_t x = 12345;
  // A generator with a fixed seed gives the same noise on each run. The top byte is taken because
  // the low bits of such a generator repeat after short periods.
  for (auto& b : noise) b = static_cast<std::uint8_t>((x = x * 1103515245u + 12345u) >> 24);
  // The channel count is a little-endian 16-bit value at bytes 22 and 23, so replacing the low
  // byte turns 1 channel into 200 and leaves the rest of the file intact.
  std::vector<std::uint8_t> wavWithManyChannels = wav;
  wavWithManyChannels[22] = 200;  // the header's channel count

  const std::pair<const char*, std::vector<std::uint8_t>> cases[] = {
      {"empty", {}},
      {"text", {'h', 'e', 'l', 'l', 'o'}},
      {"noise", noise},
      {"wav header only", std::vector<std::uint8_t>(wav.begin(), wav.begin() + 20)},
      {"wav with 200 channels", wavWithManyChannels},
      {"mp3 head only", std::vector<std::uint8_t>(mp3.begin(), mp3.begin() + 3)},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    std::string error;
    auto clip = DecodeAudio(bytes, "broken", error);
    EXPECT_EQ(clip, nullptr);
    EXPECT_NE(error, "");
  }
}

TEST(AudioDecodeTest, DecodeLimitsAreHonoured) {
  auto bytes = Encode(*ConstantClip("c", 0.5), AudioFileFormat::Wav);
  AudioDecodeLimits limits;
  // Half a second of mono at 48 kHz is 24000 samples, well above this limit, and the error has to
  // quote the limit itself.
  limits.maxSamples = 1000;
  std::string error;
  EXPECT_EQ(DecodeAudio(bytes, "long", error, limits), nullptr);
  EXPECT_NE(error.find("more than 1000 samples"), std::string::npos) << error;
}

// ---- sources and the mixer ---------------------------------------------------------------

class AudioSourceTest : public testsupport::WorldFixture {
 protected:
  // The base class sets up first, since the lines after it already use the inherited world.
  void SetUp() override {
    WorldFixture::SetUp();
    RegisterAudioComponents();
    object = &world->CreateObject("AudioManager");
    source = &object->AddComponent<AudioSource>();
  }
  AudioMixer& Mixer() { return world->Service<AudioMixer>(); }
  // The first sample of each output frame of the last block.
  std::vector<float> LastBlockLeft() {
    std::vector<float> left;
    // Silent() is null while a device is open, so this helper may be called only without one.
    const auto& b = Mixer().Silent()->LastBlock();
    // Output is interleaved stereo, so steps of two pick the left channel: a block of 1500 samples
    // yields 750 values.
    for (std::size_t i = 0; i < b.size(); i += 2) left.push_back(b[i]);
    return left;
  }

  // Neither pointer owns its target; both refer to what the world and the object handed back by
  // reference.
  SceneObject* object = nullptr;
  AudioSource* source = nullptr;
};

TEST_F(AudioSourceTest, IsPlayingTurnsFalseExactlyAtTheClipsEnd) {
  auto clip = ConstantClip("quarter", 0.25);  // 16 frames of 1/64 s
  EXPECT_DOUBLE_EQ(clip->Length(), 0.25);
  // Starting at a time other than zero catches a source that would measure its position from the
  // start of the clock.
  Steps(3);
  source->clip = clip;
  source->Play();
  const double start = Time::UnscaledTime();
  // After frame n the position is n/64 s. Frame 15 stands at 0.234375 s, still inside the clip,
  // and the sixteenth step reaches 0.25 s.
  for (int frame = 1; frame <= 15; ++frame) {
    Step();
    ASSERT_TRUE(source->IsPlaying()) << "frame " << frame;
    EXPECT_DOUBLE_EQ(source->Time(), frame * kFrame);
  }
  Step();
  // Exact equality is fair here, because multiples of 1/64 are represented in a double without
  // rounding.
  EXPECT_EQ(Time::UnscaledTime(), start + 0.25);
  EXPECT_FALSE(source->IsPlaying());
  // A source that has run out reports position 0, not the length of its clip.
  EXPECT_EQ(source->Time(), 0.0);
  EXPECT_EQ(Mixer().VoiceCount(), 0u);
}

TEST_F(AudioSourceTest, PlaybackFollowsTheUnscaledClock) {
  Time::SetTimeScale(0);
  source->clip = ConstantClip("quarter", 0.25);
  source->Play();
  Steps(15);
  EXPECT_TRUE(source->IsPlaying());
  Step();
  // Game time has not moved at all, while sixteen frames of unscaled time have used up the clip.
  EXPECT_EQ(Time::GameTime(), 0.0);
  EXPECT_FALSE(source->IsPlaying());
}

TEST_F(AudioSourceTest, OneShotsOverlapAndStopCutsThemAll) {
  auto shortClip = ConstantClip("short", 0.125);
  auto longClip = ConstantClip("long", 0.5);
  source->PlayOneShot(shortClip);
  source->PlayOneShot(longClip);  // same frame: both are heard
  Step();
  EXPECT_EQ(Mixer().VoiceCount(), 2u);
  // Two voices of 0.25 each add up to 0.5 in every frame of the block.
  for (float s : LastBlockLeft()) ASSERT_FLOAT_EQ(s, 0.5f);
  Steps(8);  // the short one has ended, the long one goes on
  EXPECT_TRUE(source->IsPlaying());
  EXPECT_EQ(Mixer().VoiceCount(), 1u);
  // Stop shows in IsPlaying at once, with no step in between; the silence shows only in the block
  // made by the next step.
  source->Stop();
  EXPECT_FALSE(source->IsPlaying());
  Step();
  for (float s : LastBlockLeft()) ASSERT_EQ(s, 0.0f);
}

TEST_F(AudioSourceTest, PlayRestartsTheMainClipAndLeavesOneShotsSounding) {
  source->clip = ConstantClip("main", 0.25);      // 16 frames
  source->Play();
  source->PlayOneShot(ConstantClip("shot", 0.375));  // 24 frames
  Steps(8);
  source->Play();  // restart: the main clip runs 16 frames from here
  Step();
  // Time follows the main clip alone: it is one frame into its restart, although the one-shot is
  // already nine frames in.
  EXPECT_DOUBLE_EQ(source->Time(), kFrame);
  for (float s : LastBlockLeft()) ASSERT_FLOAT_EQ(s, 0.5f);  // the one-shot was not cut
  // Now 23 frames in total: the restarted clip stands at 15 of its 16 frames and the one-shot at
  // 23 of its 24.
  Steps(14);
  EXPECT_DOUBLE_EQ(source->Time(), 15 * kFrame);
  EXPECT_TRUE(source->IsPlaying());
  Step();  // frame 24: both end together
  EXPECT_EQ(source->Time(), 0.0);
  EXPECT_FALSE(source->IsPlaying());
}

TEST_F(AudioSourceTest, LoopingClipPlaysUntilStopped) {
  source->clip = ConstantClip("music", 0.25);
  source->loop = true;
  source->Play();
  Steps(40);
  EXPECT_TRUE(source->IsPlaying());
  EXPECT_DOUBLE_EQ(source->Time(), 8 * kFrame);  // 40 frames = 2.5 loops
  source->loop = false;  // the field takes effect while playing
  // Forty frames have passed since Play and the clip has sixteen, so without looping it counts as
  // already over.
  EXPECT_FALSE(source->IsPlaying());
}

TEST_F(AudioSourceTest, MissingClipsPlayNothing) {
  auto clip = ConstantClip("downloaded", 0.5);
  source->clip = clip;
  source->Play();
  source->PlayOneShot(clip);
  EXPECT_TRUE(source->IsPlaying());
  // The shared pointer itself stays non-null after Destroy. The clip turns invalid with length 0,
  // and a source playing it counts as stopped without waiting for a step.
  clip->Destroy();
  EXPECT_FALSE(clip->Valid());
  EXPECT_EQ(clip->Length(), 0.0);
  EXPECT_FALSE(source->IsPlaying());
  // Three requests that must be harmless: the destroyed main clip, the same clip as a one-shot,
  // and a null one-shot. None may leave a voice in the mixer.
  source->Play();
  source->PlayOneShot(clip);
  source->PlayOneShot(nullptr);
  Step();
  EXPECT_FALSE(source->IsPlaying());
  EXPECT_EQ(Mixer().VoiceCount(), 0u);

  source->SetClip(ConstantClip("next", 0.5));
  source->Play();
  EXPECT_TRUE(source->IsPlaying());
  source->SetClip(nullptr);  // clears and stops the main clip
  EXPECT_FALSE(source->IsPlaying());
  source->Play();
  EXPECT_FALSE(source->IsPlaying());
}

TEST_F(AudioSourceTest, DisablingOrDestroyingASourceCutsIt) {
  source->clip = ConstantClip("music", 1.0);
  source->Play();
  // This source stays disabled for the rest of the test, so the single voice counted below belongs
  // to the other one.
  source->SetEnabled(false);
  EXPECT_FALSE(source->IsPlaying());
  source->Play();  // a disabled source does not start
  EXPECT_FALSE(source->IsPlaying());

  auto& other = world->CreateObject("Other").AddComponent<AudioSource>();
  other.PlayOneShot(ConstantClip("shot", 1.0));
  EXPECT_EQ(Mixer().VoiceCount(), 1u);
  world->Destroy(&other.Object());
  // The voice count is read only after a step, so the test does not demand that Destroy cut the
  // voice at once.
  Step();
  EXPECT_EQ(Mixer().VoiceCount(), 0u);
}

TEST_F(AudioSourceTest, PlayOnAwakeStartsWhenEnabledWithAClip) {
  auto& obj = world->CreateObject("Music");
  // The object is inactive before the component is added, which leaves time to assign a clip
  // before the source is first enabled. The test sets no flag, so it also relies on playOnAwake
  // being on by default.
  obj.SetActive(false);
  auto& music = obj.AddComponent<AudioSource>();
  music.clip = ConstantClip("music", 1.0);
  EXPECT_FALSE(music.IsPlaying());
  obj.SetActive(true);
  EXPECT_TRUE(music.IsPlaying());
}

struct MixCase {
  const char* name;
  float sourceVolume;
  std::vector<std::pair<float, float>> shots;  // clip value, volume scale
  float expected;
};

TEST_F(AudioSourceTest, SilentOutputMixesTheSumOfVoicesTimesVolumeClamped) {
  // Each expected value is the source volume times the sum of value times scale, limited to -1 and
  // 1. For the second case 0.8 * (0.25 * 1 + 0.25 * 0.5) = 0.3; three shots of 0.5 would give 1.5
  // and come out as 1.
  const MixCase cases[] = {
      {"one voice", 1.0f, {{0.25f, 1.0f}}, 0.25f},
      {"source volume and scale", 0.8f, {{0.25f, 1.0f}, {0.25f, 0.5f}}, 0.3f},
      {"negative samples", 1.0f, {{-0.25f, 1.0f}, {0.5f, 0.25f}}, -0.125f},
      {"clamped high", 1.0f, {{0.5f, 1.0f}, {0.5f, 1.0f}, {0.5f, 1.0f}}, 1.0f},
      {"clamped low", 1.0f, {{-0.75f, 1.0f}, {-0.75f, 1.0f}}, -1.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The one-second shots of the previous case are still sounding after its single step, and
    // would add to this mix if they were not cut.
    source->Stop();
    source->volume = c.sourceVolume;
    for (auto [value, scale] : c.shots) source->PlayOneShot(ConstantClip("c", 1.0, value), scale);
    Step();
    auto left = LastBlockLeft();
    ASSERT_EQ(left.size(), 750u);  // 1/64 s at 48 kHz
    for (float s : left) ASSERT_FLOAT_EQ(s, c.expected);
  }
}

TEST_F(AudioSourceTest, StereoClipsMixPerChannelAndVolumeChangesApplyWhilePlaying) {
  // Left 0.5, right -0.5.
  std::vector<float> samples;
  for (int i = 0; i < 48000; ++i) samples.insert(samples.end(), {0.5f, -0.5f});
  source->PlayOneShot(AudioClip::Create("stereo", 2, 48000, samples));
  Step();
  const auto& block = Mixer().Silent()->LastBlock();
  ASSERT_EQ(block.size(), 1500u);
  EXPECT_FLOAT_EQ(block[0], 0.5f);
  EXPECT_FLOAT_EQ(block[1], -0.5f);
  // The volume changes after the one-shot has started, so the next block must use the new value:
  // 0.5 * 0.5 = 0.25.
  source->volume = 0.5f;
  Step();
  EXPECT_FLOAT_EQ(Mixer().Silent()->LastBlock()[0], 0.25f);
}

TEST_F(AudioSourceTest, OpenDeviceWithoutADeviceStaysSilent) {
  const char* before = std::getenv("SDL_AUDIODRIVER");
  // The value is copied because setenv may invalidate the pointer from getenv. A null pointer is
  // kept apart from an empty value, so the variable can be unset again if it was not there.
  std::string saved = before ? before : "";
  ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  testsupport::LogCapture log;
  EXPECT_FALSE(Mixer().OpenDevice());
  if (before)
    ::setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
  else
    ::unsetenv("SDL_AUDIODRIVER");
  EXPECT_FALSE(Mixer().HasDevice());
  EXPECT_EQ(log.Count(LogType::Warning, "no output device"), 1);
  // Failing to open a device must leave the silent output in place; the helper below dereferences
  // it.
  ASSERT_NE(Mixer().Silent(), nullptr);
  source->PlayOneShot(ConstantClip("c", 0.25));
  Step();
  EXPECT_FLOAT_EQ(LastBlockLeft().at(0), 0.25f);
}

TEST_F(AudioSourceTest, ADeviceKeepsTheSameTimeline) {
  // SDL's dummy driver pulls on its own thread like a real device.
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  // The driver variable is needed only while the device opens, so it is removed before the fatal
  // check can leave the test.
  bool opened = Mixer().OpenDevice();
  ::unsetenv("SDL_AUDIODRIVER");
  ASSERT_TRUE(opened);
  EXPECT_TRUE(Mixer().HasDevice());
  EXPECT_EQ(Mixer().Silent(), nullptr);
  auto clip = ConstantClip("quarter", 0.25);
  source->PlayOneShot(clip);
  Steps(15);
  EXPECT_TRUE(source->IsPlaying());
  clip->Destroy();  // while the device may be mixing it
  EXPECT_FALSE(source->IsPlaying());
  source->PlayOneShot(ConstantClip("again", 0.25));
  // Sixteen stepped frames end the 0.25 s clip, however much the device thread has pulled by then.
  Steps(16);
  EXPECT_FALSE(source->IsPlaying());
  // Closing the device brings the silent output back, so the mixer has an output again.
  Mixer().CloseDevice();
  EXPECT_FALSE(Mixer().HasDevice());
  ASSERT_NE(Mixer().Silent(), nullptr);
}

TEST_F(AudioSourceTest, RegisteredFieldsReadFromData) {
  // Reading a field requires a reader that can take object references. The four fields below hold
  // plain values, so the override has nothing to do.
  struct NoReferences : FieldReader {
    void DeferObjectReference(const nlohmann::json&, std::function<void(SceneObject*)>) override {}
  } reader;
  const ComponentType* type = ComponentRegistry::Instance().Find("AudioSource");
  ASSERT_NE(type, nullptr);
  const std::pair<const char*, nlohmann::json> fields[] = {
      {"volume", 0.5}, {"loop", true}, {"playOnAwake", false}, {"spatialBlend", 1.0}};
  for (const auto& [name, value] : fields) {
    const FieldInfo* f = type->FindField(name);
    ASSERT_NE(f, nullptr) << name;
    std::string error;
    // The value goes in through the registered field, by name and without the member's type; the
    // checks after the loop confirm that it reached the right member.
    ASSERT_TRUE(f->read(*source, value, reader, error)) << name << ": " << error;
  }
  EXPECT_FLOAT_EQ(source->volume, 0.5f);
  EXPECT_TRUE(source->loop);
  EXPECT_FALSE(source->playOnAwake);
  EXPECT_FLOAT_EQ(source->spatialBlend, 1.0f);
  EXPECT_NE(ComponentRegistry::Instance().Find("AudioListener"), nullptr);

  auto& listener = object->AddComponent<AudioListener>();
  listener.SetEnabled(false);
  EXPECT_FALSE(listener.Enabled());
}

}  // namespace
