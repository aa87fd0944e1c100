#include "resources/bitmap_delta.h"

#include <algorithm>
#include <istream>

#include "graphics/bmp.h"

namespace tesmark {
namespace {

// Most significant bit first; past the end of the input every bit is 1.
class BitReader {
 public:
  explicit BitReader(std::span<const uint8_t> in) : p_(in.data()), end_(in.data() + in.size()) {}

  uint32_t take(int n) {  // 1 <= n <= 32
    if (count_ < n) refill();
    count_ -= n;
    return static_cast<uint32_t>((acc_ >> count_) & ((uint64_t{1} << n) - 1));
  }

 private:
  void refill() {
    while (count_ <= 56) {
      acc_ = (acc_ << 8) | (p_ < end_ ? *p_++ : 0xFFu);
      count_ += 8;
    }
  }

  const uint8_t* p_;
  const uint8_t* end_;
  uint64_t acc_ = 0;
  int count_ = 0;
};

}  // namespace

Picture24 Picture24::blank(int width, int height) {
  Picture24 p;
  p.width = width;
  p.height = height;
  p.stride = (width * 3 + 3) & ~3;
  p.pixels.assign(static_cast<size_t>(p.stride) * height, 0);
  return p;
}

uint64_t bitmapDeltaMaxStreamBytes(int width, int height) {
  // At most one group per four steps of the walk, and the walk has at most width * height
  // steps; a group is a 3-bit count, one more bit, and four 8-bit values.
  const uint64_t groups = (static_cast<uint64_t>(width) * height + 3) / 4;
  const uint64_t bits = 32 + 3 * (8 + groups * 36);
  return (bits + 7) / 8;
}

std::optional<Picture24> decodeBitmapDelta(std::span<const uint8_t> stream) {
  BitReader bits(stream);
  const int width = static_cast<int>(bits.take(16));
  const int height = static_cast<int>(bits.take(16));
  if (width == 0 || height == 0 || int64_t{width} * height > kMaxBitmapDeltaPixels) {
    return std::nullopt;
  }
  checkPictureSize(width, height);
  Picture24 picture = Picture24::blank(width, height);
  for (int plane = 0; plane < 3; ++plane) {
    // Only the low 8 bits of the running value ever reach a pixel, so it may wrap.
    uint32_t v = bits.take(8);
    picture.row(0)[plane] = static_cast<uint8_t>(v);
    detail::DeltaWalk walk{width, height};
    uint8_t* row = picture.row(0) + plane;
    int rowY = 0;
    while (!walk.done()) {
      // n = 0: v stays; 1 to 6: n + 2 bits, 8 bits being an absolute value; 7: one more
      // bit b, then 1 + b bits.
      const uint32_t n = bits.take(3);
      const int m = n == 0 ? 0 : n <= 6 ? static_cast<int>(n) + 2 : 1 + static_cast<int>(bits.take(1));
      // The four values of a group are read as one field of 4m bits.
      const uint32_t field = m == 0 ? 0 : bits.take(4 * m);
      const uint32_t mask = (1u << m) - 1;
      uint32_t values[4];
      for (int i = 0; i < 4; ++i) {
        const uint32_t k = (field >> (m * (3 - i))) & mask;
        if (m == 8) {
          v = k;
        } else {
          // Odd k adds (k + 1) / 2, even k subtracts k / 2: without a branch on k, which
          // varies from pixel to pixel.
          const uint32_t half = (k + 1) >> 1;
          const uint32_t negate = (k & 1) - 1;  // all ones for even k
          v += (half ^ negate) - negate;
        }
        values[i] = v;
      }
      for (int i = 0; i < 4; ++i) {
        if (walk.inside()) {
          if (walk.y != rowY) {
            rowY = walk.y;
            row = picture.row(rowY) + plane;
          }
          row[walk.x * 3] = static_cast<uint8_t>(values[i]);
        }
        walk.step();
      }
    }
  }
  return picture;
}

std::optional<Picture24> decodeBitmapDelta(std::istream& in) {
  // Header bytes missing at the end of the file read as 0xFF, as in the memory form.
  std::vector<uint8_t> bytes(4, 0xFF);
  in.read(reinterpret_cast<char*>(bytes.data()), 4);
  const size_t got = static_cast<size_t>(in.gcount());
  const int width = (bytes[0] << 8) | bytes[1];
  const int height = (bytes[2] << 8) | bytes[3];
  if (width == 0 || height == 0 || int64_t{width} * height > kMaxBitmapDeltaPixels) {
    return std::nullopt;
  }
  checkPictureSize(width, height);
  // Read in blocks, so a short file claiming a large picture costs no more than it holds.
  const uint64_t wanted = bitmapDeltaMaxStreamBytes(width, height);
  while (got == 4 && in && bytes.size() < wanted) {
    const size_t at = bytes.size();
    bytes.resize(static_cast<size_t>(std::min<uint64_t>(wanted, at + 65536)));
    in.read(reinterpret_cast<char*>(bytes.data()) + at, static_cast<std::streamsize>(bytes.size() - at));
    bytes.resize(at + static_cast<size_t>(in.gcount()));
  }
  return decodeBitmapDelta(bytes);
}

}  // namespace tesmark
