/*
 * Turns encoded sound bytes into clips, and clips back into encoded bytes, by running libsndfile
 * on memory buffers. The Mem callbacks share one MemoryFile, passed as the user pointer, which is
 * either a view of the caller's bytes or a growing vector. DecodeAudioFile loads a file and hands
 * it to DecodeAudio, which checks size, channels and rate before it reads samples in blocks.
 * EncodeAudio drives the same callbacks in write mode. Failures are reported through the error
 * string together with a null clip or an empty vector.
 */
#include "platform/audio/AudioDecoder.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>

#include <fmt/format.h>

namespace platform {
namespace {

// A byte buffer seen through libsndfile's virtual I/O; every access is bounds-checked.
struct MemoryFile {
  const std::uint8_t* readData = nullptr;  // reading: the caller's bytes
  std::vector<std::uint8_t>* writeData = nullptr;  // writing: a growing buffer
  // Bytes that can be read; when writing, the furthest position reached so far.
  sf_count_t size = 0;
  sf_count_t pos = 0;
};

sf_count_t MemLength(void* user) { return static_cast<MemoryFile*>(user)->size; }

// With a size of 100, SEEK_END and an offset of -10 lead to 90. A reader may stand exactly at size
// but not past it; a writer may go past it, and the next MemWrite fills the gap with zeros.
sf_count_t MemSeek(sf_count_t offset, int whence, void* user) {
  auto* f = static_cast<MemoryFile*>(user);
  sf_count_t base = whence == SEEK_CUR ? f->pos : whence == SEEK_END ? f->size : 0;
  if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return -1;
  sf_count_t target = base + offset;
  if (target < 0 || (!f->writeData && target > f->size)) return -1;
  f->pos = target;
  return f->pos;
}

sf_count_t MemRead(void* out, sf_count_t count, void* user) {
  auto* f = static_cast<MemoryFile*>(user);
  // The position test comes first because a writer may stand past size, which would make the
  // subtraction below negative.
  if (count <= 0 || f->pos >= f->size) return 0;
  // Near the end the read is short: at 90 of 100 bytes a request for 64 returns 10, and the next
  // one returns 0.
  sf_count_t n = std::min(count, f->size - f->pos);
  // In write mode there is no readData, so reads are served from what has been written so far.
  const std::uint8_t* src = f->readData ? f->readData : f->writeData->data();
  std::memcpy(out, src + f->pos, static_cast<std::size_t>(n));
  f->pos += n;
  return n;
}

sf_count_t MemWrite(const void* in, sf_count_t count, void* user) {
  auto* f = static_cast<MemoryFile*>(user);
  if (!f->writeData || count <= 0) return 0;
  auto end = static_cast<std::size_t>(f->pos + count);
  if (end > f->writeData->size()) f->writeData->resize(end);
  // The data pointer is taken after the resize, which may have moved the buffer.
  std::memcpy(f->writeData->data() + f->pos, in, static_cast<std::size_t>(count));
  f->pos += count;
  // A maximum, because an encoder may seek back to rewrite its header, and that must not shorten
  // the file.
  f->size = std::max(f->size, f->pos);
  return count;
}

sf_count_t MemTell(void* user) { return static_cast<MemoryFile*>(user)->pos; }

// The initialiser follows the member order of SF_VIRTUAL_IO: length, seek, read, write, tell.
SF_VIRTUAL_IO MemoryIo() { return SF_VIRTUAL_IO{&MemLength, &MemSeek, &MemRead, &MemWrite, &MemTell}; }

}  // namespace

std::shared_ptr<AudioClip> DecodeAudio(std::span<const std::uint8_t> bytes, std::string name, std::string& error,
                                       const AudioDecodeLimits& limits) {
  error.clear();
  if (bytes.empty()) {
    error = fmt::format("no sound data for \"{}\"", name);
    return nullptr;
  }
  if (bytes.size() > limits.maxInputBytes) {
    error = fmt::format("sound data for \"{}\" is {} bytes, over the limit of {}", name, bytes.size(),
                        limits.maxInputBytes);
    return nullptr;
  }
  // libsndfile keeps the pointer to this struct, so it has to stay in scope until sf_close.
  MemoryFile file;
  file.readData = bytes.data();
  file.size = static_cast<sf_count_t>(bytes.size());
  SF_VIRTUAL_IO io = MemoryIo();
  SF_INFO info{};
  SNDFILE* sf = sf_open_virtual(&io, SFM_READ, &info, &file);
  if (!sf) {
    // With no handle to ask, a null argument makes sf_strerror describe the failed open.
    error = fmt::format("\"{}\" is not a readable sound: {}", name, sf_strerror(nullptr));
    return nullptr;
  }
  // Error exits after the open go through here, so the handle is closed before returning.
  auto fail = [&](std::string why) -> std::shared_ptr<AudioClip> {
    sf_close(sf);
    error = std::move(why);
    return nullptr;
  };
  // Checked before the channel count sizes the block buffer below.
  if (info.channels < 1 || info.channels > limits.maxChannels)
    return fail(fmt::format("\"{}\" has {} channels; 1 to {} are read", name, info.channels, limits.maxChannels));
  if (info.samplerate < 1 || info.samplerate > limits.maxFrequency)
    return fail(fmt::format("\"{}\" has a sample rate of {} Hz; 1 to {} are read", name, info.samplerate,
                            limits.maxFrequency));

  // The header's frame count is only a hint: read to the end, within the limit.
  const auto channels = static_cast<std::size_t>(info.channels);
  std::vector<float> samples;
  // Capped by the limit: with the defaults, a header claiming 100 million stereo frames asks for
  // 200 million floats but reserves 67,108,864.
  if (info.frames > 0)
    samples.reserve(std::min(static_cast<std::size_t>(info.frames) * channels, limits.maxSamples));
  constexpr sf_count_t kBlock = 4096;
  std::vector<float> block(static_cast<std::size_t>(kBlock) * channels);
  for (;;) {
    // Counts are in frames, one sample per channel, so a full stereo block of 4096 frames yields
    // 8192 floats.
    sf_count_t got = sf_readf_float(sf, block.data(), kBlock);
    if (got <= 0) break;
    std::size_t n = static_cast<std::size_t>(got) * channels;
    // Tested before the insert, so samples stays within maxSamples.
    if (samples.size() + n > limits.maxSamples)
      return fail(fmt::format("\"{}\" decodes to more than {} samples", name, limits.maxSamples));
    samples.insert(samples.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(n));
  }
  // The loop ends the same way at the end of the stream and on a failure; the error code tells the
  // two apart.
  if (int code = sf_error(sf); code != SF_ERR_NO_ERROR)
    return fail(fmt::format("\"{}\" could not be decoded: {}", name, sf_error_number(code)));
  sf_close(sf);
  // A broken stream may carry NaN or huge values.
  for (float& s : samples) s = std::isfinite(s) ? std::clamp(s, -1.0f, 1.0f) : 0.0f;
  return AudioClip::Create(std::move(name), info.channels, info.samplerate, std::move(samples));
}

// The size on disk is checked before the buffer is allocated, so an oversized file is refused
// unread. An empty file passes here and is rejected by DecodeAudio.
std::shared_ptr<AudioClip> DecodeAudioFile(const std::filesystem::path& path, std::string& error,
                                           const AudioDecodeLimits& limits) {
  std::error_code ec;
  auto size = std::filesystem::file_size(path, ec);
  if (ec) {
    error = fmt::format("cannot read sound file {}: {}", path.string(), ec.message());
    return nullptr;
  }
  if (size > limits.maxInputBytes) {
    error = fmt::format("sound file {} is {} bytes, over the limit of {}", path.string(), size, limits.maxInputBytes);
    return nullptr;
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  std::ifstream in(path, std::ios::binary);
  // Fails when the file did not open, and also when it yields fewer bytes than were measured
  // above.
  if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
    error = fmt::format("cannot read sound file {}", path.string());
    return nullptr;
  }
  return DecodeAudio(bytes, path.stem().string(), error, limits);
}

std::vector<std::uint8_t> EncodeAudio(const AudioClip& clip, AudioFileFormat format, std::string& error) {
  error.clear();
  std::vector<std::uint8_t> out;
  if (!clip.Valid() || clip.Frequency() <= 0) {
    error = fmt::format("cannot encode \"{}\": the clip is missing", clip.Name());
    return out;
  }
  SF_INFO info{};
  info.samplerate = clip.Frequency();
  info.channels = clip.Channels();
  switch (format) {
    case AudioFileFormat::Wav: info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16; break;
    case AudioFileFormat::Ogg: info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS; break;
    case AudioFileFormat::Mp3: info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III; break;
  }
  // Catches a channel count or rate the chosen format cannot hold before an encoder is opened.
  if (!sf_format_check(&info)) {
    error = fmt::format("cannot encode \"{}\": format not supported for {} channels at {} Hz", clip.Name(),
                        info.channels, info.samplerate);
    return out;
  }
  MemoryFile file;
  file.writeData = &out;
  SF_VIRTUAL_IO io = MemoryIo();
  SNDFILE* sf = sf_open_virtual(&io, SFM_WRITE, &info, &file);
  if (!sf) {
    error = fmt::format("cannot encode \"{}\": {}", clip.Name(), sf_strerror(nullptr));
    return out;
  }
  // In blocks: the vorbis encoder puts a whole write on the stack.
  auto frames = static_cast<sf_count_t>(clip.Frames());
  constexpr sf_count_t kBlock = 4096;
  sf_count_t written = 0;
  while (written < frames) {
    sf_count_t n = std::min(kBlock, frames - written);
    // Samples are interleaved, so the offset is frames times channels: after 4096 stereo frames
    // the pointer has moved 8192 floats.
    sf_count_t done = sf_writef_float(sf, clip.Samples().data() + written * clip.Channels(), n);
    // Stopping early leaves written below frames, which is reported as a failure after the loop.
    if (done <= 0) break;
    written += done;
  }
  // Read before sf_close, which frees the handle.
  int code = sf_error(sf);
  // Closing flushes the encoder's remaining data through MemWrite, so the output is complete after
  // this call.
  sf_close(sf);
  if (written != frames || code != SF_ERR_NO_ERROR) {
    error = fmt::format("cannot encode \"{}\": {}", clip.Name(), sf_error_number(code));
    out.clear();
    return out;
  }
  out.resize(static_cast<std::size_t>(file.size));
  return out;
}

}  // namespace platform
