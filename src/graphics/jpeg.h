// JPEG pictures, decoded with the JPEG library straight into the engine's 24-bit layout. Files
// and archive entries both arrive here as bytes in memory.
#pragma once

#include <cstdint>
#include <span>

#include "graphics/bmp.h"

namespace tesmark {

// Decodes a JPEG file image into a 24-bit bottom-up picture. False, with the picture empty,
// for data the library refuses or a picture past the bounds of bmp.h; a stream cut short
// decodes with its missing part filled by the library.
bool decodeJpeg(std::span<const uint8_t> bytes, DibPicture& picture);

}  // namespace tesmark
