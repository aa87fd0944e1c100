// The bitmap delta coding of archive entries of kind 1 and of `spb` files: a 24-bit picture as
// three colour planes (blue, green, red), each walked in a serpentine from the top row in
// groups of four pixels whose deltas share one bit count. One continuous bit stream, most
// significant bit first; bits past the end of the input read as 1.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <span>
#include <vector>

#include "platform/platform.h"

namespace tesmark {

// A 24-bit picture in the engine's layout: BGR, rows padded to 4 bytes, bottom-up in memory.
struct Picture24 {
  int width = 0;
  int height = 0;
  int stride = 0;               // bytes per stored row
  std::vector<uint8_t> pixels;  // stride * height bytes, padding zero

  static Picture24 blank(int width, int height);  // all black
  uint8_t* row(int y) { return pixels.data() + static_cast<size_t>(height - 1 - y) * stride; }
  const uint8_t* row(int y) const {
    return pixels.data() + static_cast<size_t>(height - 1 - y) * stride;
  }
  platform::PixelView view() const { return {pixels.data(), width, height, stride}; }
  bool operator==(const Picture24&) const = default;
};

// Pictures larger than this are refused instead of allocated (the 16-bit size fields allow
// 65535 x 65535, which a damaged stream would otherwise ask for).
inline constexpr int64_t kMaxBitmapDeltaPixels = int64_t{1} << 24;

// Decodes a stream that starts at `stream`'s first byte. nullopt when the picture has no
// pixels or more than kMaxBitmapDeltaPixels; a truncated stream decodes to a garbage picture.
std::optional<Picture24> decodeBitmapDelta(std::span<const uint8_t> stream);

// The same from `in` at its position, reading no more than the picture can need (the stream
// goes on to the end of the file when the entry is truncated).
std::optional<Picture24> decodeBitmapDelta(std::istream& in);

// The longest stream a picture of this size can have (every group with 8-bit values).
uint64_t bitmapDeltaMaxStreamBytes(int width, int height);

namespace detail {

// The walk through one plane after its first pixel: from (1, 0) to the right, turning down
// at either edge. The encoder walks the same way, so the two cannot disagree.
struct DeltaWalk {
  int width;
  int height;
  int x = 1;
  int y = 0;
  int direction = 1;
  bool done() const { return y >= height; }
  bool inside() const { return y < height && x < width; }  // x = 1 lies outside a 1-wide picture
  void step() {
    x += direction;
    // Past the left edge (moving left) or the right edge (moving right): down a row, turn.
    if (static_cast<unsigned>(x) >= static_cast<unsigned>(width)) {
      x = x < 0 ? 0 : width - 1;
      direction = -direction;
      ++y;
    }
  }
};

}  // namespace detail
}  // namespace tesmark
