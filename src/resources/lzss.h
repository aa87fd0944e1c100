// The LZSS decoder of archive entries of kind 2: a bit stream, most significant bit first, of
// items that are either a literal byte (flag 1, 8 bits) or a copy from a 256-byte window
// (flag 0, an 8-bit window position, a 4-bit length code for 2 to 17 bytes). The window starts
// as 239 spaces and the first byte decoded goes to position 239.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <span>
#include <vector>

namespace tesmark {

inline constexpr int kLzssWindowSize = 256;
inline constexpr int kLzssWindowStart = 239;  // first write position; 0..238 hold spaces
inline constexpr int kLzssMinMatch = 2;
inline constexpr int kLzssMaxMatch = 17;

// The most bytes that `inputBytes` bytes of stream can decode to (17-byte copies throughout).
uint64_t lzssMaxOutput(uint64_t inputBytes);

// Memory form. Decodes until `in` is used up and keeps the first out.size() bytes; returns
// how many bytes it decoded. A truncated stream yields a shorter output. Bytes of `out` past
// the count returned may have been written to as scratch.
size_t lzssDecode(std::span<const uint8_t> in, std::span<uint8_t> out);

// Memory form into a vector of at most `maxOutput` bytes (never more than the input can hold).
std::vector<uint8_t> lzssDecodeToVector(std::span<const uint8_t> in, uint64_t maxOutput);

// File form: reads at most `storedSize` bytes from `in` at its position (fewer if it ends) and
// writes every decoded byte to `out`; the original size plays no part. Returns the number of
// bytes written; the caller checks `out` for write errors.
uint64_t lzssDecodeStream(std::istream& in, uint64_t storedSize, std::ostream& out);

}  // namespace tesmark
