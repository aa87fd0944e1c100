// BMP files on disk: the two headers, encoding an uncompressed picture, and writing files whole.
// The engine's picture codec (graphics/bmp.h) and the backends' screenshots both build on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/file_write.h"
#include "platform/platform.h"

namespace tesmark::platform {

// The 14-byte file header, field by field (little-endian on disk).
struct BmpFileHeader {
  uint16_t type = 0x4D42;  // "BM"
  uint32_t size = 0;
  uint16_t reserved1 = 0;
  uint16_t reserved2 = 0;
  uint32_t offBits = 0;
};

// The 40-byte information header, field by field (little-endian on disk).
struct BmpInfoHeader {
  uint32_t size = 40;
  int32_t width = 0;
  int32_t height = 0;  // positive: bottom-up rows
  uint16_t planes = 1;
  uint16_t bitCount = 0;
  uint32_t compression = 0;
  uint32_t sizeImage = 0;
  int32_t xPelsPerMeter = 0;
  int32_t yPelsPerMeter = 0;
  uint32_t clrUsed = 0;
  uint32_t clrImportant = 0;
};

constexpr size_t kBmpHeadersSize = 54;

// The file image: both headers as given, `colorBytes` of colour table, then `rows` stored rows
// of `stride` bytes taken from `bits` (zeros when `bits` is null). The caller fills in the
// header fields; nothing is derived here.
std::vector<uint8_t> encodeBmp(const BmpFileHeader& file, const BmpInfoHeader& info,
                               const uint8_t* colors, size_t colorBytes, const uint8_t* bits,
                               size_t stride, size_t rows);

// Writes `picture` as a 24-bit bottom-up BMP file, whole or not at all.
bool writeBmp24(const std::string& path, const PixelView& picture);

}  // namespace tesmark::platform
