/*
 * Works out how long a sound plays, in milliseconds, from its bytes alone and without decoding any
 * audio. soundLengthMs picks a parser by the leading tag, and each parser reads just the headers,
 * events or frame headers it needs through le, be and startsWith. A parser gives nullopt when it
 * finds no usable rate or timing, and passes its result through clampMs. The functions share no
 * changing state, so calls may come in any order.
 */
#include "platform/sound_length.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include "platform/file_write.h"

namespace tesmark::platform {
namespace {

using Bytes = std::span<const uint8_t>;

// Reads `n` bytes, at most 4, without a bounds check: the caller must have proved that at + n lies
// within `b`. The same holds for be.
uint32_t le(Bytes b, size_t at, int n) {
  uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | b[at + i];
  return v;
}

uint32_t be(Bytes b, size_t at, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = (v << 8) | b[at + i];
  return v;
}

// Checks its own bounds, so `at` may lie past the end. The order matters: b.size() - at would wrap
// round if `at` were not tested first.
bool startsWith(Bytes b, size_t at, const char* tag) {
  const size_t n = std::strlen(tag);
  return at <= b.size() && b.size() - at >= n && std::memcmp(b.data() + at, tag, n) == 0;
}

// Drops the fraction and caps at the largest uint32_t, since converting a larger double would be
// undefined.
uint32_t clampMs(double ms) { return ms >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(ms); }

// ---- WAVE: the data size over the byte rate ----
std::optional<uint32_t> waveLength(Bytes b) {
  uint32_t byteRate = 0;
  std::optional<uint32_t> dataSize;
  for (size_t at = 12; at + 8 <= b.size();) {
    const uint32_t size = le(b, at + 4, 4);
    const size_t body = at + 8;
    if (startsWith(b, at, "fmt ") && size >= 16 && body + 16 <= b.size()) {
      // A byte rate left at 0 is what a plain PCM file would have: the rate times the block.
      byteRate = le(b, body + 8, 4);
      if (byteRate == 0) byteRate = le(b, body + 4, 4) * le(b, body + 12, 2);
    }
    // A declared size beyond the end of the file is cut to the bytes present, so a truncated file
    // gets the length it really holds.
    if (startsWith(b, at, "data")) dataSize = static_cast<uint32_t>(std::min<uint64_t>(size, b.size() - body));
    if (byteRate && dataSize) break;
    // RIFF chunks are padded to an even size, and the pad byte is not part of `size`: a 5-byte
    // chunk advances by 6.
    at = body + size + (size & 1);
    // Stops if the sum wrapped where size_t has 32 bits; otherwise the walk could run backwards
    // for ever.
    if (at < body) break;
  }
  if (!byteRate || !dataSize) return std::nullopt;
  // For example, 88200 data bytes at 44100 bytes a second give 2000 ms.
  return clampMs(*dataSize * 1000.0 / byteRate);
}

// ---- Standard MIDI files: the last event's time through the tempo map ----
std::optional<uint32_t> midiLength(Bytes b) {
  if (b.size() < 14) return std::nullopt;
  const uint32_t headerSize = be(b, 4, 4);
  const uint32_t tracks = be(b, 10, 2);
  const uint32_t division = be(b, 12, 2);
  if (division == 0) return std::nullopt;
  std::map<uint64_t, uint32_t> tempos;  // tick -> microseconds per quarter note
  uint64_t lastTick = 0;
  size_t at = 8 + static_cast<size_t>(headerSize);
  for (uint32_t t = 0; t < tracks && at + 8 <= b.size(); ++t) {
    const size_t end = std::min<uint64_t>(at + 8 + static_cast<uint64_t>(be(b, at + 4, 4)), b.size());
    if (!startsWith(b, at, "MTrk")) {
      at = end;
      continue;
    }
    size_t p = at + 8;
    uint64_t tick = 0;
    uint8_t running = 0;
    // Reads a variable-length number, seven bits a byte with the high bit meaning more follow:
    // 0x81 0x48 is 200. Fails at the track's end or after four bytes without a last one.
    auto varLen = [&](uint64_t& out) {
      out = 0;
      for (int i = 0; i < 4; ++i) {
        if (p >= end) return false;
        const uint8_t c = b[p++];
        out = (out << 7) | (c & 0x7F);
        if (!(c & 0x80)) return true;
      }
      return false;
    };
    while (p < end) {
      uint64_t delta;
      if (!varLen(delta)) break;
      tick += delta;
      if (p >= end) break;
      uint8_t status = b[p];
      if (status & 0x80) {
        ++p;
      } else if (running) {
        // Running status: the byte just seen is already data, so `p` stays on it and the previous
        // channel status applies again.
        status = running;
      } else {
        break;
      }
      if (status == 0xFF) {
        if (p >= end) break;
        const uint8_t type = b[p++];
        uint64_t len;
        if (!varLen(len) || len > end - p) break;
        if (type == 0x51 && len == 3) tempos[tick] = be(b, p, 3);
        p += len;
        // Leaves before lastTick is updated, so a delay ahead of the end-of-track event does not
        // lengthen the result.
        if (type == 0x2F) break;
      } else if (status == 0xF0 || status == 0xF7) {
        uint64_t len;
        if (!varLen(len) || len > end - p) break;
        p += len;
      } else {
        running = status;
        const int kind = status >> 4;
        p += (kind == 0xC || kind == 0xD) ? 1 : 2;
        if (p > end) break;
      }
      lastTick = std::max(lastTick, tick);
    }
    at = end;
  }
  // With the top bit set, division holds a negative frame rate and the ticks per frame, and tempo
  // plays no part. 0xE728 means 25 frames of 40 ticks, so 2500 ticks last 2500 ms.
  if (division & 0x8000) {
    const int fps = -static_cast<int8_t>(division >> 8);
    const int perFrame = division & 0xFF;
    if (fps <= 0 || perFrame == 0) return std::nullopt;
    return clampMs(lastTick * 1000.0 / (fps * perFrame));
  }
  double us = 0;
  uint64_t from = 0;
  // 120 beats a minute, the MIDI default until the first tempo event. At 480 ticks a quarter, 960
  // ticks at this tempo and 960 more at 250000 add up to 1500 ms.
  uint32_t tempo = 500000;
  for (const auto& [tick, value] : tempos) {
    if (tick >= lastTick) break;
    us += static_cast<double>(tick - from) * tempo / division;
    from = tick;
    tempo = value;
  }
  us += static_cast<double>(lastTick - from) * tempo / division;
  return clampMs(us / 1000.0);
}

// ---- Ogg Vorbis and Opus: the last page's granule position over the rate ----
std::optional<uint32_t> oggLength(Bytes b) {
  if (b.size() < 28) return std::nullopt;
  const size_t packet = 27 + static_cast<size_t>(b[26]);
  uint32_t rate = 0;
  uint64_t skip = 0;
  if (startsWith(b, packet, "\x01vorbis") && packet + 16 <= b.size()) {
    rate = le(b, packet + 12, 4);
  } else if (startsWith(b, packet, "OpusHead") && packet + 12 <= b.size()) {
    rate = 48000;  // Opus granules always count 48 kHz samples
    skip = le(b, packet + 10, 2);
  }
  if (rate == 0) return std::nullopt;
  // Searches backwards from the last place a whole 27-byte page header fits, which also keeps the
  // granule reads in bounds.
  for (size_t at = b.size() - 27 + 1; at-- > 0;) {
    if (!startsWith(b, at, "OggS")) continue;
    const uint64_t granule = le(b, at + 6, 4) | (static_cast<uint64_t>(le(b, at + 10, 4)) << 32);
    if (granule == ~0ull) continue;  // a page on which no packet ends
    return clampMs((granule > skip ? granule - skip : 0) * 1000.0 / rate);
  }
  return std::nullopt;
}

// ---- FLAC: STREAMINFO's sample count over its rate ----
std::optional<uint32_t> flacLength(Bytes b) {
  if (b.size() < 8 + 18 || (b[4] & 0x7F) != 0) return std::nullopt;
  const size_t s = 8;  // STREAMINFO body
  // The rate is the upper 20 bits of these three bytes: 0A C4 42 gives 0xAC44, or 44100. The
  // sample count below has 36 bits, its top four in byte 13.
  const uint32_t rate = (be(b, s + 10, 3) >> 4) & 0xFFFFF;
  const uint64_t samples = (static_cast<uint64_t>(b[s + 13] & 0x0F) << 32) | be(b, s + 14, 4);
  if (rate == 0) return std::nullopt;
  return clampMs(samples * 1000.0 / rate);
}

// ---- MPEG audio: every frame's samples ----
std::optional<uint32_t> mpegLength(Bytes b) {
  size_t at = 0;
  if (startsWith(b, 0, "ID3") && b.size() >= 10) {
    // The tag size has seven bits a byte and leaves out the 10-byte header: 00 00 02 01 is 257, so
    // the search starts at 267.
    at = 10 + ((b[6] & 0x7F) << 21 | (b[7] & 0x7F) << 14 | (b[8] & 0x7F) << 7 | (b[9] & 0x7F));
  }
  static const int kBitrates[2][3][16] = {
      {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
       {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
       {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0}},
      {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
       {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
       {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}}};
  static const int kRates[3] = {44100, 48000, 32000};
  double seconds = 0;
  int frames = 0;
  while (at + 4 <= b.size()) {
    const uint32_t h = be(b, at, 4);
    const int version = (h >> 19) & 3;  // 0: 2.5, 2: 2, 3: 1
    const int layer = 4 - static_cast<int>((h >> 17) & 3);
    const int bitrateIndex = (h >> 12) & 15;
    const int rateIndex = (h >> 10) & 3;
    if ((h & 0xFFE00000u) != 0xFFE00000u || version == 1 || layer == 4 || rateIndex == 3 ||
        bitrateIndex == 0 || bitrateIndex == 15) {
      if (frames > 0) break;  // trailing tags end the stream
      ++at;                   // junk before the first frame
      continue;
    }
    const bool mpeg1 = version == 3;
    const int rate = kRates[rateIndex] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
    const int kbps = kBitrates[mpeg1 ? 0 : 1][layer - 1][bitrateIndex];
    const int padding = (h >> 9) & 1;
    const int samples = layer == 1 ? 384 : (layer == 3 && !mpeg1) ? 576 : 1152;
    const size_t length = layer == 1 ? (12 * kbps * 1000 / rate + padding) * 4
                                     : samples / 8 * kbps * 1000 / rate + padding;
    if (length < 4) break;
    // Summing frame by frame keeps the length right when the bitrate varies.
    seconds += static_cast<double>(samples) / rate;
    ++frames;
    at += length;
  }
  if (frames == 0) return std::nullopt;
  return clampMs(seconds * 1000.0);
}

}  // namespace

std::optional<uint32_t> soundLengthMs(std::span<const uint8_t> b) {
  if (startsWith(b, 0, "RIFF") && startsWith(b, 8, "WAVE")) return waveLength(b);
  if (startsWith(b, 0, "MThd")) return midiLength(b);
  if (startsWith(b, 0, "OggS")) return oggLength(b);
  if (startsWith(b, 0, "fLaC")) return flacLength(b);
  // MPEG audio has no fixed file tag, so it is tried last, for whatever the tests above did not
  // claim.
  return mpegLength(b);
}

std::optional<std::string> readSoundFile(const std::string& path) {
  return readFileWhole(path, kMaxSoundFileBytes);
}

// The span borrows the string's memory: `file` must outlive it and stay unmodified.
std::span<const uint8_t> soundBytes(const std::string& file) {
  return {reinterpret_cast<const uint8_t*>(file.data()), file.size()};
}

// nullopt covers both a file that could not be read and one whose length could not be found.
std::optional<uint32_t> soundFileLengthMs(const std::string& path) {
  const std::optional<std::string> file = readSoundFile(path);
  return file ? soundLengthMs(soundBytes(*file)) : std::nullopt;
}

}  // namespace tesmark::platform
