// How long a sound file plays, read from its own headers, for the headless backend's virtual
// mixer: standard MIDI files (through their tempo map), WAVE, Ogg Vorbis, Ogg Opus, FLAC and
// MPEG audio (MP3). Every reader stays inside the bytes it is given.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace tesmark::platform {

// The length in milliseconds, or nullopt when the bytes are none of the formats above (or too
// broken to tell).
std::optional<uint32_t> soundLengthMs(std::span<const uint8_t> bytes);

inline constexpr uint64_t kMaxSoundFileBytes = 512ull << 20;

// A sound file read whole: regular files of at most kMaxSoundFileBytes only, else nullopt.
std::optional<std::string> readSoundFile(const std::string& path);
// The bytes of a file read so.
std::span<const uint8_t> soundBytes(const std::string& file);

// The length of a sound file (see soundLengthMs).
std::optional<uint32_t> soundFileLengthMs(const std::string& path);

}  // namespace tesmark::platform
