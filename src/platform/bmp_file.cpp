/*
 * Builds BMP files in memory, byte by byte, and saves 24-bit pictures through that encoder.
 * Writing the header fields one at a time keeps the output independent of struct padding and of
 * the machine's byte order.
 */
#include "platform/bmp_file.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace tesmark::platform {
namespace {

void put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(v & 0xFF);
  out.push_back((v >> 8) & 0xFF);
}
// Low half first, so 0x01020304 is stored as 04 03 02 01.
void put32(std::vector<uint8_t>& out, uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

}  // namespace

// Header values are written as given, not checked against the data, so the caller must make sizes
// and offsets agree with `colorBytes`, `stride` and `rows`.
std::vector<uint8_t> encodeBmp(const BmpFileHeader& file, const BmpInfoHeader& info,
                               const uint8_t* colors, size_t colorBytes, const uint8_t* bits,
                               size_t stride, size_t rows) {
  std::vector<uint8_t> out;
  out.reserve(kBmpHeadersSize + colorBytes + stride * rows);
  put16(out, file.type);
  put32(out, file.size);
  put16(out, file.reserved1);
  put16(out, file.reserved2);
  put32(out, file.offBits);
  put32(out, info.size);
  put32(out, static_cast<uint32_t>(info.width));
  put32(out, static_cast<uint32_t>(info.height));
  put16(out, info.planes);
  put16(out, info.bitCount);
  put32(out, info.compression);
  put32(out, info.sizeImage);
  put32(out, static_cast<uint32_t>(info.xPelsPerMeter));
  put32(out, static_cast<uint32_t>(info.yPelsPerMeter));
  put32(out, info.clrUsed);
  put32(out, info.clrImportant);
  if (colorBytes) out.insert(out.end(), colors, colors + colorBytes);
  if (bits) {
    out.insert(out.end(), bits, bits + stride * rows);
  } else {
    // Null `bits` still yields the full pixel area, filled with zeros.
    out.resize(out.size() + stride * rows, 0);
  }
  return out;
}

bool writeBmp24(const std::string& path, const PixelView& picture) {
  // BMP rows are padded to a multiple of four bytes: width 5 needs 15 bytes and gets a stride of
  // 16.
  const size_t stride = (static_cast<size_t>(picture.width) * 3 + 3) & ~size_t{3};
  const size_t imageSize = stride * picture.height;
  BmpFileHeader file;
  file.size = static_cast<uint32_t>(kBmpHeadersSize + imageSize);
  file.offBits = kBmpHeadersSize;
  BmpInfoHeader info;
  info.width = picture.width;
  info.height = picture.height;
  info.bitCount = 24;
  info.sizeImage = static_cast<uint32_t>(imageSize);
  info.xPelsPerMeter = 2835;
  info.yPelsPerMeter = 2835;
  // Rows are repacked so the padding bytes on disk are always zero.
  std::vector<uint8_t> packed(imageSize, 0);
  const size_t rowBytes = static_cast<size_t>(picture.width) * 3;
  // Rows keep their order in memory; nothing is flipped here, and a positive height in the header
  // means the bottom row comes first. Without pixels the loop is skipped and the picture comes out
  // black.
  for (int stored = 0; picture.bits && stored < picture.height; ++stored) {
    const uint8_t* row = picture.bits + static_cast<size_t>(stored) * picture.stride;
    std::copy(row, row + rowBytes, packed.begin() + stored * stride);
  }
  return writeFileWhole(path, encodeBmp(file, info, nullptr, 0, packed.data(), stride, picture.height));
}

}  // namespace tesmark::platform
