// The authors' side of the archives: the encoders that match the engine's decoders, and the
// builders of TMA and plain archive files. Used by the `tmarc` tool and by the tests, which
// make their fixtures with it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "resources/bitmap_delta.h"

namespace tesmark {

// A bit stream, most significant bit first; the last byte is padded with zero bits.
class BitWriter {
 public:
  void put(uint32_t value, int bits);  // the low `bits` bits of value, 1 <= bits <= 32
  const std::vector<uint8_t>& bytes() const { return bytes_; }
  std::vector<uint8_t> finish() &&;  // flushes a partial byte

 private:
  std::vector<uint8_t> bytes_;
  uint64_t pending_ = 0;  // the low pendingBits_ bits are not yet in bytes_
  int pendingBits_ = 0;
};

// LZSS stream (kind 2) that lzssDecode turns back into `data`: greedy longest matches
// against the decoder's window, literals where no match of two bytes exists.
std::vector<uint8_t> lzssEncode(std::span<const uint8_t> data);

// Bitmap delta stream (kind 1, `spb` files) of a picture of 1 to 65535 pixels each way:
// per group of four pixels the smallest bit count that holds every delta.
std::vector<uint8_t> encodeBitmapDelta(const Picture24& picture);

// One entry of an archive to build. Names are written as given: normalise them first
// (normaliseArchiveName) or the engine never finds them.
struct TmaEntryInput {
  std::string name;
  uint8_t kind = 0;
  std::vector<uint8_t> data;  // as stored (already encoded)
  uint32_t originalSize = 0;
};
TmaEntryInput storedEntry(std::string name, std::vector<uint8_t> data);
TmaEntryInput lzssEntry(std::string name, std::span<const uint8_t> data);
TmaEntryInput bitmapDeltaEntry(std::string name, const Picture24& picture);

struct PlainEntryInput {
  std::string name;
  std::vector<uint8_t> data;
};

// Whole archive files: header, directory, then the entries' data in the same order. nullopt
// when a name holds a zero byte or the file would exceed the 32-bit offsets.
std::optional<std::vector<uint8_t>> buildTmaArchive(const std::vector<TmaEntryInput>& entries);
std::optional<std::vector<uint8_t>> buildPlainArchive(const std::vector<PlainEntryInput>& entries);

// An uncompressed 24-bit BMP file (bottom-up or top-down) as a picture, read by the engine's
// own BMP reader; nullopt for any other BMP or a file cut short.
std::optional<Picture24> readBmp24(std::span<const uint8_t> file);

}  // namespace tesmark
