#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/audio/AudioClip.h"

namespace platform {

// Limits on what a decode accepts, so hostile bytes cannot make it allocate without bound.
struct AudioDecodeLimits {
  std::size_t maxInputBytes = 256u << 20;
  std::size_t maxSamples = std::size_t{64} << 20;  // decoded floats, all channels (256 MiB)
  int maxChannels = 8;
  int maxFrequency = 384000;
};

// Decodes wav, ogg (vorbis, opus, flac) or mp3 bytes into a clip; null with `error` set when
// the bytes are not a readable sound. Pure: safe on a worker thread.
std::shared_ptr<AudioClip> DecodeAudio(std::span<const std::uint8_t> bytes, std::string name, std::string& error,
                                       const AudioDecodeLimits& limits = {});
// Reads and decodes a file; the clip is named after the file's stem.
std::shared_ptr<AudioClip> DecodeAudioFile(const std::filesystem::path& path, std::string& error,
                                           const AudioDecodeLimits& limits = {});

enum class AudioFileFormat { Wav, Ogg, Mp3 };

// Encodes a clip (16-bit wav, ogg vorbis or mp3); empty with `error` set on failure.
// For generated sounds and test data.
std::vector<std::uint8_t> EncodeAudio(const AudioClip& clip, AudioFileFormat format, std::string& error);

}  // namespace platform
