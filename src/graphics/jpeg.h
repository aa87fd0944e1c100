// JPEG pictures, decoded with the JPEG library straight into the engine's 24-bit layout. Files
// and archive entries both arrive here as bytes in memory.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "graphics/bmp.h"
#include "platform/platform.h"

namespace tesmark {

// Decodes a JPEG file image into a 24-bit bottom-up picture. False, with the picture empty,
// for data the library refuses or a picture past the bounds of bmp.h; a stream cut short
// decodes with its missing part filled by the library.
bool decodeJpeg(std::span<const uint8_t> bytes, DibPicture& picture);

// The authors' side, for tests and benchmarks: a JPEG file image of a 24-bit picture at
// `quality` (1 to 100), with the colour planes at half resolution when `subsampleChroma`.
std::vector<uint8_t> encodeJpeg(const platform::PixelView& picture, int quality,
                                bool subsampleChroma);

}  // namespace tesmark
