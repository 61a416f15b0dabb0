/*
 * Mixes the playing voices into interleaved float blocks and passes them to a silent output or an
 * SDL device. The main thread changes the voice list, while Render may run on SDL's audio thread,
 * so both take the lock from AudioRenderMutex; main-thread reads go without it. A voice has two
 * positions: its start on the unscaled clock decides whether it still sounds, and its cursor
 * decides which samples are mixed next. On LateUpdate the silent block is rendered first and
 * finished voices are removed afterwards, so a clip's tail still reaches the block.
 */
#include "platform/audio/AudioMixer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/base/Log.h"
#include "platform/base/Time.h"

namespace platform {

// ---- SDL device ---------------------------------------------------------------------------

void SdlOutput::Pull(void* self, std::uint8_t* stream, int len) {
  auto* out = static_cast<SdlOutput*>(self);
  // SDL gives the length in bytes: 8192 bytes of stereo floats are 8192 / (4 * 2) = 1024 frames.
  auto frames = static_cast<std::size_t>(len) / (sizeof(float) * static_cast<std::size_t>(out->channels_));
  // Render returns without touching the buffer on arguments it refuses, so silence is written
  // first.
  std::memset(stream, 0, static_cast<std::size_t>(len));
  out->mixer_->Render(reinterpret_cast<float*>(stream), frames, out->channels_, out->rate_);
}

std::unique_ptr<SdlOutput> SdlOutput::Open(AudioMixer& mixer, std::string& error) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = SDL_GetError();
    return nullptr;
  }
  // The constructor is private, which rules out make_unique. Creating the object right after the
  // init lets its destructor balance that init on the failure path too.
  std::unique_ptr<SdlOutput> out(new SdlOutput());
  out->mixer_ = &mixer;
  SDL_AudioSpec want{}, have{};
  want.freq = 48000;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = &SdlOutput::Pull;
  want.userdata = out.get();
  // The final 0 allows no format changes, so SDL converts for the hardware and Pull can count on
  // float samples.
  SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device == 0) {
    error = SDL_GetError();
    return nullptr;  // the destructor quits the subsystem again
  }
  out->device_ = device;
  out->rate_ = have.freq;
  out->channels_ = have.channels;
  // The device opens paused. Pull reads rate_ and channels_, so they are set before playback
  // starts.
  SDL_PauseAudioDevice(device, 0);
  return out;
}

