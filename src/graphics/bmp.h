// The picture record of a surface and the BMP files every picture load ends in.
//
// A `DibPicture` keeps the engine's layout whatever file it came from: rows padded to 4 bytes
// and stored bottom-up (memory row 0 is the bottom row of the picture). Files keep their depth;
// only 24-bit and 8-bit pictures take part in composition.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/limits.h"
#include "platform/bmp_file.h"

namespace tesmark {

using platform::BmpFileHeader;
using platform::BmpInfoHeader;
using platform::kBmpHeadersSize;

// Bounds on the pictures the engine makes or reads. Larger headers are refused before anything
// is allocated: a side past 32767 pixels or more than 128 MiB of pixels is no game picture
// (a strip of 40 cells of 800 x 600 stays below both).
constexpr int kMaxPictureSide = 32767;
constexpr size_t kMaxPictureBytes = size_t{128} << 20;
// The largest picture file read whole: the largest picture with its headers and colour table.
constexpr size_t kMaxPictureFileBytes = kMaxPictureBytes + 64 * 1024;

// Pixel memory of all pictures alive, charged by every DibPicture that holds pixels. The limits
// are the process's (set from the engine's MemoryLimits); a picture past them is refused with
// LimitExceeded before its pixels are allocated.
void setPictureLimits(uint64_t onePicturePixels, uint64_t allPicturesBytes);
uint64_t pictureBytesAlive();
// Throws LimitExceeded when a picture of width x height pixels is beyond the one-picture limit.
// Decoders call it with the size their headers claim, before they allocate anything.
void checkPictureSize(int64_t width, int64_t height);

// The share of the pixel memory one picture holds; released when the picture goes.
class PictureCharge {
 public:
  PictureCharge() = default;
  explicit PictureCharge(uint64_t bytes);  // throws LimitExceeded past the all-pictures limit
  PictureCharge(const PictureCharge& other);
  PictureCharge(PictureCharge&& other) noexcept : bytes_(other.bytes_) { other.bytes_ = 0; }
  PictureCharge& operator=(PictureCharge other) noexcept {
    std::swap(bytes_, other.bytes_);
    return *this;
  }
  ~PictureCharge();

 private:
  uint64_t bytes_ = 0;
};

// Bytes per stored row: ((width x bits + 31) / 32) x 4.
constexpr size_t bmpStride(int width, int bitsPerPixel) {
  return (static_cast<size_t>(width) * bitsPerPixel + 31) / 32 * 4;
}

struct DibPicture {
  BmpFileHeader fileHeader;  // as read (zero for a made picture)
  BmpInfoHeader infoHeader;  // as read; height made positive when the file was top-down
  std::vector<uint8_t> colors;  // colorCount entries of 4 bytes: blue, green, red, reserved
  std::vector<uint8_t> bits;    // imageSize bytes, bottom-up rows of `stride` bytes
  int width = 0;
  int height = 0;
  int stride = 0;
  int imageSize = 0;
  int colorCount = 0;  // 2 for 1 bit, 16 for 4 bits, 256 for 8 bits, 0 above
  PictureCharge charge;

  bool empty() const { return bits.empty(); }
  int bitCount() const { return infoHeader.bitCount; }

  // Image row y counted from the top.
  uint8_t* row(int y) { return bits.data() + static_cast<size_t>(height - 1 - y) * stride; }
  const uint8_t* row(int y) const {
    return bits.data() + static_cast<size_t>(height - 1 - y) * stride;
  }
  // Colour-table entry i (blue, green, red, reserved); i < colorCount.
  const uint8_t* color(int i) const { return colors.data() + static_cast<size_t>(i) * 4; }

  // A blank (all zero) picture of the given size and depth (1, 4, 8, 16, 24 or 32 bits) with a
  // zeroed colour table. Other depths, sizes below 1 or past the bounds leave it empty; a size
  // past the picture limits throws LimitExceeded.
  void createDib(int w, int h, int bitsPerPixel);
  void freeDib();
};

enum class BmpStatus {
  Ok,       // read; a truncated file or buffer leaves the missing pixels black
  Missing,  // the file could not be opened; the picture is empty
  Invalid,  // headers the reader refuses (see readBmpMemory); the picture is empty
};

// Reads a BMP file image held in memory: file header at 0, information header at 14, the colour
// table at 54, pixels at 54 + 4 x entries for paletted depths (entries = colours used, or the
// depth's table size when 0) and at 54 otherwise; the header's pixel offset and information
// header size are not consulted. Uncompressed pixels are copied, compressed ones stay black.
// Top-down files (negative height) are turned into the bottom-up layout.
// Refused (Invalid): fewer than 54 bytes, a depth other than 1, 4, 8, 16, 24, 32, a width
// below 1, a height of 0, a picture past the bounds above. A colours-used count beyond the
// depth's table fills the table and skips the rest, so the pixels are still found after it.
BmpStatus readBmpMemory(DibPicture& picture, std::span<const uint8_t> bytes);

// The same from a file (a regular file of at most kMaxPictureFileBytes; Missing otherwise).
BmpStatus readBmpFile(DibPicture& picture, const std::string& path);

// The file image of a picture: uncompressed, bottom-up, image size field 0, colours important
// 0; paletted pictures carry their colour table (colours used entries, the whole table when
// that is 0 or too large) and the pixel offset counts it. Empty for an empty picture.
std::vector<uint8_t> encodeBmpFile(const DibPicture& picture);

// Writes encodeBmpFile whole or not at all. False for an empty picture or a failed write.
bool writeBmpFile(const DibPicture& picture, const std::string& path);

}  // namespace tesmark
