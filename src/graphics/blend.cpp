/*
 * Blends, masks, copies and expands rows of pixels, with three bytes per output pixel. In the SSE2
 * build the 24-bit functions take 16 pixels at a time: KeyFinder or OpacityFinder turns a group
 * into per-byte masks or opacities, mix16 does the blending, and a scalar loop finishes the
 * leftover pixels with the same arithmetic. The other build runs that scalar form over the whole
 * row. No state survives a call, and the restrict pointers require that the output does not
 * overlap the inputs.
 */
#include "graphics/blend.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
  // The remaining n % 32 elements go one at a time: n = 70 gives two blocks and six single calls.
  for (; i < n; ++i) f(i);
}

// memcpy allows p to have any alignment. Four bytes are written, one more than a pixel holds, so
// the caller must have room for the extra byte.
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

namespace {

// A component outside 0..255 can equal no byte. The SSE2 functions ask this before they build a
// KeyFinder, which narrows the key to bytes: a key of 256 would become 0 there and match real
// pixels.
bool keyMatchesNothing(int keyBlue, int keyGreen, int keyRed) {
  return keyBlue < 0 || keyBlue > 255 || keyGreen < 0 || keyGreen > 255 || keyRed < 0 || keyRed > 255;
}

inline bool isKey(const uint8_t* p, int keyBlue, int keyGreen, int keyRed) {
  return p[0] == keyBlue && p[1] == keyGreen && p[2] == keyRed;
}

// M[255 - blue][alpha], or 255 - blue without alpha.
inline uint8_t opacityOf(uint8_t blue, int alpha) {
  const unsigned o = 255u - blue;
  // A negative alpha means there is none. Blue 55 gives 200, and with alpha 128 it gives 200 * 128
  // / 255, rounded down to 100.
  return static_cast<uint8_t>(alpha < 0 ? o : div255(o * static_cast<unsigned>(alpha)));
}

}  // namespace

#if defined(__SSE2__)

// Sixteen BGR pixels are three vectors of 16 bytes. Byte-wise comparisons are combined over
// each pixel's three bytes by shifting whole 48-byte groups by one byte, so keys and masks are
// found without a per-pixel loop or a scratch row.
namespace {

using V = __m128i;
constexpr size_t kPixels = 16;  // pixels per group

// The unaligned forms are needed because a row, or a step of 48 bytes into it, may start at any
// address.
inline V load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const V*>(p)); }
inline void store(uint8_t* p, V v) { _mm_storeu_si128(reinterpret_cast<V*>(p), v); }

// 48 consecutive bytes in memory order: byte c of pixel j is byte 3 * j + c of the group, so a
// pixel can straddle two vectors.
struct Group {
  V v[3];
};

inline Group loadGroup(const uint8_t* p) { return {{load(p), load(p + 16), load(p + 32)}}; }
inline void storeGroup(uint8_t* p, const Group& g) {
  _Pragma("GCC unroll 3") for (int k = 0; k < 3; ++k) store(p + 16 * k, g.v[k]);
}

// out[i] = in[i + 1], 0 past the group's end.
inline Group nextByte(const Group& g) {
  // A right shift moves bytes to lower positions and leaves byte 15 empty; the left shift by 15
  // fills it with byte 0 of the following vector. Without that carry, pixels that straddle two
  // vectors would be compared wrongly.
  return {{_mm_or_si128(_mm_srli_si128(g.v[0], 1), _mm_slli_si128(g.v[1], 15)),
           _mm_or_si128(_mm_srli_si128(g.v[1], 1), _mm_slli_si128(g.v[2], 15)), _mm_srli_si128(g.v[2], 1)}};
}
// out[i] = in[i - 1], 0 before the group's start.
inline Group previousByte(const Group& g) {
  // The mirror case: byte 0 of the second and third vectors comes from byte 15 of the vector
  // before.
  return {{_mm_slli_si128(g.v[0], 1), _mm_or_si128(_mm_slli_si128(g.v[1], 1), _mm_srli_si128(g.v[0], 15)),
           _mm_or_si128(_mm_slli_si128(g.v[2], 1), _mm_srli_si128(g.v[1], 15))}};
}
inline Group operator&(const Group& a, const Group& b) {
  return {{_mm_and_si128(a.v[0], b.v[0]), _mm_and_si128(a.v[1], b.v[1]), _mm_and_si128(a.v[2], b.v[2])}};
}
inline Group operator|(const Group& a, const Group& b) {
  return {{_mm_or_si128(a.v[0], b.v[0]), _mm_or_si128(a.v[1], b.v[1]), _mm_or_si128(a.v[2], b.v[2])}};
}

