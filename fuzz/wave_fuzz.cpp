// The WAVE reader on arbitrary bytes: what it accepts is a plain RIFF image that reads back to
// itself. The same bytes go through the headless mixer's length reader (MIDI, WAVE, Ogg, FLAC,
// MPEG audio), which must stay inside them too.
#include <cstddef>
#include <cstdint>
#include <span>

#include "audio/wave_reader.h"
#include "platform/sound_length.h"

using namespace tesmark;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  (void)platform::soundLengthMs(bytes);
  const auto sound = readWave(bytes);
  if (!sound) return 0;
  if (sound->riff.size() < 44 || sound->riff.size() > size + 44) __builtin_trap();
  const auto again = readWave(sound->riff);
  if (!again || again->riff != sound->riff || again->lengthMs != sound->lengthMs) __builtin_trap();
  if (!platform::soundLengthMs(sound->riff)) __builtin_trap();
  return 0;
}
