/*
 * Holds the window's pixels as bottom-up BGR rows and draws into them. The drawing functions clip
 * to the pictures before touching memory and return the rectangle they drew, so the caller knows
 * what to show again. A picture starts at 0 x 0, and until resize gives it a size, drawing returns
 * an empty rectangle.
 */
#include "platform/window_picture.h"

#include <algorithm>
#include <cstring>

namespace tesmark::platform {

// Old pixels are dropped, and pointers from an earlier view() may dangle afterwards because the
// buffer can be reallocated.
void WindowPicture::resize(int width, int height) {
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  // Rounds a row up to a multiple of 4 bytes: width 5 gives 15 + 3 = 18, and clearing the low two
  // bits leaves 16.
  stride_ = (width_ * 3 + 3) & ~3;
  bits_.assign(static_cast<size_t>(stride_) * height_, 0);
}

namespace {

// The source offset of target offset i in a block stretched from `from` to `to` pixels. Blocks
// may span the whole range of int, so the product needs more than 64 bits.
int64_t along(int64_t i, int64_t from, int64_t to) { return static_cast<int64_t>(static_cast<__int128>(i) * from / to); }

}  // namespace

Rect stretchBlock(const PixelTarget& target, const PixelView& source, const Rect& from, const Rect& to) {
  // Widened before subtracting, as the distance between two int edges may not fit an int.
  const int64_t fw = int64_t{from.right} - from.left, fh = int64_t{from.bottom} - from.top;
  const int64_t tw = int64_t{to.right} - to.left, th = int64_t{to.bottom} - to.top;
  if (!source.bits || fw <= 0 || fh <= 0 || tw <= 0 || th <= 0) return {};
  const Rect r{std::max(to.left, 0), std::max(to.top, 0), std::min(to.right, target.width), std::min(to.bottom, target.height)};
  if (r.empty()) return {};
  // The source column of each target column of the block, or -1 outside the source picture.
  std::vector<int> columns(static_cast<size_t>(r.right - r.left));
  for (int x = r.left; x < r.right; ++x) {
    // Counted from the unclipped left edge, so clipping does not shift the image. Stretching 2
    // pixels to 4 maps offsets 0, 1, 2, 3 to 0, 0, 1, 1.
    const int64_t sx = from.left + along(x - int64_t{to.left}, fw, tw);
    columns[x - r.left] = sx >= 0 && sx < source.width ? static_cast<int>(sx) : -1;
  }
  for (int y = r.top; y < r.bottom; ++y) {
    const int64_t sy = from.top + along(y - int64_t{to.top}, fh, th);
    if (sy < 0 || sy >= source.height) continue;
    const uint8_t* src = source.row(static_cast<int>(sy));
    uint8_t* dst = target.row(y);
    for (int x = r.left; x < r.right; ++x) {
      if (const int sx = columns[x - r.left]; sx >= 0) std::memcpy(dst + x * 3, src + sx * 3, 3);
    }
  }
  return r;
}

Rect WindowPicture::copy(const PixelView& screen, const Rect& area) {
  // Source and destination share coordinates, so one rectangle cut to both pictures bounds both
  // sides of the copy.
  const Rect r{std::max(area.left, 0), std::max(area.top, 0), std::min({area.right, width_, screen.width}),
               std::min({area.bottom, height_, screen.height})};
  if (r.empty() || !screen.bits) return {};
  const size_t bytes = static_cast<size_t>(r.right - r.left) * 3;
  for (int y = r.top; y < r.bottom; ++y) std::memcpy(row(y) + r.left * 3, screen.row(y) + r.left * 3, bytes);
  return r;
}

Rect WindowPicture::shifted(const PixelView& screen, int dx, int dy) {
  const Rect whole{0, 0, width_, height_};
  if (whole.empty()) return {};
  for (int y = 0; y < height_; ++y) std::memset(row(y), 0, static_cast<size_t>(width_) * 3);
  if (!screen.bits) return whole;
  // The window columns and rows that the moved screen covers.
  const int64_t left = std::max<int64_t>(0, dx), right = std::min<int64_t>(width_, int64_t{screen.width} + dx);
  // With a 640-wide window and screen, dx = 8 covers columns 8 to 639 from source column 0; dx =
  // -8 covers 0 to 631 from source column 8.
  const int64_t top = std::max<int64_t>(0, dy), bottom = std::min<int64_t>(height_, int64_t{screen.height} + dy);
  if (right <= left || bottom <= top) return whole;
  const size_t bytes = static_cast<size_t>(right - left) * 3;
  for (int64_t y = top; y < bottom; ++y) {
    std::memcpy(row(static_cast<int>(y)) + left * 3, screen.row(static_cast<int>(y - dy)) + (left - dx) * 3, bytes);
  }
  return whole;
}

Rect WindowPicture::stretched(const PixelView& source, const Rect& from, const Rect& to) {
  return stretchBlock(PixelTarget{bits_.data(), width_, height_, stride_}, source, from, to);
}

}  // namespace tesmark::platform