// A 48-byte pattern repeating every three bytes, as a group.
inline Group pattern3(uint8_t b0, uint8_t b1, uint8_t b2) {
  // 48 is a multiple of both 3 and 16, so the pattern ends exactly at the end of the third vector.
  alignas(16) uint8_t bytes[48];
  for (int i = 0; i < 48; i += 3) bytes[i] = b0, bytes[i + 1] = b1, bytes[i + 2] = b2;
  return loadGroup(bytes);
}

// The first byte of each pixel spread over its three bytes (the other bytes of g are 0).
inline Group spreadFirst(const Group& g) {
  // Bytes x 0 0 become x x 0 here and x x x in the next step. A nonzero second or third byte would
  // be ORed into its neighbours, even into the next pixel, so callers first mask with `first`.
  const Group two = g | previousByte(g);
  return two | previousByte(two);
}

// Which pixels of a group equal the key: 0xFF on their three bytes, 0 elsewhere. Groups that
// are all key or have no key pixel, as most of a sprite's groups are, are told apart from the
// byte comparisons as 48 bits, before any mask is built.
struct KeyFinder {
  enum Kind { None, All, Some };
  KeyFinder(int keyBlue, int keyGreen, int keyRed)
      : key(pattern3(static_cast<uint8_t>(keyBlue), static_cast<uint8_t>(keyGreen), static_cast<uint8_t>(keyRed))),
        first(pattern3(0xFF, 0, 0)) {}
  // Loads the group at s into `colours`; on Some, `pixels` marks the key pixels.
  __attribute__((always_inline)) Kind operator()(const uint8_t* s, Group& colours, Group& pixels) const {
    constexpr uint64_t kAll = (uint64_t{1} << 48) - 1, kFirstBits = 0x249249249249;  // bits 0, 3, 6, ...
    const Group g = colours = loadGroup(s);
    Group equal;
    _Pragma("GCC unroll 3") for (int k = 0; k < 3; ++k) equal.v[k] = _mm_cmpeq_epi8(g.v[k], key.v[k]);
    // movemask yields one bit per byte, so bit 3 * j + c of the 48 tells whether byte c of pixel j
    // equals the key's byte c.
    const uint64_t bits = static_cast<uint64_t>(_mm_movemask_epi8(equal.v[0])) |
                          static_cast<uint64_t>(_mm_movemask_epi8(equal.v[1])) << 16 |
                          static_cast<uint64_t>(_mm_movemask_epi8(equal.v[2])) << 32;
    // On All and None the function returns without writing `pixels`, so callers must not read it
    // then; `colours` is loaded in all three cases.
    if (bits == kAll) return All;
    // Bit i survives the shifts when bits i, i + 1 and i + 2 are set, and kFirstBits keeps just
    // the pixel starts. Equal bytes 2, 3 and 4 leave bit 2, which belongs to two different pixels
    // and is dropped.
    if ((bits & bits >> 1 & bits >> 2 & kFirstBits) == 0) return None;
    const Group two = equal & nextByte(equal);  // bytes i and i + 1 equal
    // The same test on bytes: two & nextByte(two) marks runs of three equal bytes, `first` keeps
    // those that start a pixel, and the spread covers the whole pixel.
    pixels = spreadFirst(two & nextByte(two) & first);
    return Some;
  }
  Group key, first;
};

