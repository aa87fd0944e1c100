// Cursor files made by the tests: pictures of any depth with their masks, .cur directories and
// animated .ani files, byte for byte as the cursor editors write them.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace tesmark::testing {

struct CursorPictureSpec {
  int width = 32, height = 32, bits = 32;
  int hotX = 0, hotY = 0;
  // 32 bits: 0xAARRGGBB; 24 and 16 bits: 0xRRGGBB (16 bits keeps the top 5 bits of each); up
  // to 8 bits: the colour-table index.
  std::function<uint32_t(int, int)> pixel = [](int, int) { return 0u; };
  std::function<bool(int, int)> screenKept = [](int, int) { return false; };  // the AND mask bit
  std::vector<uint32_t> palette;  // 0xRRGGBB entries, for 8 bits or fewer
};

inline void put16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void put32(std::vector<uint8_t>& b, uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}
inline void putId(std::vector<uint8_t>& b, const char* id) { b.insert(b.end(), id, id + 4); }

// The picture as stored in the file: the information header with the doubled height, the
// colour table, the colour rows and the mask rows, both bottom-up.
inline std::vector<uint8_t> cursorDib(const CursorPictureSpec& s) {
  std::vector<uint8_t> b;
  put32(b, 40);
  put32(b, static_cast<uint32_t>(s.width));
  put32(b, static_cast<uint32_t>(2 * s.height));
  put16(b, 1);
  put16(b, static_cast<uint32_t>(s.bits));
  put32(b, 0);
  put32(b, 0);
  put32(b, 0);
  put32(b, 0);
  put32(b, static_cast<uint32_t>(s.palette.size()));
  put32(b, 0);
  for (uint32_t c : s.palette) put32(b, c);
  const size_t stride = (static_cast<size_t>(s.width) * s.bits + 31) / 32 * 4;
  const size_t maskStride = (static_cast<size_t>(s.width) + 31) / 32 * 4;
  for (int y = s.height - 1; y >= 0; --y) {
    std::vector<uint8_t> row(stride, 0);
    for (int x = 0; x < s.width; ++x) {
      const uint32_t v = s.pixel(x, y);
      switch (s.bits) {
        case 32: std::memcpy(&row[4 * x], &v, 4); break;
        case 24: std::memcpy(&row[3 * x], &v, 3); break;
        case 16: {
          const uint32_t w = ((v >> 19) & 31) << 10 | ((v >> 11) & 31) << 5 | ((v >> 3) & 31);
          row[2 * x] = static_cast<uint8_t>(w);
          row[2 * x + 1] = static_cast<uint8_t>(w >> 8);
          break;
        }
        default: {
          const int perByte = 8 / s.bits;
          row[x / perByte] |= static_cast<uint8_t>(v << ((perByte - 1 - x % perByte) * s.bits));
        }
      }
    }
    b.insert(b.end(), row.begin(), row.end());
  }
  for (int y = s.height - 1; y >= 0; --y) {
    std::vector<uint8_t> row(maskStride, 0);
    for (int x = 0; x < s.width; ++x) {
      if (s.screenKept(x, y)) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
    b.insert(b.end(), row.begin(), row.end());
  }
  return b;
}

// A .cur file (type 2) or .ico file (type 1) of the pictures.
inline std::vector<uint8_t> cursorFile(const std::vector<CursorPictureSpec>& pictures, uint16_t type = 2) {
  std::vector<uint8_t> b;
  put16(b, 0);
  put16(b, type);
  put16(b, static_cast<uint32_t>(pictures.size()));
  std::vector<std::vector<uint8_t>> images;
  for (const auto& p : pictures) images.push_back(cursorDib(p));
  uint32_t offset = static_cast<uint32_t>(6 + 16 * pictures.size());
  for (size_t i = 0; i < pictures.size(); ++i) {
    const auto& p = pictures[i];
    b.push_back(static_cast<uint8_t>(p.width));
    b.push_back(static_cast<uint8_t>(p.height));
    b.push_back(0);
    b.push_back(0);
    put16(b, static_cast<uint32_t>(p.hotX));
    put16(b, static_cast<uint32_t>(p.hotY));
    put32(b, static_cast<uint32_t>(images[i].size()));
    put32(b, offset);
    offset += static_cast<uint32_t>(images[i].size());
  }
  for (const auto& image : images) b.insert(b.end(), image.begin(), image.end());
  return b;
}

inline void putChunk(std::vector<uint8_t>& b, const char* id, const std::vector<uint8_t>& data) {
  putId(b, id);
  put32(b, static_cast<uint32_t>(data.size()));
  b.insert(b.end(), data.begin(), data.end());
  if (data.size() & 1) b.push_back(0);
}

// An animated cursor: the frames (each a cursor file), with the default rate in sixtieths of a
// second and, when not empty, a rate per step and the sequence of frames.
inline std::vector<uint8_t> animatedCursorFile(const std::vector<std::vector<uint8_t>>& frames, uint32_t rate,
                                               const std::vector<uint32_t>& rates = {},
                                               const std::vector<uint32_t>& sequence = {}) {
  std::vector<uint8_t> body;
  putId(body, "ACON");
  std::vector<uint8_t> header;
  put32(header, 36);
  put32(header, static_cast<uint32_t>(frames.size()));
  put32(header, static_cast<uint32_t>(sequence.empty() ? frames.size() : sequence.size()));
  for (int i = 0; i < 4; ++i) put32(header, 0);  // size, depth and planes: taken from the frames
  put32(header, rate);
  put32(header, 1u | (sequence.empty() ? 0u : 2u));
  putChunk(body, "anih", header);
  if (!rates.empty()) {
    std::vector<uint8_t> r;
    for (uint32_t v : rates) put32(r, v);
    putChunk(body, "rate", r);
  }
  if (!sequence.empty()) {
    std::vector<uint8_t> s;
    for (uint32_t v : sequence) put32(s, v);
    putChunk(body, "seq ", s);
  }
  std::vector<uint8_t> list;
  putId(list, "fram");
  for (const auto& f : frames) putChunk(list, "icon", f);
  putChunk(body, "LIST", list);
  std::vector<uint8_t> file;
  putChunk(file, "RIFF", body);
  return file;
}

}  // namespace tesmark::testing
