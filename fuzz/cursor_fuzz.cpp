// The cursor file reader on arbitrary bytes: whatever it accepts is a set of whole pictures
// inside the bounds, with hot spots inside them and steps that name them.
#include <cstddef>
#include <cstdint>
#include <span>

#include "graphics/cursor_file.h"

using namespace tesmark;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto image = readCursorFile(std::span<const uint8_t>(data, size));
  if (!image) return 0;
  if (image->steps.empty() || image->steps.size() > kMaxCursorSteps || image->pictures.size() > kMaxCursorFrames) {
    __builtin_trap();
  }
  for (const platform::CursorPicture& p : image->pictures) {
    if (p.width < 1 || p.width > kMaxCursorSide || p.height < 1 || p.height > kMaxCursorSide ||
        p.bgra.size() != static_cast<size_t>(p.width) * p.height * 4 || p.hotX < 0 || p.hotX >= p.width ||
        p.hotY < 0 || p.hotY >= p.height) {
      __builtin_trap();
    }
  }
  for (const platform::CursorImage::Step& s : image->steps) {
    if (s.picture >= image->pictures.size()) __builtin_trap();
  }
  return 0;
}