// Each mask pixel's opacity on its three bytes, as maskOpacity gives it.
struct OpacityFinder {
  explicit OpacityFinder(int alpha)
      : alpha(alpha), a(_mm_set1_epi16(static_cast<int16_t>(alpha))), first(pattern3(0xFF, 0, 0)) {}
  __attribute__((always_inline)) Group operator()(const uint8_t* mask) const {
    // Green and red are cleared first, since only the blue byte decides the opacity and the spread
    // needs the other two to be 0.
    Group o = spreadFirst(loadGroup(mask) & first);
    const V ones = _mm_set1_epi8(-1);
    _Pragma("GCC unroll 3") for (int k = 0; k < 3; ++k) {
      // Flipping all the bits of a byte b gives 255 - b.
      o.v[k] = _mm_xor_si128(o.v[k], ones);
      if (alpha >= 0) o.v[k] = scale(o.v[k]);
    }
    return o;
  }
  // M[o][alpha] for each byte o.
  V scale(V o) const {
    const V zero = _mm_setzero_si128(), one = _mm_set1_epi16(1);
    // div255 on eight 16-bit lanes. With alpha at most 255 the largest product is 65025, and
    // adding 1 and 65025 >> 8 = 254 makes 65280, which still fits an unsigned lane and shifts down
    // to 255.
    auto half = [&](V x) {
      x = _mm_mullo_epi16(x, a);
      return _mm_srli_epi16(_mm_add_epi16(x, _mm_add_epi16(one, _mm_srli_epi16(x, 8))), 8);
    };
    return _mm_packus_epi16(half(_mm_unpacklo_epi8(o, zero)), half(_mm_unpackhi_epi8(o, zero)));
  }
  int alpha;
  V a;
  Group first;
};

// M[s][o] + M[d][255 - o] for 16 bytes, in 16-bit lanes.
inline V mix16(V s, V o, V d) {
  const V zero = _mm_setzero_si128(), one = _mm_set1_epi16(1), full = _mm_set1_epi16(255);
  // The two products are rounded down separately, as in mix, so the results match the scalar tail.
  // For s = 200, o = 128, d = 100 they give 25600 -> 100 and 12700 -> 49, in all 149. The weights
  // add up to 255, so the sum stays within a byte.
  auto half = [&](V sw, V ow, V dw) {
    V x = _mm_mullo_epi16(sw, ow);
    V y = _mm_mullo_epi16(dw, _mm_sub_epi16(full, ow));
    x = _mm_add_epi16(x, _mm_add_epi16(one, _mm_srli_epi16(x, 8)));
    y = _mm_add_epi16(y, _mm_add_epi16(one, _mm_srli_epi16(y, 8)));
    return _mm_add_epi16(_mm_srli_epi16(x, 8), _mm_srli_epi16(y, 8));
  };
  const V lo = half(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(o, zero), _mm_unpacklo_epi8(d, zero));
  const V hi = half(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(o, zero), _mm_unpackhi_epi8(d, zero));
  // Packing the low half before the high half restores the byte order that the unpacking split; no
  // value exceeds 255, so the saturation changes nothing.
  return _mm_packus_epi16(lo, hi);
}

}  // namespace

void blendVar(uint8_t* __restrict d, const uint8_t* __restrict s, const uint8_t* __restrict o,
              size_t n) {
  size_t i = 0;
  for (; i + 16 <= n; i += 16) store(d + i, mix16(load(s + i), load(o + i), load(d + i)));
  for (; i < n; ++i) d[i] = mix(s[i], o[i], d[i]);
}

void keyMask24(uint8_t* __restrict out, const uint8_t* __restrict s, size_t n, int keyBlue,
               int keyGreen, int keyRed, uint8_t on) {
  // With no possible key pixel, the whole row gets `on`.
  if (keyMatchesNothing(keyBlue, keyGreen, keyRed)) {
    std::memset(out, on, n * 3);
    return;
  }
  const KeyFinder findKey(keyBlue, keyGreen, keyRed);
  const V fill = _mm_set1_epi8(static_cast<char>(on));
  size_t i = 0;
  for (; i + kPixels <= n; i += kPixels) {
    Group colours, key;
    switch (findKey(s + 3 * i, colours, key)) {
      case KeyFinder::All: std::memset(out + 3 * i, 0, 48); break;
      case KeyFinder::None: std::memset(out + 3 * i, on, 48); break;
      case KeyFinder::Some:
        _Pragma("GCC unroll 3") for (int k = 0; k < 3; ++k) {
          // andnot computes ~key & fill: 0 on the key pixels and `on` elsewhere.
          store(out + 3 * i + 16 * k, _mm_andnot_si128(key.v[k], fill));
        }
    }
  }
  for (; i < n; ++i) std::memset(out + 3 * i, isKey(s + 3 * i, keyBlue, keyGreen, keyRed) ? 0 : on, 3);
}

