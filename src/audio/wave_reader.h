// The WAVE reader that fills a sound channel and the wave player: it finds the `fmt ` and
// `data` chunks, checks the format, and gives back a sound every backend can decode.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "platform/audio.h"

namespace tesmark {

// The largest format chunk a WAVE file may have (a WAVEFORMATEX with its extra bytes).
inline constexpr uint32_t kMaxWaveFormatBytes = 68;

// Format tags the backends decode.
enum WaveFormatTag : uint16_t {
  kWavePcm = 0x0001,
  kWaveMsAdpcm = 0x0002,
  kWaveFloat = 0x0003,
  kWaveALaw = 0x0006,
  kWaveMuLaw = 0x0007,
  kWaveImaAdpcm = 0x0011,
  kWaveExtensible = 0xFFFE,
};

// Reads a WAVE file's bytes. The chunks of a well-formed RIFF file are walked in whatever
// order they come; a file whose chunk list does not hold both is searched byte by byte for the
// chunk ids, `fmt ` first and `data` after it, as older files need. A data chunk longer than
// the file keeps what is there. nullopt (the load ends, nothing plays) when either chunk is
// missing, the format chunk is shorter than 16 or longer than kMaxWaveFormatBytes bytes or
// runs past the end of the file, or the format is one the backends do not decode.
std::optional<platform::WaveSound> readWave(std::span<const uint8_t> file);

}  // namespace tesmark
