#include "graphics/cursor_file.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace tesmark {
namespace {

using Bytes = std::span<const uint8_t>;

uint16_t le16(Bytes b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }
uint32_t le32(Bytes b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// The part of `b` from `at`, `length` bytes long; empty when it does not lie inside.
Bytes slice(Bytes b, uint64_t at, uint64_t length) {
  if (at > b.size() || length > b.size() - at) return {};
  return b.subspan(static_cast<size_t>(at), static_cast<size_t>(length));
}

size_t stride(int width, int bits) { return (static_cast<size_t>(width) * bits + 31) / 32 * 4; }

// One picture of a cursor or icon file: a device-independent bitmap twice the cursor's height,
// the colour picture (XOR) above the 1-bit AND mask.
std::optional<platform::CursorPicture> readPicture(Bytes image, int hotX, int hotY) {
  if (image.size() < 40) return std::nullopt;
  const uint32_t headerSize = le32(image, 0);
  const int32_t width = static_cast<int32_t>(le32(image, 4));
  const int32_t doubledHeight = static_cast<int32_t>(le32(image, 8));
  const int bits = le16(image, 14);
  const uint32_t compression = le32(image, 16);
  const uint32_t used = le32(image, 32);
  // Compression 3 (bit fields) is how 32-bit pictures are often labelled; their masks are the
  // usual ones.
  const bool plain = compression == 0 || (compression == 3 && bits == 32);
  if (headerSize < 40 || !plain || width < 1 || width > kMaxCursorSide || doubledHeight < 2 ||
      doubledHeight > 2 * kMaxCursorSide) {
    return std::nullopt;
  }
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return std::nullopt;
  const int height = doubledHeight / 2;
  const size_t tableSize = bits <= 8 ? size_t{1} << bits : 0;
  const size_t entries = bits <= 8 ? (used == 0 || used > tableSize ? tableSize : used) : 0;
  const Bytes table = slice(image, headerSize, entries * 4);
  const size_t colourStride = stride(width, bits), maskStride = stride(width, 1);
  const uint64_t pixelsAt = uint64_t{headerSize} + entries * 4;
  const Bytes colours = slice(image, pixelsAt, colourStride * height);
  // Some files leave the mask out of 32-bit pictures: the alpha channel is enough there.
  const Bytes mask = slice(image, pixelsAt + colourStride * height, maskStride * height);
  if ((entries > 0 && table.empty()) || colours.empty() || (mask.empty() && bits != 32)) return std::nullopt;

  platform::CursorPicture p;
  p.width = width;
  p.height = height;
  p.hotX = std::clamp(hotX, 0, width - 1);
  p.hotY = std::clamp(hotY, 0, height - 1);
  p.bgra.resize(static_cast<size_t>(width) * height * 4);
  bool hasAlpha = false;
  for (int y = 0; y < height; ++y) {
    const Bytes row = colours.subspan(static_cast<size_t>(height - 1 - y) * colourStride, colourStride);
    uint8_t* out = p.bgra.data() + static_cast<size_t>(y) * width * 4;
    for (int x = 0; x < width; ++x, out += 4) {
      switch (bits) {
        case 32:
          std::memcpy(out, &row[static_cast<size_t>(x) * 4], 4);
          hasAlpha = hasAlpha || out[3] != 0;
          break;
        case 24: std::memcpy(out, &row[static_cast<size_t>(x) * 3], 3); break;
        case 16: {
          const unsigned v = le16(row, static_cast<size_t>(x) * 2);
          const unsigned b = v & 31, g = (v >> 5) & 31, r = (v >> 10) & 31;
          out[0] = static_cast<uint8_t>(b << 3 | b >> 2);
          out[1] = static_cast<uint8_t>(g << 3 | g >> 2);
          out[2] = static_cast<uint8_t>(r << 3 | r >> 2);
          break;
        }
        default: {  // 1, 4, 8 bits: the leftmost pixel in the high bits of each byte
          const int perByte = 8 / bits;
          const unsigned shift = static_cast<unsigned>((perByte - 1 - x % perByte) * bits);
          const size_t index = (row[static_cast<size_t>(x / perByte)] >> shift) & ((1u << bits) - 1);
          if (index < entries) std::memcpy(out, &table[index * 4], 3);
        }
      }
    }
  }
  if (hasAlpha) return p;
  for (int y = 0; y < height; ++y) {
    uint8_t* out = p.bgra.data() + static_cast<size_t>(y) * width * 4;
    if (mask.empty()) {  // a 32-bit picture without alpha nor mask: opaque
      for (int x = 0; x < width; ++x) out[x * 4 + 3] = 0xFF;
      continue;
    }
    const Bytes row = mask.subspan(static_cast<size_t>(height - 1 - y) * maskStride, maskStride);
    for (int x = 0; x < width; ++x, out += 4) {
      const bool screenKept = (row[static_cast<size_t>(x / 8)] >> (7 - x % 8)) & 1;
      if (!screenKept) {
        out[3] = 0xFF;
      } else if (out[0] == 0 && out[1] == 0 && out[2] == 0) {
        out[3] = 0;  // transparent
      } else {
        // The screen inverted under the pointer: a colour cursor cannot do that; black is
        // what shows best on the pictures games use.
        out[0] = out[1] = out[2] = 0;
        out[3] = 0xFF;
      }
    }
  }
  return p;
}

// A .cur or .ico file image: the directory, and the best picture in it.
std::optional<platform::CursorPicture> readIconDirectory(Bytes file) {
  if (file.size() < 6 || le16(file, 0) != 0) return std::nullopt;
  const uint16_t type = le16(file, 2);
  const uint16_t count = le16(file, 4);
  if ((type != 1 && type != 2) || count == 0) return std::nullopt;
  std::optional<platform::CursorPicture> best;
  int bestScore = -1;
  for (size_t i = 0; i < count; ++i) {
    const Bytes entry = slice(file, 6 + 16 * i, 16);
    if (entry.empty()) break;
    // Cursors keep the hot spot where icons keep planes and depth.
    const int hotX = type == 2 ? le16(entry, 4) : 0;
    const int hotY = type == 2 ? le16(entry, 6) : 0;
    const uint32_t length = le32(entry, 8), at = le32(entry, 12);
    // A size running past the end of the file is cut to the file; the picture must fit in it.
    const Bytes image = at < file.size() ? file.subspan(at, std::min<size_t>(length, file.size() - at)) : Bytes{};
    std::optional<platform::CursorPicture> p = readPicture(image, hotX, hotY);
    if (!p) continue;
    const int bits = le16(image, 14);
    const int score = (p->width == 32 && p->height == 32 ? 1 << 20 : p->width * p->height) * 64 + bits;
    if (score > bestScore) {
      bestScore = score;
      best = std::move(p);
    }
  }
  return best;
}

bool isChunk(Bytes b, size_t at, const char* id) { return std::memcmp(&b[at], id, 4) == 0; }

// An animated cursor: RIFF "ACON" with the header "anih", optional "rate" and "seq " lists,
// and the frames in LIST "fram" as "icon" chunks, each a cursor file of its own.
std::optional<platform::CursorImage> readAnimated(Bytes file) {
  const uint64_t riffEnd = std::min<uint64_t>(uint64_t{le32(file, 4)} + 8, file.size());
  Bytes header, rates, sequence;
  std::vector<Bytes> frames;
  // Chunks: id, length, data padded to an even length. `end` bounds the list being walked.
  auto walk = [&](auto&& self, size_t at, uint64_t end, bool inFrames) -> void {
    while (at + 8 <= end) {
      const uint32_t length = le32(file, at + 4);
      const Bytes data = slice(file, at + 8, std::min<uint64_t>(length, end - (at + 8)));
      if (inFrames) {
        if (isChunk(file, at, "icon") && frames.size() < kMaxCursorFrames) frames.push_back(data);
      } else if (isChunk(file, at, "anih")) {
        header = data;
      } else if (isChunk(file, at, "rate")) {
        rates = data;
      } else if (isChunk(file, at, "seq ")) {
        sequence = data;
      } else if (isChunk(file, at, "LIST") && data.size() >= 4 && isChunk(data, 0, "fram")) {
        self(self, at + 12, at + 8 + data.size(), true);
      }
      at += 8 + uint64_t{length} + (length & 1);
      if (at > end) break;
    }
  };
  walk(walk, 12, riffEnd, false);
  if (header.size() < 36) return std::nullopt;
  const uint32_t frameCount = le32(header, 4);
  const uint32_t stepCount = le32(header, 8);
  const uint32_t defaultRate = le32(header, 28);
  const uint32_t flags = le32(header, 32);
  if ((flags & 1) == 0) return std::nullopt;  // frames as raw bitmaps: not written by any tool we know

  platform::CursorImage image;
  std::vector<size_t> pictureOf(frames.size(), SIZE_MAX);  // frame -> picture, or none
  for (size_t f = 0; f < frames.size() && f < frameCount; ++f) {
    if (auto p = readIconDirectory(frames[f])) {
      pictureOf[f] = image.pictures.size();
      image.pictures.push_back(std::move(*p));
    }
  }
  const bool sequenced = (flags & 2) != 0 && !sequence.empty();
  const size_t steps = std::min<size_t>(stepCount == 0 ? frameCount : stepCount, kMaxCursorSteps);
  for (size_t i = 0; i < steps; ++i) {
    size_t frame = i;
    if (sequenced) {
      if ((i + 1) * 4 > sequence.size()) break;
      frame = le32(sequence, i * 4);
    }
    if (frame >= pictureOf.size() || pictureOf[frame] == SIZE_MAX) continue;
    const uint32_t jiffies = (i + 1) * 4 <= rates.size() ? le32(rates, i * 4) : defaultRate;
    // A rate of 0 would spin the animation: one jiffy at least. Rates past a minute are cut.
    const uint32_t ms = std::clamp<uint32_t>(jiffies, 1, 3600) * 1000 / 60;
    image.steps.push_back({pictureOf[frame], ms});
  }
  if (image.steps.empty()) return std::nullopt;
  return image;
}

}  // namespace

std::optional<platform::CursorImage> readCursorFile(std::span<const uint8_t> bytes) {
  if (bytes.size() >= 12 && isChunk(bytes, 0, "RIFF") && isChunk(bytes, 8, "ACON")) return readAnimated(bytes);
  std::optional<platform::CursorPicture> p = readIconDirectory(bytes);
  if (!p) return std::nullopt;
  platform::CursorImage image;
  image.pictures.push_back(std::move(*p));
  image.steps.push_back({0, 0});
  return image;
}

}  // namespace tesmark