void maskOpacity(uint8_t* __restrict out, const uint8_t* __restrict mask, size_t n, int alpha) {
  const OpacityFinder findOpacity(alpha);
  size_t i = 0;
  // i counts pixels, hence the factor 3 in the byte offsets; each step reads and writes exactly 48
  // bytes.
  for (; i + kPixels <= n; i += kPixels) storeGroup(out + 3 * i, findOpacity(mask + 3 * i));
  for (; i < n; ++i) std::memset(out + 3 * i, opacityOf(mask[3 * i], alpha), 3);
}

void keyCopy24(uint8_t* __restrict d, const uint8_t* __restrict s, size_t n, int keyBlue,
               int keyGreen, int keyRed) {
  if (keyMatchesNothing(keyBlue, keyGreen, keyRed)) {
    std::memcpy(d, s, n * 3);
    return;
  }
  const KeyFinder findKey(keyBlue, keyGreen, keyRed);
  size_t i = 0;
  for (; i + kPixels <= n; i += kPixels) {
    Group colours, key;
    switch (findKey(s + 3 * i, colours, key)) {
      case KeyFinder::All: break;
      case KeyFinder::None: storeGroup(d + 3 * i, colours); break;
      case KeyFinder::Some:
        _Pragma("GCC unroll 3") for (int k = 0; k < 3; ++k) {
          uint8_t* to = d + 3 * i + 16 * k;
          // Selects d's own byte where the mask is 0xFF and the source byte where it is 0. The
          // whole vector is stored, so key pixels are written back with the value they had.
          store(to, _mm_or_si128(_mm_and_si128(key.v[k], load(to)), _mm_andnot_si128(key.v[k], colours.v[k])));
        }
    }
  }
  for (; i < n; ++i) {
    if (!isKey(s + 3 * i, keyBlue, keyGreen, keyRed)) std::memcpy(d + 3 * i, s + 3 * i, 3);
  }
}

void keyBlend24(uint8_t* __restrict d, const uint8_t* __restrict s, size_t n, int keyBlue,
                int keyGreen, int keyRed, unsigned a) {
  if (keyMatchesNothing(keyBlue, keyGreen, keyRed)) {
    // blendConst counts bytes, not pixels, hence n * 3.
    blendConst(d, s, n * 3, a);
    return;
  }
  const KeyFinder findKey(keyBlue, keyGreen, keyRed);
  const V opacity = _mm_set1_epi8(static_cast<char>(a));
  size_t i = 0;
  for (; i + kPixels <= n; i += kPixels) {
    Group colours, key;
    const KeyFinder::Kind kind = findKey(s + 3 * i, colours, key);
    // A group made up of key pixels leaves d alone, so neither the load nor the store of d is
    // needed.
    if (kind == KeyFinder::All) continue;
    _Pragma("GCC unroll 3") for (int k = 0; k < 3; ++k) {
      uint8_t* to = d + 3 * i + 16 * k;
      // Key pixels get opacity 0, for which mix16 gives M[s][0] + M[d][255] = d, so they keep
      // their value without a separate select.
      const V o = kind == KeyFinder::None ? opacity : _mm_andnot_si128(key.v[k], opacity);
      store(to, mix16(colours.v[k], o, load(to)));
    }
  }
  for (; i < n; ++i) {
    if (isKey(s + 3 * i, keyBlue, keyGreen, keyRed)) continue;
    for (size_t c = 3 * i; c < 3 * i + 3; ++c) d[c] = mix(s[c], a, d[c]);
  }
}

