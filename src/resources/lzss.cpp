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

// Output into memory: full means the rest of the stream is dropped, so decoding may stop.
struct SpanOutput {
  uint8_t* p;
  uint8_t* end;
  bool put(uint8_t c) {
    if (p == end) return false;
    *p++ = c;
    return true;
  }
};

// Output into a stream through a block buffer.
struct StreamOutput {
  explicit StreamOutput(std::ostream& stream) : out(stream) {}
  std::ostream& out;
  uint64_t written = 0;
  uint8_t buffer[65536];
  size_t size = 0;
  bool put(uint8_t c) {
    buffer[size++] = c;
    if (size == sizeof buffer) flush();
    return true;
  }
  void flush() {
    out.write(reinterpret_cast<const char*>(buffer), static_cast<std::streamsize>(size));
    written += size;
    size = 0;
  }
};

template <typename In, typename Out>
void runLzss(In& in, Out& out) {
  uint8_t window[kLzssWindowSize];
  std::memset(window, ' ', kLzssWindowStart);
  std::memset(window + kLzssWindowStart, 0, kLzssWindowSize - kLzssWindowStart);
  uint8_t r = kLzssWindowStart;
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
      if (!out.put(c)) return;
      window[r++] = c;
    } else {
      if (count < 13) return;
      auto p = static_cast<uint8_t>(bits >> (count - 9));
      const int length = static_cast<int>((bits >> (count - 13)) & 0xF) + kLzssMinMatch;
      count -= 13;
      // Each byte enters the window before the next is read, so a copy may repeat itself.
      for (int k = 0; k < length; ++k) {
        const uint8_t c = window[p++];
        if (!out.put(c)) return;
        window[r++] = c;
      }
    }
  }
}

}  // namespace

uint64_t lzssMaxOutput(uint64_t inputBytes) {
  return inputBytes * 8 / 13 * kLzssMaxMatch;
}

size_t lzssDecode(std::span<const uint8_t> in, std::span<uint8_t> out) {
  SpanInput input{in.data(), in.data() + in.size()};
  SpanOutput output{out.data(), out.data() + out.size()};
  runLzss(input, output);
  return static_cast<size_t>(output.p - out.data());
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
