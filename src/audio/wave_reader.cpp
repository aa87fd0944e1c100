#include "audio/wave_reader.h"

#include <cstring>
#include <string_view>
#include <vector>

namespace tesmark {
namespace {

using Bytes = std::span<const uint8_t>;

uint32_t le(Bytes b, size_t at, int n) {
  uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | b[at + i];
  return v;
}

bool idAt(Bytes b, size_t at, std::string_view id) {
  return at + 4 <= b.size() && std::memcmp(b.data() + at, id.data(), 4) == 0;
}

struct Chunks {
  Bytes format;
  Bytes data;
  bool found() const { return !format.empty() && data.data() != nullptr; }
};

// The chunk list of a RIFF WAVE file. A format chunk that runs past the end is left out.
Chunks walkChunks(Bytes b) {
  Chunks c;
  if (!idAt(b, 0, "RIFF") || !idAt(b, 8, "WAVE")) return c;
  for (size_t at = 12; at + 8 <= b.size() && !c.found();) {
    const uint64_t size = le(b, at + 4, 4);
    const size_t body = at + 8;
    const size_t left = b.size() - body;
    if (idAt(b, at, "fmt ") && c.format.empty() && size <= left) c.format = b.subspan(body, size);
    if (idAt(b, at, "data") && !c.data.data()) c.data = b.subspan(body, std::min<uint64_t>(size, left));
    if (size + (size & 1) >= left) break;
    at = body + size + (size & 1);
  }
  return c;
}

// The position just after the first occurrence of `id` at or after `from`, or nullopt.
std::optional<size_t> searchId(Bytes b, size_t from, std::string_view id) {
  for (size_t at = from; at + 4 <= b.size(); ++at) {
    if (std::memcmp(b.data() + at, id.data(), 4) == 0) return at + 4;
  }
  return std::nullopt;
}

// The byte search: `fmt `, its size and record, then `data` after it and its size.
Chunks searchChunks(Bytes b) {
  Chunks c;
  const std::optional<size_t> fmt = searchId(b, 0, "fmt ");
  if (!fmt || *fmt + 4 > b.size()) return c;
  const uint64_t formatSize = le(b, *fmt, 4);
  if (formatSize > b.size() - (*fmt + 4)) return c;
  const size_t afterFormat = *fmt + 4 + formatSize;
  const std::optional<size_t> data = searchId(b, afterFormat, "data");
  if (!data || *data + 4 > b.size()) return c;
  c.format = b.subspan(*fmt + 4, formatSize);
  c.data = b.subspan(*data + 4, std::min<uint64_t>(le(b, *data, 4), b.size() - (*data + 4)));
  return c;
}

// Sample frames in `dataSize` bytes of the format, or nullopt for a format no backend decodes.
std::optional<uint64_t> frames(Bytes f, uint64_t dataSize) {
  uint16_t tag = le(f, 0, 2);
  const uint32_t channels = le(f, 2, 2);
  const uint32_t block = le(f, 12, 2);
  const uint32_t bits = le(f, 14, 2);
  if (channels == 0 || le(f, 4, 4) == 0 || block == 0) return std::nullopt;
  if (tag == kWaveExtensible) {
    if (f.size() < 26) return std::nullopt;
    tag = le(f, 24, 2);  // the first two bytes of the sub-format GUID
  }
  const uint32_t full = static_cast<uint32_t>(dataSize / block);
  const uint32_t rest = static_cast<uint32_t>(dataSize % block);
  const uint32_t declared = f.size() >= 20 ? le(f, 18, 2) : 0;  // samples per block
  switch (tag) {
    case kWavePcm:
    case kWaveFloat:
    case kWaveALaw:
    case kWaveMuLaw:
      if (bits == 0 || block != channels * ((bits + 7) / 8)) return std::nullopt;
      return full;
    case kWaveMsAdpcm: {
      // A block: a 7-byte header per channel (two samples), then two samples a byte.
      const uint32_t header = 7 * channels;
      if (bits != 4 || block < header) return std::nullopt;
      auto perBlock = [&](uint32_t bytes) { return bytes < header ? 0 : (bytes - header) * 2 / channels + 2; };
      const uint32_t spb = declared ? declared : perBlock(block);
      return static_cast<uint64_t>(full) * spb + perBlock(rest);
    }
    case kWaveImaAdpcm: {
      // A block: a 4-byte header per channel (one sample), then two samples a byte.
      const uint32_t header = 4 * channels;
      if (bits != 4 || block < header) return std::nullopt;
      auto perBlock = [&](uint32_t bytes) { return bytes < header ? 0 : (bytes - header) * 2 / channels + 1; };
      const uint32_t spb = declared ? declared : perBlock(block);
      return static_cast<uint64_t>(full) * spb + perBlock(rest);
    }
    default:
      return std::nullopt;
  }
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void putChunk(std::vector<uint8_t>& out, std::string_view id, Bytes body) {
  out.insert(out.end(), id.begin(), id.end());
  put32(out, static_cast<uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  if (body.size() & 1) out.push_back(0);
}

}  // namespace

std::optional<platform::WaveSound> readWave(std::span<const uint8_t> file) {
  Chunks c = walkChunks(file);
  if (!c.found()) c = searchChunks(file);
  if (!c.found() || c.format.size() < 16 || c.format.size() > kMaxWaveFormatBytes) return std::nullopt;
  const std::optional<uint64_t> count = frames(c.format, c.data.size());
  if (!count) return std::nullopt;
  platform::WaveSound sound;
  sound.lengthMs = static_cast<uint32_t>(std::min<uint64_t>(*count * 1000 / le(c.format, 4, 4), 0xFFFFFFFFu));
  std::vector<uint8_t>& out = sound.riff;
  out.reserve(12 + 8 + c.format.size() + 1 + 8 + c.data.size() + 1);
  out.insert(out.end(), {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'});
  putChunk(out, "fmt ", c.format);
  putChunk(out, "data", c.data);
  const uint32_t riffSize = static_cast<uint32_t>(out.size() - 8);
  for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<uint8_t>(riffSize >> (8 * i));
  return sound;
}

}  // namespace tesmark
