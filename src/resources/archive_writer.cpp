/*
 * Encodes byte blocks and 24-bit pictures into the bit streams the engine's decoders read, and
 * lays finished entries out as archive files. Both encoders push their bits through BitWriter and
 * end with finish(); the entry helpers then pair the stored bytes with a kind and a size. The two
 * archive builders share one template and differ only in the fields a directory record carries. An
 * unusable name, too many entries or a refused BMP gives nullopt, not a partial result.
 */
#include "resources/archive_writer.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "graphics/bmp.h"
#include "resources/archive.h"
#include "resources/lzss.h"

namespace tesmark {
namespace {

void putBigEndian(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// The bits a delta needs: 0 for none, 1 for {0, +1}, 2 for {-1 .. +2}, and m for
// -(2^(m-1) - 1) .. 2^(m-1) up to 7; 8 means an absolute value.
int deltaBits(int d) {
  if (d == 0) return 0;
  if (d == 1) return 1;
  for (int m = 2; m <= 7; ++m) {
    // For m = 3 the range is -3 .. 4: encodeBitmapDelta turns 4 into code 7 and -3 into code 6,
    // which fit three bits, while -4 would become 8.
    if (d >= -((1 << (m - 1)) - 1) && d <= (1 << (m - 1))) return m;
  }
  return 8;
}

// writeFields appends what follows the zero-terminated name in a directory record. The offsets it
// gets count from the start of the data area, not of the file.
template <typename Entry, typename WriteFields>
std::optional<std::vector<uint8_t>> buildArchive(const std::vector<Entry>& entries,
                                                 WriteFields writeFields) {
  // The header holds the count in two bytes.
  if (entries.size() > std::numeric_limits<uint16_t>::max()) return std::nullopt;
  std::vector<uint8_t> directory;
  uint64_t offset = 0;
  for (const Entry& e : entries) {
    // A zero byte ends the name in the directory, so one inside it would make the rest read as
    // fields.
    if (e.name.find('\0') != std::string::npos) return std::nullopt;
    directory.insert(directory.end(), e.name.begin(), e.name.end());
    directory.push_back(0);
    // The cast can only lose bits when the total is too large as well, and the check after the
    // loop then drops the whole archive.
    writeFields(directory, e, static_cast<uint32_t>(offset));
    offset += e.data.size();
  }
  // Six header bytes: the two-byte count and this four-byte value. One plain entry named "a" has a
  // directory of 1 + 1 + 8 = 10 bytes, so its data starts at 16.
  const uint64_t dataBase = 6 + directory.size();
  if (dataBase + offset > std::numeric_limits<uint32_t>::max()) return std::nullopt;
  std::vector<uint8_t> file;
  file.reserve(static_cast<size_t>(dataBase + offset));
  putBigEndian(file, static_cast<uint32_t>(entries.size()), 2);
  putBigEndian(file, static_cast<uint32_t>(dataBase), 4);
  file.insert(file.end(), directory.begin(), directory.end());
  for (const Entry& e : entries) file.insert(file.end(), e.data.begin(), e.data.end());
  return file;
}

}  // namespace

void BitWriter::put(uint32_t value, int bits) {
  // At most 7 bits wait between calls, so 32 more fit easily. Bits already sent stay above
  // pendingBits_ and are cut off by the cast below.
  pending_ = (pending_ << bits) | (value & ((uint64_t{1} << bits) - 1));
  pendingBits_ += bits;
  while (pendingBits_ >= 8) {
    pendingBits_ -= 8;
    bytes_.push_back(static_cast<uint8_t>(pending_ >> pendingBits_));
  }
}

std::vector<uint8_t> BitWriter::finish() && {
  // Three waiting bits 101 go out as 10100000.
  if (pendingBits_ > 0) bytes_.push_back(static_cast<uint8_t>(pending_ << (8 - pendingBits_)));
  pendingBits_ = 0;
  pending_ = 0;
  return std::move(bytes_);
}

std::vector<uint8_t> lzssEncode(std::span<const uint8_t> data) {
  uint8_t window[kLzssWindowSize];
  std::memset(window, ' ', kLzssWindowStart);
  // These zeros are placeholders; the search below refuses to match them until data has
  // overwritten them.
  std::memset(window + kLzssWindowStart, 0, kLzssWindowSize - kLzssWindowStart);
  uint8_t r = kLzssWindowStart;
  BitWriter out;
  size_t i = 0;
  while (i < data.size()) {
    const size_t limit = std::min<size_t>(kLzssMaxMatch, data.size() - i);
    size_t bestLength = 0;
    int bestPosition = 0;
    for (int p = 0; p < kLzssWindowSize && bestLength < limit; ++p) {
      size_t length = 0;
      while (length < limit) {
        // The copy writes its k-th byte to r + k, so a source position it has already
        // written holds a byte of this match rather than the window's old one.
        const uint8_t s = static_cast<uint8_t>(p + length);
        // Distance from the write position, modulo 256. With r = 10 and p = 9 the first byte comes
        // from the window (distance 255) and the second from data[i] (distance 0), so a run of one
        // byte can match its own output.
        const uint8_t written = static_cast<uint8_t>(s - r);
        if (written >= length && s >= kLzssWindowStart &&
            static_cast<size_t>(s - kLzssWindowStart) >= i) {
          break;  // the window's tail before it is first written: its value is not defined
        }
        const uint8_t c = written < length ? data[i + written] : window[s];
        if (c != data[i + length]) break;
        ++length;
      }
      // Strictly longer, so the lowest position wins among equal matches.
      if (length > bestLength) {
        bestLength = length;
        bestPosition = p;
      }
    }
    size_t emitted;
    // A match costs 1 + 8 + 4 = 13 bits and a literal 9, so even two bytes are cheaper as a match.
    if (bestLength >= static_cast<size_t>(kLzssMinMatch)) {
      out.put(0, 1);
      out.put(static_cast<uint32_t>(bestPosition), 8);
      out.put(static_cast<uint32_t>(bestLength - kLzssMinMatch), 4);
      emitted = bestLength;
    } else {
      out.put(1, 1);
      out.put(data[i], 8);
      emitted = 1;
    }
    // The window must change exactly as the decoder's does, for literals too, or later positions
    // would point at other bytes. r wraps from 255 to 0.
    for (size_t k = 0; k < emitted; ++k) window[r++] = data[i + k];
    i += emitted;
  }
  return std::move(out).finish();
}

std::vector<uint8_t> encodeBitmapDelta(const Picture24& picture) {
  BitWriter out;
  out.put(static_cast<uint32_t>(picture.width), 16);
  out.put(static_cast<uint32_t>(picture.height), 16);
  for (int plane = 0; plane < 3; ++plane) {
    // The first pixel is sent whole. From here v is the last value coded and carries over from
    // group to group and row to row.
    uint8_t v = picture.row(0)[plane];
    out.put(v, 8);
    detail::DeltaWalk walk{picture.width, picture.height};
    while (!walk.done()) {
      // Steps outside the picture (past its end, or x = 1 of a 1-wide one) keep the value.
      uint8_t targets[4];
      int deltas[4];
      int m = 0;
      // A group has four steps even when the walk ends inside it; the surplus ones code a delta of
      // 0 and never widen the group.
      for (int k = 0; k < 4; ++k) {
        const uint8_t t = walk.inside() ? picture.row(walk.y)[walk.x * 3 + plane] : v;
        // Only the low 8 bits reach the pixel, so the shorter way round 256 serves.
        int d = static_cast<int>(t) - v;
        // From 250 to 5 the difference is -245, which becomes 11 and needs 5 bits instead of an
        // absolute value.
        if (d > 128) d -= 256;
        if (d <= -128) d += 256;
        targets[k] = t;
        deltas[k] = d;
        m = std::max(m, deltaBits(d));
        v = t;
        walk.step();
      }
      // The three-bit prefix is 0 for no change, 1 to 5 for widths 3 to 7, 6 for absolute values,
      // and 7 plus one more bit for widths 1 and 2.
      if (m == 0) {
        out.put(0, 3);
      } else if (m <= 2) {
        out.put(7, 3);
        out.put(static_cast<uint32_t>(m - 1), 1);
      } else if (m <= 7) {
        out.put(static_cast<uint32_t>(m - 2), 3);
      } else {
        out.put(6, 3);
      }
      if (m == 0) continue;
      for (int k = 0; k < 4; ++k) {
        if (m == 8) {
          out.put(targets[k], 8);
        } else {
          const int d = deltas[k];
          // The sign goes into the low bit: 1, -1, 2, -2 become 1, 2, 3, 4, and 0 stays 0.
          out.put(static_cast<uint32_t>(d > 0 ? 2 * d - 1 : -2 * d), m);
        }
      }
    }
  }
  return std::move(out).finish();
}

TmaEntryInput storedEntry(std::string name, std::vector<uint8_t> data) {
  // Taken before the move below empties data.
  const auto size = static_cast<uint32_t>(data.size());
  return {std::move(name), kEntryStored, std::move(data), size};
}

TmaEntryInput lzssEntry(std::string name, std::span<const uint8_t> data) {
  // The last field is the length before encoding; the stored length is read from the encoded data
  // when the directory is written.
  return {std::move(name), kEntryLzss, lzssEncode(data), static_cast<uint32_t>(data.size())};
}

TmaEntryInput bitmapDeltaEntry(std::string name, const Picture24& picture) {
  std::vector<uint8_t> stream = encodeBitmapDelta(picture);
  // The size recorded here is that of the stream, not of the decoded picture.
  const auto size = static_cast<uint32_t>(stream.size());
  return {std::move(name), kEntryBitmapDelta, std::move(stream), size};
}

std::optional<std::vector<uint8_t>> buildTmaArchive(const std::vector<TmaEntryInput>& entries) {
  return buildArchive(entries, [](std::vector<uint8_t>& dir, const TmaEntryInput& e,
                                  uint32_t offset) {
    dir.push_back(e.kind);
    putBigEndian(dir, offset, 4);
    putBigEndian(dir, static_cast<uint32_t>(e.data.size()), 4);
    putBigEndian(dir, e.originalSize, 4);
  });
}

std::optional<std::vector<uint8_t>> buildPlainArchive(
    const std::vector<PlainEntryInput>& entries) {
  // No kind and no original size here, so a record is 8 bytes after the name, against 13 in a TMA
  // archive.
  return buildArchive(entries, [](std::vector<uint8_t>& dir, const PlainEntryInput& e,
                                  uint32_t offset) {
    putBigEndian(dir, offset, 4);
    putBigEndian(dir, static_cast<uint32_t>(e.data.size()), 4);
  });
}

std::optional<Picture24> readBmp24(std::span<const uint8_t> file) {
  DibPicture dib;
  if (file.size() < 2 || file[0] != 'B' || file[1] != 'M') return std::nullopt;
  if (readBmpMemory(dib, file) != BmpStatus::Ok || dib.bitCount() != 24) return std::nullopt;
  // The engine shows compressed or cut-short pixels as black; an archive made from such a file
  // would hide the damage, so the tools refuse it.
  if (dib.infoHeader.compression != 0 || file.size() - kBmpHeadersSize < dib.bits.size()) {
    return std::nullopt;
  }
  Picture24 picture;
  picture.width = dib.width;
  picture.height = dib.height;
  picture.stride = dib.stride;
  picture.pixels = std::move(dib.bits);
  const size_t rowBytes = static_cast<size_t>(picture.width) * 3;
  // Picture24 promises zero padding, and its comparison covers the whole buffer, so stray bytes
  // would make equal pictures differ. At width 3 and stride 12 this clears 3 bytes a row.
  for (int y = 0; y < picture.height; ++y) {
    std::fill(picture.row(y) + rowBytes, picture.row(y) + picture.stride, uint8_t{0});
  }
  return picture;
}

}  // namespace tesmark
