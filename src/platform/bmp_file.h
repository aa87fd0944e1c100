// Writing a picture as a 24-bit BMP file, for screenshots of the window picture.
#pragma once

#include <string>

#include "platform/platform.h"

namespace tesmark::platform {

// Writes `picture` whole or not at all (temporary file beside the target, then rename).
bool writeBmp24(const std::string& path, const PixelView& picture);

}  // namespace tesmark::platform