void maskBlend24(uint8_t* __restrict d, const uint8_t* __restrict s, const uint8_t* __restrict mask,
                 size_t n, int alpha) {
  const OpacityFinder findOpacity(alpha);
  size_t i = 0;
  for (; i + kPixels <= n; i += kPixels) {
    // A mask blue of 255 gives opacity 0 and leaves d as it is; blue 0 without alpha gives 255 and
    // copies s.
    const Group o = findOpacity(mask + 3 * i);
    _Pragma("GCC unroll 3") for (int k = 0; k < 3; ++k) {
      uint8_t* to = d + 3 * i + 16 * k;
      store(to, mix16(load(s + 3 * i + 16 * k), o.v[k], load(to)));
    }
  }
  for (; i < n; ++i) {
    const uint8_t o = opacityOf(mask[3 * i], alpha);
    for (size_t c = 3 * i; c < 3 * i + 3; ++c) d[c] = mix(s[c], o, d[c]);
  }
}

void crossfadeAlternate(uint8_t* __restrict w, const uint8_t* __restrict old, const uint8_t* __restrict nw,
                        size_t n, unsigned a, unsigned p) {
  // Each 16-bit lane holds one byte of this frame (low on even p, high on odd) and one to keep.
  const V low = _mm_set1_epi16(0x00FF);
  // `keep` covers the bytes that must not change: the high byte of each lane for p = 0, the low
  // byte otherwise. The code expects p to be 0 or 1.
  const V keep = p == 0 ? _mm_xor_si128(low, _mm_set1_epi16(-1)) : low;
  size_t i = 0;
  // These ends need their own path: mulFactor(255) is 65536, which wraps to 0 in 16 bits, and a =
  // 0 would ask for it through 255 - a.
  if (a == 0 || a >= 255) {  // the old bytes or the new ones themselves
    const uint8_t* from = a == 0 ? old : nw;
    for (; i + 16 <= n; i += 16) {
      store(w + i, _mm_or_si128(_mm_and_si128(keep, load(w + i)), _mm_andnot_si128(keep, load(from + i))));
    }
  } else {
    // The cast to short keeps the bit pattern, and mulhi_epu16 reads it as unsigned. For a = 128
    // the factor is 32897, and a byte of 200 gives 200 * 32897 >> 16 = 100, the same as 25600 /
    // 255 rounded down.
    const V fn = _mm_set1_epi16(static_cast<short>(mulFactor(a)));
    const V fo = _mm_set1_epi16(static_cast<short>(mulFactor(255 - a)));
    auto sum = [&](V nv, V ov) { return _mm_add_epi16(_mm_mulhi_epu16(nv, fn), _mm_mulhi_epu16(ov, fo)); };
    if (p == 0) {
      for (; i + 16 <= n; i += 16) {
        const V s = sum(_mm_and_si128(load(nw + i), low), _mm_and_si128(load(old + i), low));
        store(w + i, _mm_or_si128(_mm_and_si128(keep, load(w + i)), s));
      }
    } else {
      for (; i + 16 <= n; i += 16) {
        // The odd bytes are moved down to the low half for the multiplication, and the shift by 8
        // below puts the sums back in their places.
        const V s = sum(_mm_srli_epi16(load(nw + i), 8), _mm_srli_epi16(load(old + i), 8));
        store(w + i, _mm_or_si128(_mm_and_si128(keep, load(w + i)), _mm_slli_epi16(s, 8)));
      }
    }
  }
  // i is a multiple of 16 here, so adding p continues with the same parity that the vector loop
  // handled.
  for (i += p; i < n; i += 2) w[i] = mix(nw[i], a, old[i]);
}

#else  // no SSE2: the same results pixel by pixel

void crossfadeAlternate(uint8_t* __restrict w, const uint8_t* __restrict old, const uint8_t* __restrict nw,
                        size_t n, unsigned a, unsigned p) {
  for (size_t i = p; i < n; i += 2) w[i] = mix(nw[i], a, old[i]);
}

