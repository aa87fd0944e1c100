// Row kernels of composition and effects: runs of bytes blended exactly as mulTable does,
// written over 16-bit lanes so the compiler vectorises them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tesmark::blend {

// floor(x / 255) for x = a * b with bytes a, b: exact for every pair, no division.
constexpr unsigned div255(unsigned x) { return (x + 1 + (x >> 8)) >> 8; }

// M[s][o] + M[d][255 - o], exactly, in 16-bit lanes so that loops over it vectorise.
inline uint8_t mix(unsigned s, unsigned o, unsigned d) {
  uint16_t x = static_cast<uint16_t>(s * o);
  uint16_t y = static_cast<uint16_t>(d * (255 - o));
  x = static_cast<uint16_t>(x + 1 + (x >> 8));
  y = static_cast<uint16_t>(y + 1 + (y >> 8));
  return static_cast<uint8_t>((x >> 8) + (y >> 8));
}

// floor(n * a / 255) = floor(n * f / 65536) for every byte n with f = ceil(a * 65536 / 255),
// a in 0..254: the excess of f, below n / 65536 < 1 / 257, never carries past the next
// multiple of 1 / 255. One high multiply of a 16-bit lane instead of a product and a division.
constexpr uint16_t mulFactor(unsigned a) { return static_cast<uint16_t>((a * 65536 + 254) / 255); }

// The crossfade's half frame: bytes p, p + 2, p + 4, ... of w become M[255 - a][old] + M[a][nw],
// a in 0..255; the bytes between keep their value.
void crossfadeAlternate(uint8_t* __restrict w, const uint8_t* __restrict old, const uint8_t* __restrict nw,
                        size_t n, unsigned a, unsigned p);

// d[i] = M[d[i]][255 - a] + M[s[i]][a], a in 0..255.
void blendConst(uint8_t* __restrict d, const uint8_t* __restrict s, size_t n, unsigned a);

// d[i] = M[s[i]][o[i]] + M[d[i]][255 - o[i]]: a per-byte opacity o.
void blendVar(uint8_t* __restrict d, const uint8_t* __restrict s, const uint8_t* __restrict o,
              size_t n);

// The keyed and masked draws of BGR pixels, each one pass over n pixels straight into d. Key
// values outside 0..255 match no pixel.
// d = s on every pixel that differs from the key; key pixels stay.
void keyCopy24(uint8_t* __restrict d, const uint8_t* __restrict s, size_t n, int keyBlue,
               int keyGreen, int keyRed);
// d = M[s][a] + M[d][255 - a] on every pixel that differs from the key; key pixels stay.
void keyBlend24(uint8_t* __restrict d, const uint8_t* __restrict s, size_t n, int keyBlue,
                int keyGreen, int keyRed, unsigned a);
// d = M[s][o] + M[d][255 - o] with o the opacity maskOpacity gives for the mask pixel.
void maskBlend24(uint8_t* __restrict d, const uint8_t* __restrict s, const uint8_t* __restrict mask,
                 size_t n, int alpha);

// The per-byte masks the keyed and masked draws work from, written out.
// For n BGR pixels: out[3i..3i+2] = `on` where pixel i differs from the key, 0 where it equals it.
// Key values outside 0..255 match no pixel.
void keyMask24(uint8_t* __restrict out, const uint8_t* __restrict s, size_t n, int keyBlue,
               int keyGreen, int keyRed, uint8_t on);

// The same for n colour indices against an index key.
void keyMask8(uint8_t* __restrict out, const uint8_t* __restrict idx, size_t n, int key,
              uint8_t on);

// For n mask pixels (BGR, the blue byte counts): out[3i..3i+2] = the opacity 255 - blue, or
// M[255 - blue][alpha] when alpha >= 0.
void maskOpacity(uint8_t* __restrict out, const uint8_t* __restrict mask, size_t n, int alpha);

// n colour indices to BGR through a colour table of 4-byte entries.
void expandIndices(uint8_t* __restrict out, const uint8_t* __restrict idx, size_t n,
                   const uint8_t* __restrict colors);
// The same, leaving the pixels whose index is `key` as they are.
void expandIndicesExcept(uint8_t* __restrict out, const uint8_t* __restrict idx, size_t n,
                         const uint8_t* __restrict colors, int key);

}  // namespace tesmark::blend
