// Still pictures in the formats FFmpeg reads that the engine has no decoder of its own for (GIF
// above all, which `convgif` is named after; PNG, TIFF and the like as well).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tesmark::platform {

// A picture in the engine's layout: BGR, rows padded to 4 bytes, bottom-up.
struct DecodedPicture {
  int width = 0;
  int height = 0;
  int stride = 0;
  std::vector<uint8_t> bits;
};

// The first frame of the picture file image `bytes`. nullopt when FFmpeg does not recognise or
// cannot decode it, or when a side is larger than `maxSide` pixels or the pixels would take more
// than `maxBytes`.
std::optional<DecodedPicture> decodePictureWithFfmpeg(std::span<const uint8_t> bytes, int maxSide, size_t maxBytes);

}  // namespace tesmark::platform
