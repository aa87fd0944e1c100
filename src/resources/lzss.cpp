#include "resources/lzss.h"

#include <algorithm>
#include <cstring>
#include <istream>
#include <memory>
#include <ostream>

namespace tesmark {
namespace {

// Input from memory.
struct SpanInput {
  const uint8_t* p;
  const uint8_t* end;
  bool next(uint32_t& byte) {
    if (p == end) return false;
    byte = *p++;
    return true;
  }
};

// Input from a stream, limited to `left` bytes and read in blocks.
struct StreamInput {
  StreamInput(std::istream& stream, uint64_t limit) : in(stream), left(limit) {}
  std::istream& in;
  uint64_t left;
  uint8_t buffer[65536];
  size_t pos = 0;
  size_t size = 0;
  bool next(uint32_t& byte) {
    if (pos == size) {
      if (left == 0 || !in) return false;
      const size_t want = static_cast<size_t>(std::min<uint64_t>(left, sizeof buffer));
      in.read(reinterpret_cast<char*>(buffer), static_cast<std::streamsize>(want));
      size = static_cast<size_t>(in.gcount());
      pos = 0;
      left -= size;
      if (size == 0) return false;
    }
    byte = buffer[pos++];
    return true;
  }
};

// The window is never kept apart: it is the last 256 bytes of output. Window position s holds
// the byte d = (r - s) mod 256 places back (256 for d = 0), or, before that much output
// exists, its start value: spaces at 0..238, zero at 239..255.
uint8_t startByte(uint8_t s) { return s < kLzssWindowStart ? ' ' : 0; }

// Output into memory. A copy with room behind it writes 17 bytes at once; the bytes past its
// length are overwritten by the next items (or lie past the count returned).
struct SpanOutput {
  uint8_t* base;
  size_t n = 0;
  size_t capacity;
  bool room(size_t k) const { return capacity - n >= k; }
  // Window position `s`, `back` bytes before the output position, where nothing was written.
  uint8_t before(size_t, uint8_t s) const { return startByte(s); }
};

// Output into a stream through a block buffer with the last 256 bytes kept in front of it.
struct StreamOutput {
  explicit StreamOutput(std::ostream& stream) : out(stream) {
    for (int back = 1; back <= kLzssWindowSize; ++back) {
      base[-back] = startByte(static_cast<uint8_t>(kLzssWindowStart - back));
    }
  }
  std::ostream& out;
  uint64_t written = 0;
  uint8_t storage[kLzssWindowSize + 65536];
  uint8_t* const base = storage + kLzssWindowSize;
  size_t n = 0;
  static constexpr size_t capacity = 65536;
  bool room(size_t k) {
    if (capacity - n < k) flush();
    return true;
  }
  // The kept bytes in front of the buffer (at first the window's start values).
  uint8_t before(size_t back, uint8_t) const {
    return base[static_cast<ptrdiff_t>(n) - static_cast<ptrdiff_t>(back)];
  }
  void flush() {
    out.write(reinterpret_cast<const char*>(base), static_cast<std::streamsize>(n));
    written += n;
    std::memmove(base - kLzssWindowSize, base + n - kLzssWindowSize, kLzssWindowSize);
    n = 0;
  }
};

template <typename In, typename Out>
void runLzss(In& in, Out& out) {
  uint8_t r = kLzssWindowStart;  // the window position the next byte goes to
  uint64_t bits = 0;  // the low `count` bits are unread, most significant first
  int count = 0;
  for (;;) {
    // An item takes 9 bits (literal) or 13 (copy); bits that complete neither are dropped.
    if (count < 13) {
      uint32_t byte;
      while (count <= 56 && in.next(byte)) {
        bits = (bits << 8) | byte;
        count += 8;
      }
      if (count < 9) return;
    }
    if ((bits >> (count - 1)) & 1) {
      const auto c = static_cast<uint8_t>(bits >> (count - 9));
      count -= 9;
      if (!out.room(1)) return;
      out.base[out.n++] = c;
      ++r;
      continue;
    }
    if (count < 13) return;
    const auto p = static_cast<uint8_t>(bits >> (count - 9));
    const int length = static_cast<int>((bits >> (count - 13)) & 0xF) + kLzssMinMatch;
    count -= 13;
    const auto distance = static_cast<uint8_t>(r - p);
    const size_t back = distance == 0 ? kLzssWindowSize : distance;
    r = static_cast<uint8_t>(r + length);
    if (out.room(kLzssMaxMatch) && out.n >= back) {
      uint8_t* dst = out.base + out.n;
      const uint8_t* src = dst - back;
      if (back >= static_cast<size_t>(kLzssMaxMatch)) {
        std::memcpy(dst, src, kLzssMaxMatch);
      } else {
        // A copy from close behind repeats the bytes it has just produced.
        for (int k = 0; k < kLzssMaxMatch; ++k) dst[k] = src[k];
      }
      out.n += length;
      continue;
    }
    for (int k = 0; k < length; ++k) {
      if (!out.room(1)) return;
      out.base[out.n] = out.n >= back ? out.base[out.n - back]
                                      : out.before(back, static_cast<uint8_t>(p + k));
      ++out.n;
    }
  }
}

}  // namespace

uint64_t lzssMaxOutput(uint64_t inputBytes) {
  // As many 13-bit copies of 17 bytes as fit, and a 9-bit literal in what is left.
  const uint64_t bits = inputBytes * 8;
  return bits / 13 * kLzssMaxMatch + (bits % 13 >= 9 ? 1 : 0);
}

size_t lzssDecode(std::span<const uint8_t> in, std::span<uint8_t> out) {
  SpanInput input{in.data(), in.data() + in.size()};
  SpanOutput output{out.data(), 0, out.size()};
  runLzss(input, output);
  return output.n;
}

std::vector<uint8_t> lzssDecodeToVector(std::span<const uint8_t> in, uint64_t maxOutput) {
  std::vector<uint8_t> out(static_cast<size_t>(std::min(maxOutput, lzssMaxOutput(in.size()))));
  out.resize(lzssDecode(in, out));
  return out;
}

uint64_t lzssDecodeStream(std::istream& in, uint64_t storedSize, std::ostream& out) {
  // The block buffers are too large for the stack of a small thread.
  auto input = std::make_unique<StreamInput>(in, storedSize);
  auto output = std::make_unique<StreamOutput>(out);
  runLzss(*input, *output);
  output->flush();
  return output->written;
}

}  // namespace tesmark