void blendVar(uint8_t* __restrict d, const uint8_t* __restrict s, const uint8_t* __restrict o,
              size_t n) {
  inBlocks(n, [&](size_t i) { d[i] = mix(s[i], o[i], d[i]); });
}

void keyMask24(uint8_t* __restrict out, const uint8_t* __restrict s, size_t n, int keyBlue,
               int keyGreen, int keyRed, uint8_t on) {
  // isKey compares as int, so a key value outside 0..255 matches nothing and needs no test
  // beforehand.
  for (size_t i = 0; i < n; ++i) std::memset(out + 3 * i, isKey(s + 3 * i, keyBlue, keyGreen, keyRed) ? 0 : on, 3);
}

void maskOpacity(uint8_t* __restrict out, const uint8_t* __restrict mask, size_t n, int alpha) {
  for (size_t i = 0; i < n; ++i) std::memset(out + 3 * i, opacityOf(mask[3 * i], alpha), 3);
}

void keyCopy24(uint8_t* __restrict d, const uint8_t* __restrict s, size_t n, int keyBlue,
               int keyGreen, int keyRed) {
  for (size_t i = 0; i < n; ++i) {
    if (!isKey(s + 3 * i, keyBlue, keyGreen, keyRed)) std::memcpy(d + 3 * i, s + 3 * i, 3);
  }
}

void keyBlend24(uint8_t* __restrict d, const uint8_t* __restrict s, size_t n, int keyBlue,
                int keyGreen, int keyRed, unsigned a) {
  for (size_t i = 0; i < n; ++i) {
    // Skipping the pixel leaves d unchanged, the same result as opacity 0.
    if (isKey(s + 3 * i, keyBlue, keyGreen, keyRed)) continue;
    for (size_t c = 3 * i; c < 3 * i + 3; ++c) d[c] = mix(s[c], a, d[c]);
  }
}

void maskBlend24(uint8_t* __restrict d, const uint8_t* __restrict s, const uint8_t* __restrict mask,
                 size_t n, int alpha) {
  for (size_t i = 0; i < n; ++i) {
    const uint8_t o = opacityOf(mask[3 * i], alpha);
    for (size_t c = 3 * i; c < 3 * i + 3; ++c) d[c] = mix(s[c], o, d[c]);
  }
}

#endif

void keyMask8(uint8_t* __restrict out, const uint8_t* __restrict idx, size_t n, int key,
              uint8_t on) {
  // Needed because n - 1 below would wrap around for an empty row.
  if (n == 0) return;
  // Repeats `on` in the three low bytes: 0xFF becomes 0x00FFFFFF.
  const uint32_t fill = on * 0x010101u;
  // Each store spills one byte into the next pixel, which the next step overwrites, so the loop
  // must run upwards. The last pixel is written with put3 to stay within 3 * n bytes.
  for (size_t i = 0; i + 1 < n; ++i) store32(out + 3 * i, idx[i] == key ? 0 : fill);
  put3(out, n - 1, idx[n - 1] == key ? 0 : on);
}

void expandIndices(uint8_t* __restrict out, const uint8_t* __restrict idx, size_t n,
                   const uint8_t* __restrict colors) {
  if (n == 0) return;
  // Copies whole 4-byte entries; the fourth byte lands on the next pixel's blue and is overwritten
  // in turn. The last pixel takes three bytes so that nothing is written past the row.
  for (size_t i = 0; i + 1 < n; ++i) std::memcpy(out + 3 * i, colors + idx[i] * 4, 4);
  std::memcpy(out + 3 * (n - 1), colors + idx[n - 1] * 4, 3);
}

void expandIndicesExcept(uint8_t* __restrict out, const uint8_t* __restrict idx, size_t n,
                         const uint8_t* __restrict colors, int key) {
  for (size_t i = 0; i < n; ++i) {
    // Exactly three bytes here: a fourth would damage the next pixel, which may be a key pixel
    // that has to stay.
    if (idx[i] != key) std::memcpy(out + 3 * i, colors + idx[i] * 4, 3);
  }
}

}  // namespace tesmark::blend
