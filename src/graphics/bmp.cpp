/*
 * Reads BMP data into pictures, encodes pictures as BMP and counts the bytes that live pictures
 * hold against a limit. When reading, layoutOf checks the headers and works out where the parts
 * lie, createDib charges and allocates zeroed storage, and readBmpMemory copies in the bytes
 * present. Malformed headers give a status, while exceeding a configured limit throws
 * LimitExceeded. The limits and the running total are shared by all pictures.
 */
#include "graphics/bmp.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "platform/file_write.h"

namespace tesmark {
namespace {

// Built byte by byte, so the little-endian fields read the same on any host and at any alignment.
uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

bool validDepth(int bits) {
  return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// 4 bits give 16 entries; depths above 8 carry no colour table.
int tableSize(int bits) { return bits <= 8 ? 1 << bits : 0; }

// Where a file's parts lie, worked out from its headers alone.
struct Layout {
  BmpFileHeader file;
  BmpInfoHeader info;
  int width = 0;
  int height = 0;  // positive
  bool topDown = false;
  int colorCount = 0;
  size_t tableEntries = 0;  // entries read into the table (at most colorCount)
  uint64_t pixelOffset = 0;
  size_t imageSize = 0;
};

std::optional<Layout> layoutOf(std::span<const uint8_t> bytes) {
  if (bytes.size() < kBmpHeadersSize) return std::nullopt;
  const uint8_t* p = bytes.data();
  Layout l;
  l.file.type = get16(p);
  l.file.size = get32(p + 2);
  l.file.reserved1 = get16(p + 6);
  l.file.reserved2 = get16(p + 8);
  l.file.offBits = get32(p + 10);
  p += 14;
  l.info.size = get32(p);
  l.info.width = static_cast<int32_t>(get32(p + 4));
  l.info.height = static_cast<int32_t>(get32(p + 8));
  l.info.planes = get16(p + 12);
  l.info.bitCount = get16(p + 14);
  l.info.compression = get32(p + 16);
  l.info.sizeImage = get32(p + 20);
  l.info.xPelsPerMeter = static_cast<int32_t>(get32(p + 24));
  l.info.yPelsPerMeter = static_cast<int32_t>(get32(p + 28));
  l.info.clrUsed = get32(p + 32);
  l.info.clrImportant = get32(p + 36);

  const int bits = l.info.bitCount;
  if (!validDepth(bits)) return std::nullopt;
  const int64_t height = l.info.height;
  if (l.info.width < 1 || l.info.width > kMaxPictureSide || height == 0 ||
      height < -kMaxPictureSide || height > kMaxPictureSide) {
    return std::nullopt;
  }
  l.width = l.info.width;
  // A negative height means that the rows are stored from the top down: -480 becomes height 480
  // with topDown set.
  l.topDown = height < 0;
  l.height = static_cast<int>(l.topDown ? -height : height);
  // This throws instead of returning nullopt, so a picture with too many pixels leaves
  // readBmpMemory as an exception, not as Invalid.
  checkPictureSize(l.width, l.height);
  const size_t stride = bmpStride(l.width, bits);
  if (stride * l.height > kMaxPictureBytes) return std::nullopt;
  l.imageSize = stride * l.height;
  l.colorCount = tableSize(bits);
  // A clrUsed of 0 stands for the full table. The pixels follow the declared entries, even those
  // not read: 8 bits with clrUsed 300 reads 256 entries but puts the pixels 1200 bytes after the
  // headers. offBits plays no part in this.
  const uint64_t entries = l.info.clrUsed ? l.info.clrUsed : static_cast<uint64_t>(l.colorCount);
  l.tableEntries = static_cast<size_t>(std::min<uint64_t>(entries, l.colorCount));
  l.pixelOffset = kBmpHeadersSize + (l.colorCount > 0 ? 4 * entries : 0);
  return l;
}

uint64_t onePictureLimit = MemoryLimits{}.picturePixels;
uint64_t allPicturesLimit = MemoryLimits{}.pictureBytes;
// Sum of the bytes held by the live PictureCharge objects; constructors add to it and the
// destructor subtracts.
uint64_t bytesAlive = 0;

}  // namespace

void setPictureLimits(uint64_t onePicturePixels, uint64_t allPicturesBytes) {
  // New limits apply to later checks; pictures already in memory stay, even if they exceed them.
  onePictureLimit = onePicturePixels;
  allPicturesLimit = allPicturesBytes;
}

uint64_t pictureBytesAlive() { return bytesAlive; }

void checkPictureSize(int64_t width, int64_t height) {
  // Sizes without any pixels pass, which also keeps negative values away from the unsigned casts
  // below.
  if (width <= 0 || height <= 0) return;
  if (static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > onePictureLimit) {
    throw LimitExceeded("画像が大きすぎます（" + std::to_string(width) + "×" + std::to_string(height) +
                        "、上限" + std::to_string(onePictureLimit) + "画素）。");
  }
}

PictureCharge::PictureCharge(uint64_t bytes) {
  // Subtracting avoids the overflow that bytesAlive + bytes could cause, and the first test keeps
  // the subtraction from wrapping. With limit 100 and 70 in use, 40 is refused because 70 > 60.
  // The total changes only after this test, so a refused charge leaves no trace.
  if (bytes > allPicturesLimit || bytesAlive > allPicturesLimit - bytes) {
    throw LimitExceeded("画像のメモリが上限（" + std::to_string(allPicturesLimit >> 20) +
                        " MiB）を超えます。");
  }
  bytes_ = bytes;
  bytesAlive += bytes;
}

// A copy is a second picture in memory; it is counted, but not refused (it already fit once).
PictureCharge::PictureCharge(const PictureCharge& other) : bytes_(other.bytes_) { bytesAlive += bytes_; }

PictureCharge::~PictureCharge() { bytesAlive -= bytes_; }

void DibPicture::createDib(int w, int h, int bitsPerPixel) {
  // The old picture goes first, so its bytes do not count against the new one. On an unsupported
  // size or depth the picture stays empty, which readBmpMemory tests for.
  freeDib();
  if (!validDepth(bitsPerPixel) || w < 1 || h < 1 || w > kMaxPictureSide ||
      h > kMaxPictureSide || bmpStride(w, bitsPerPixel) * h > kMaxPictureBytes) {
    return;
  }
  checkPictureSize(w, h);
  // Charged before the vectors grow, so a refused picture allocates no pixels.
  charge = PictureCharge(bmpStride(w, bitsPerPixel) * h);
  width = w;
  height = h;
  stride = static_cast<int>(bmpStride(w, bitsPerPixel));
  imageSize = stride * h;
  colorCount = tableSize(bitsPerPixel);
  infoHeader.width = w;
  infoHeader.height = h;
  infoHeader.bitCount = static_cast<uint16_t>(bitsPerPixel);
  infoHeader.sizeImage = static_cast<uint32_t>(imageSize);
  colors.assign(static_cast<size_t>(colorCount) * 4, 0);
  bits.assign(static_cast<size_t>(imageSize), 0);
}

void DibPicture::freeDib() { *this = DibPicture(); }

BmpStatus readBmpMemory(DibPicture& picture, std::span<const uint8_t> bytes) {
  picture.freeDib();
  const std::optional<Layout> layout = layoutOf(bytes);
  if (!layout) return BmpStatus::Invalid;
  const Layout& l = *layout;
  picture.createDib(l.width, l.height, l.info.bitCount);
  if (picture.empty()) return BmpStatus::Invalid;
  picture.fileHeader = l.file;
  picture.infoHeader = l.info;
  // Kept positive for top-down files too, because the rows are stored bottom-up below.
  picture.infoHeader.height = l.height;

  // A file may end inside its table; the entries it lacks stay 0. layoutOf has already required
  // the full headers, so the subtraction cannot wrap.
  const size_t tableBytes = std::min(l.tableEntries * 4, bytes.size() - kBmpHeadersSize);
  if (tableBytes) std::memcpy(picture.colors.data(), bytes.data() + kBmpHeadersSize, tableBytes);

  // Compressed data, or a file that ends before its pixels, still gives Ok: the picture has its
  // size and colours, with all pixels 0.
  if (l.info.compression != 0 || l.pixelOffset >= bytes.size()) return BmpStatus::Ok;
  const size_t available = std::min<size_t>(l.imageSize, bytes.size() - l.pixelOffset);
  const uint8_t* pixels = bytes.data() + l.pixelOffset;
  if (!l.topDown) {
    std::memcpy(picture.bits.data(), pixels, available);
    return BmpStatus::Ok;
  }
  // File row r is image row r from the top: stored row height - 1 - r.
  const size_t stride = picture.stride;
  // Stops at the first row without data and copies a cut row in part: with stride 12 and 30 bytes
  // available, the rows get 12, 12 and 6 bytes.
  for (int r = 0; r < l.height && r * stride < available; ++r) {
    const size_t n = std::min(stride, available - r * stride);
    std::memcpy(picture.row(r), pixels + r * stride, n);
  }
  return BmpStatus::Ok;
}

BmpStatus readBmpFile(DibPicture& picture, const std::string& path) {
  picture.freeDib();
  platform::ReadFailure why{};
  const std::optional<std::string> bytes = platform::readFileWhole(path, kMaxPictureFileBytes, &why);
  // A file over the size cap exists but cannot be used, so it counts as Invalid; other read
  // failures count as Missing.
  if (!bytes) return why == platform::ReadFailure::TooLarge ? BmpStatus::Invalid : BmpStatus::Missing;
  return readBmpMemory(picture, std::span(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()));
}

std::vector<uint8_t> encodeBmpFile(const DibPicture& picture) {
  if (picture.empty()) return {};
  // Works on a copy, so fields not set below, such as the resolution, carry over from the picture
  // and its own header stays unchanged.
  BmpInfoHeader info = picture.infoHeader;
  info.size = 40;
  info.width = picture.width;
  info.height = picture.height;
  info.planes = 1;
  info.compression = 0;
  info.sizeImage = 0;
  info.clrImportant = 0;
  size_t entries = 0;
  if (picture.colorCount > 0) {
    // A count of 0 or above the table size is written as 0 with the full table: 8 bits with
    // clrUsed 300 writes 256 entries, while clrUsed 16 writes just 16.
    if (info.clrUsed == 0 || info.clrUsed > static_cast<uint32_t>(picture.colorCount)) {
      info.clrUsed = 0;
      entries = picture.colorCount;
    } else {
      entries = info.clrUsed;
    }
  } else {
    info.clrUsed = 0;
  }
  BmpFileHeader file;
  // The pixels directly follow the table entries written, so 256 entries put them 1024 bytes after
  // the headers.
  file.offBits = static_cast<uint32_t>(kBmpHeadersSize + 4 * entries);
  file.size = file.offBits + static_cast<uint32_t>(picture.imageSize);
  return platform::encodeBmp(file, info, picture.colors.data(), 4 * entries, picture.bits.data(),
                             picture.stride, picture.height);
}

bool writeBmpFile(const DibPicture& picture, const std::string& path) {
  // Returning here keeps an empty picture from replacing the file with zero bytes.
  if (picture.empty()) return false;
  return platform::writeFileWhole(path, encodeBmpFile(picture));
}

}  // namespace tesmark