SdlOutput::~SdlOutput() {
  if (device_ != 0) SDL_CloseAudioDevice(device_);  // returns once no callback runs
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// ---- mixer --------------------------------------------------------------------------------

AudioMixer::AudioMixer(World&) : output_(std::make_unique<SilentOutput>()) {
  // Starts the count at the current time, so the first silent block does not cover the time before
  // the mixer existed: at 10 seconds and 48000 Hz it begins at 480000.
  renderedFrames_ = std::llround(Time::UnscaledTime() * output_->SampleRate());
}

AudioMixer::~AudioMixer() {
  output_.reset();  // a device stops pulling before the voices go
}

// Counts from 1, which leaves 0 free to mean that a source has no id yet.
std::uint64_t AudioMixer::NewSourceId() {
  static std::uint64_t next = 1;
  return next++;
}

bool AudioMixer::OpenDevice() {
  if (HasDevice()) return true;
  std::string error;
  auto device = SdlOutput::Open(*this, error);
  if (!device) {
    Log::Warning("Audio: no output device ({}); sound stays silent", error);
    return false;
  }
  Log::Info("Audio: playing on the device at {} Hz, {} channels", device->SampleRate(), device->Channels());
  output_ = std::move(device);
  return true;
}

void AudioMixer::CloseDevice() {
  if (!HasDevice()) return;
  output_ = std::make_unique<SilentOutput>();
  // Moves the count up to now, so the time spent on the device is not rendered again by the silent
  // output.
  renderedFrames_ = std::llround(Time::UnscaledTime() * output_->SampleRate());
}

bool AudioMixer::HasDevice() const { return output_->PullsOnItsOwn(); }

SilentOutput* AudioMixer::Silent() const { return dynamic_cast<SilentOutput*>(output_.get()); }

void AudioMixer::SetMasterVolume(float volume) {
  std::lock_guard lock(detail::AudioRenderMutex());
  master_ = std::clamp(volume, 0.0f, 1.0f);
}

// A one-shot started at 5.0 with a length of 2.0 passes at 6.9 and fails at 7.0. Render's cursor
// plays no part in this.
bool AudioMixer::Sounding(const Voice& v) const {
  return IsPlayable(v.clip) && (v.loop || Time::UnscaledTime() < v.start + v.clip->Length());
}

// The pointer goes into voices_ and is valid until the list next changes. Id 0 finds nothing,
// because voice ids start at 1.
const AudioMixer::Voice* AudioMixer::Find(std::uint64_t id) const {
  for (auto& v : voices_)
    if (v.id == id) return &v;
  return nullptr;
}

std::uint64_t AudioMixer::StartVoice(std::uint64_t source, AudioClipPtr clip, float sourceVolume, float scale,
                                     bool loop) {
  if (!IsPlayable(clip)) return 0;
  Voice v;
  v.id = nextVoice_++;
  v.source = source;
  v.clip = std::move(clip);
  v.sourceVolume = std::clamp(sourceVolume, 0.0f, 1.0f);
  // There is no upper bound here: a scale of 2 on a volume of 0.5 gives full gain.
  v.scale = std::max(scale, 0.0f);
  v.loop = loop;
  v.start = Time::UnscaledTime();
  // Taken once the voice is built, so the audio thread waits just for the change to the list.
  std::lock_guard lock(detail::AudioRenderMutex());
  if (voices_.size() >= kMaxVoices) {
    // The oldest one-shot makes room; music keeps playing.
    auto oldest = std::find_if(voices_.begin(), voices_.end(), [](const Voice& x) { return !x.loop; });
    // Voices are kept in start order, so the first match is the oldest. When 64 loops are playing,
    // the oldest loop goes.
    voices_.erase(oldest != voices_.end() ? oldest : voices_.begin());
  }
  voices_.push_back(std::move(v));
  return voices_.back().id;
}

void AudioMixer::StopVoice(std::uint64_t voice) {
  std::lock_guard lock(detail::AudioRenderMutex());
  std::erase_if(voices_, [&](const Voice& v) { return v.id == voice; });
}

void AudioMixer::StopSource(std::uint64_t source) {
  std::lock_guard lock(detail::AudioRenderMutex());
  std::erase_if(voices_, [&](const Voice& v) { return v.source == source; });
}

void AudioMixer::SetSourceVolume(std::uint64_t source, float volume) {
  std::lock_guard lock(detail::AudioRenderMutex());
  for (auto& v : voices_)
    if (v.source == source) v.sourceVolume = std::clamp(volume, 0.0f, 1.0f);
}

// Turning the loop off measures from the original start: a 2 second clip that has looped for 5
// seconds stops sounding at once.
void AudioMixer::SetLoop(std::uint64_t voice, bool loop) {
  std::lock_guard lock(detail::AudioRenderMutex());
  for (auto& v : voices_)
    if (v.id == voice) v.loop = loop;
}

bool AudioMixer::IsSounding(std::uint64_t voice) const {
  const Voice* v = Find(voice);
  return v && Sounding(*v);
}

bool AudioMixer::IsSourceSounding(std::uint64_t source) const {
  return std::any_of(voices_.begin(), voices_.end(), [&](const Voice& v) { return v.source == source && Sounding(v); });
}

double AudioMixer::Position(std::uint64_t voice) const {
  const Voice* v = Find(voice);
  if (!v || !Sounding(*v)) return 0;
  double t = Time::UnscaledTime() - v->start;
  // A 2 second loop started 5 seconds ago is 1 second into the clip.
  return v->loop ? std::fmod(t, v->clip->Length()) : t;
}

void AudioMixer::Render(float* out, std::size_t frames, int channels, int rate) {
  if (!out || frames == 0 || channels < 1 || rate < 1) return;
  const auto outCh = static_cast<std::size_t>(channels);
  // Voices are added onto the buffer, so it has to start at zero.
  std::fill(out, out + frames * outCh, 0.0f);
  std::lock_guard lock(detail::AudioRenderMutex());
  for (auto& v : voices_) {
    const AudioClip& c = *v.clip;
    if (!c.valid_ || c.samples_.empty() || c.frequency_ <= 0) continue;
    const auto clipCh = static_cast<std::size_t>(c.channels_);
    const std::size_t total = c.samples_.size() / clipCh;
    const float* s = c.samples_.data();
    // Clip frames per output frame: a 24000 Hz clip on a 48000 Hz output advances by 0.5.
    const double step = static_cast<double>(c.frequency_) / rate;
    const float gain = v.sourceVolume * v.scale * master_;
    if (!(gain > 0.0f)) continue;  // silent, or a NaN volume that must not reach the device
    for (std::size_t i = 0; i < frames; ++i) {
      double pos = v.cursor;
      if (pos >= static_cast<double>(total)) {
        // A finished one-shot adds nothing more, leaving the rest of the block to the other
        // voices.
        if (!v.loop) break;
        // The fraction survives the wrap: in a loop of 100 frames, 100.5 becomes 0.5, so the pitch
        // stays even across the seam.
        pos = std::fmod(pos, static_cast<double>(total));
        v.cursor = pos;
      }
      auto a = static_cast<std::size_t>(pos);
      // The frame after the last is the first one in a loop, which joins the ends; a one-shot
      // repeats its last frame.
      std::size_t b = a + 1 < total ? a + 1 : (v.loop ? 0 : a);
      auto frac = static_cast<float>(pos - static_cast<double>(a));
      auto sample = [&](std::size_t ch) {
        float x = s[a * clipCh + ch], y = s[b * clipCh + ch];
        // Linear interpolation: at position 3.25, with 0.2 in frame 3 and 0.6 in frame 4, the
        // result is 0.3.
        return x + (y - x) * frac;
      };
      float* o = out + i * outCh;
      if (clipCh == 1) {
        float m = sample(0) * gain;
        for (std::size_t ch = 0; ch < outCh; ++ch) o[ch] += m;
      } else if (outCh == 1) {
        float sum = 0;
        for (std::size_t ch = 0; ch < clipCh; ++ch) sum += sample(ch);
        // Averaged rather than summed, so a stereo clip is no louder in mono: 0.4 and 0.8 give
        // 0.6.
        o[0] += sum / static_cast<float>(clipCh) * gain;
      } else {
        // Output channels beyond the clip's own repeat its last channel; surplus clip channels are
        // left out.
        for (std::size_t ch = 0; ch < outCh; ++ch) o[ch] += sample(std::min(ch, clipCh - 1)) * gain;
      }
      v.cursor += step;
    }
  }
  // Clamped after the sum, so two voices at 0.8 give 1.0 and not 1.6.
  for (std::size_t i = 0; i < frames * outCh; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

void AudioMixer::RenderSilentBlock() {
  const int rate = output_->SampleRate();
  // Derived from absolute time, so rounding does not add up over frames: going from 10.0 to 10.5
  // seconds at 48000 Hz renders 24000 frames.
  auto target = std::llround(Time::UnscaledTime() * rate);
  // A long stall renders at most one second; the clock, not the render, decides what sounds.
  auto frames = std::clamp<std::int64_t>(target - renderedFrames_, 0, rate);
  // Set to the target, not advanced by the frames rendered, so the part of a stall beyond one
  // second is dropped instead of caught up later.
  renderedFrames_ = target;
  block_.assign(static_cast<std::size_t>(frames) * static_cast<std::size_t>(output_->Channels()), 0.0f);
  Render(block_.data(), static_cast<std::size_t>(frames), output_->Channels(), rate);
  output_->Consume(block_);
}

void AudioMixer::OnPhase(FramePhase phase, World&) {
  if (phase != FramePhase::LateUpdate) return;
  if (!output_->PullsOnItsOwn()) RenderSilentBlock();
  // The main thread can scan without the lock, which is then taken just for frames that have
  // something to remove.
  bool finished = std::any_of(voices_.begin(), voices_.end(), [&](const Voice& v) { return !Sounding(v); });
  if (!finished) return;
  std::lock_guard lock(detail::AudioRenderMutex());
  std::erase_if(voices_, [&](const Voice& v) { return !Sounding(v); });
}

}  // namespace platform

