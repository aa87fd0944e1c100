#include "graphics/blend.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace tesmark::blend {
namespace {

// Runs f(i) for i in [0, n) in blocks of a fixed size: at -O2 the compiler vectorises only
// loops whose trip count is a known multiple of the vector width, which the blocks are.
template <typename F>
inline __attribute__((always_inline)) void inBlocks(size_t n, F f) {
  size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    for (size_t k = 0; k < 32; ++k) f(i + k);
  }
  for (; i < n; ++i) f(i);
}


inline uint32_t load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline void store32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

inline void put3(uint8_t* out, size_t i, uint8_t v) {
  out[3 * i] = v;
  out[3 * i + 1] = v;
  out[3 * i + 2] = v;
}

}  // namespace

void blendConst(uint8_t* __restrict d, const uint8_t* __restrict s, size_t n, unsigned a) {
  inBlocks(n, [&](size_t i) { d[i] = mix(s[i], a, d[i]); });
}

void blendVar(uint8_t* __restrict d, const uint8_t* __restrict s, const uint8_t* __restrict o,
              size_t n) {
  inBlocks(n, [&](size_t i) { d[i] = mix(s[i], o[i], d[i]); });
}

void select(uint8_t* __restrict d, const uint8_t* __restrict s, const uint8_t* __restrict sel,
            size_t n) {
  inBlocks(n, [&](size_t i) { d[i] = static_cast<uint8_t>((s[i] & sel[i]) | (d[i] & ~sel[i])); });
}

// The per-pixel loops below load and store 4 bytes for a 3-byte pixel (the extra byte is the
// next pixel's and is rewritten by the next step); the last pixel goes byte by byte so nothing
// past the n pixels is touched.

void keyMask24(uint8_t* __restrict out, const uint8_t* __restrict s, size_t n, int keyBlue,
               int keyGreen, int keyRed, uint8_t on) {
  if (n == 0) return;
  if (keyBlue < 0 || keyBlue > 255 || keyGreen < 0 || keyGreen > 255 || keyRed < 0 ||
      keyRed > 255) {
    std::memset(out, on, n * 3);
    return;
  }
  const uint32_t key = static_cast<uint32_t>(keyBlue | keyGreen << 8 | keyRed << 16);
  const uint32_t fill = on * 0x010101u;
  for (size_t i = 0; i + 1 < n; ++i) {
    const uint32_t v = load32(s + 3 * i) & 0xFFFFFF;
    store32(out + 3 * i, v == key ? 0 : fill);
  }
  const uint8_t* p = s + 3 * (n - 1);
  const bool last = p[0] == keyBlue && p[1] == keyGreen && p[2] == keyRed;
  put3(out, n - 1, last ? 0 : on);
}

void keyMask8(uint8_t* __restrict out, const uint8_t* __restrict idx, size_t n, int key,
              uint8_t on) {
  if (n == 0) return;
  const uint32_t fill = on * 0x010101u;
  for (size_t i = 0; i + 1 < n; ++i) store32(out + 3 * i, idx[i] == key ? 0 : fill);
  put3(out, n - 1, idx[n - 1] == key ? 0 : on);
}

// The compiler does not vectorise stride-3 accesses, so the mask's blue bytes are spread over
// their pixels in byte-wise passes instead: keep every third byte, then OR each byte with the
// two before it. Runs of kRun pixels keep the scratch on the stack.
constexpr size_t kRun = 256;
constexpr std::array<uint8_t, 3 * kRun> kFirstOfPixel = [] {
  std::array<uint8_t, 3 * kRun> a{};
  for (size_t i = 0; i < a.size(); i += 3) a[i] = 0xFF;
  return a;
}();

void maskOpacity(uint8_t* __restrict out, const uint8_t* __restrict mask, size_t n, int alpha) {
  alignas(16) uint8_t blue[2 + 3 * kRun] = {0, 0};  // two zero bytes before the run
  const uint16_t a = static_cast<uint16_t>(alpha);
  for (size_t p0 = 0; p0 < n; p0 += kRun) {
    const size_t bytes = 3 * std::min(kRun, n - p0);
    const uint8_t* m = mask + 3 * p0;
    uint8_t* o = out + 3 * p0;
    // Byte i of the run is blue[i + 2]; its two predecessors are blue[i + 1] and blue[i].
    inBlocks(bytes, [&](size_t i) { blue[i + 2] = m[i] & kFirstOfPixel[i]; });
    if (alpha < 0) {
      inBlocks(bytes, [&](size_t i) { o[i] = static_cast<uint8_t>(~(blue[i + 2] | blue[i + 1] | blue[i])); });
    } else {
      inBlocks(bytes, [&](size_t i) {
        uint16_t x = static_cast<uint16_t>(static_cast<uint8_t>(~(blue[i + 2] | blue[i + 1] | blue[i])) * a);
        x = static_cast<uint16_t>(x + 1 + (x >> 8));
        o[i] = static_cast<uint8_t>(x >> 8);
      });
    }
  }
}

void expandIndices(uint8_t* __restrict out, const uint8_t* __restrict idx, size_t n,
                   const uint8_t* __restrict colors) {
  if (n == 0) return;
  for (size_t i = 0; i + 1 < n; ++i) std::memcpy(out + 3 * i, colors + idx[i] * 4, 4);
  std::memcpy(out + 3 * (n - 1), colors + idx[n - 1] * 4, 3);
}

void expandIndicesExcept(uint8_t* __restrict out, const uint8_t* __restrict idx, size_t n,
                         const uint8_t* __restrict colors, int key) {
  for (size_t i = 0; i < n; ++i) {
    if (idx[i] != key) std::memcpy(out + 3 * i, colors + idx[i] * 4, 3);
  }
}

}  // namespace tesmark::blend
