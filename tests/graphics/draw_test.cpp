/*
 * Checks drawing one surface onto another, and the blend kernels, against slow and simple
 * reference versions. A source from source24 or source8 is drawn by drawOnto, while expectedDraw
 * works out the same result pixel by pixel on a copy of the destination, and expectSamePixels
 * compares the two. One test runs this over a grid of placements, modes, depths and alphas;
 * smaller ones fix single rules, such as exact end points and where the key comes from. The kernel
 * tests call the blend functions directly and compare bytes with mulTable, which the last test
 * ties to a * b / 255.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "graphics/blend.h"
#include "graphics/surface.h"
#include "picture_helpers.h"

namespace tesmark {
namespace {

using testing::Bgr;
using testing::mul;
using testing::pixel;
using testing::setPixel;
using testing::surface24;
using testing::surface8;

constexpr Bgr kKey = {10, 20, 30};     // keyBlue 10, keyGreen 20, keyRed 30
constexpr Bgr kCorner = {40, 50, 60};  // the top-right pixel

// The source colour of a picture at (x, y), through the colour table for 8-bit pictures.
Bgr colourAt(const Surface& s, int x, int y) {
  // A 24-bit pixel is the colour itself; otherwise the row byte is an index into the table, whose
  // entries start with blue, green and red.
  if (s.picture.bitCount() == 24) return pixel(s, x, y);
  const uint8_t* c = s.picture.color(s.picture.row(y)[x]);
  return {c[0], c[1], c[2]};
}

// What drawOnto must do, worked out per destination pixel rather than by cutting the source:
// a destination pixel inside the clip, the screen and the destination shows source pixel
// (X - x + cell start, Y - y) when that lies inside the visible cell.
Surface expectedDraw(const Surface& src, Surface dst, const std::optional<InclusiveRect>& clip,
                     int x, int y, ScreenSize screen) {
  // dst comes in by value, so the caller's surface is untouched and the changed copy is returned.
  // Depths other than 24 and 8, and 8-bit pictures in the alpha mode, give it back unchanged.
  const int bits = src.picture.bitCount();
  if (bits != 24 && bits != 8) return dst;
  // Modes 0 and 4 take the key from the top-left and top-right pixel, 2 takes it from the key
  // fields, and 1 blends through the mask half; a mode without a test below skips no pixel.
  const int mode = static_cast<int>(src.transparency);
  if (bits == 8 && mode == 1) return dst;
  // In the alpha mode a cell holds its image half and then its mask half, and only the first is
  // visible. Three such cells of 8 visible pixels make a picture 48 wide: full is 16, cw is 8, and
  // cell 1 starts at column 16.
  const int full = src.picture.width / src.cellCount;
  const int cw = mode == 1 ? full / 2 : full;
  const int start = src.cell * full;
  // Both ends are inclusive, hence the - 1. The comma operator below makes all four assignments
  // depend on the clip being given.
  int left = 0, top = 0, right = dst.picture.width - 1, bottom = dst.picture.height - 1;
  if (clip) left = std::max(clip->left, 0), top = std::max(clip->top, 0), right = clip->right,
            bottom = clip->bottom;
  // The nearest limit wins. If an end comes out before its start, the loops below do not run and
  // nothing is drawn.
  right = std::min({right, screen.width - 1, dst.picture.width - 1});
  bottom = std::min({bottom, screen.height - 1, dst.picture.height - 1});
  const auto index = [&](int px, int py) { return src.picture.row(py)[px]; };
  const int lastColumn = src.picture.width - 1;
  for (int Y = top; Y <= bottom; ++Y) {
    for (int X = left; X <= right; ++X) {
      const int cx = X - x, cy = Y - y;
      // At x = -4 with cell 1 of width 8, destination column 0 gives cx = 4 and shows source
      // column 8 + 4 = 12. Columns outside 0 to cw - 1 belong to a neighbouring cell or to the
      // mask.
      if (cx < 0 || cx >= cw || cy < 0 || cy >= src.picture.height) continue;
      const int px = start + cx;
      const Bgr s = colourAt(src, px, cy);
      const Bgr d = pixel(dst, X, Y);
      bool skip = false;
      if (bits == 24) {
        // The key is the corner of the whole picture, not of the current cell, so cells share one
        // key.
        if (mode == 0) skip = s == colourAt(src, 0, 0);
        if (mode == 4) skip = s == colourAt(src, lastColumn, 0);
        if (mode == 2) skip = s == Bgr{uint8_t(src.keyBlue), uint8_t(src.keyGreen), uint8_t(src.keyRed)};
      } else {
        // Indices are compared rather than the colours behind them, so two entries of the same
        // colour stay distinct.
        if (mode == 0) skip = index(px, cy) == index(0, 0);
        if (mode == 4) skip = index(px, cy) == index(lastColumn, 0);
        if (mode == 2) skip = index(px, cy) == src.keyIndex;
      }
      if (skip) continue;
      Bgr out;
      for (int c = 0; c < 3; ++c) {
        if (mode == 1) {
          // The mask pixel lies cw columns to the right, and only its blue byte counts. It works
          // as a transparency: 0 gives opacity 255, the plain source, and 255 gives 0, the plain
          // destination. An alpha lowers the opacity further.
          const int m = pixel(src, px + cw, cy)[0];
          const int o = src.alpha == -1 ? 255 - m : mul(255 - m, src.alpha);
          out[c] = uint8_t(mul(s[c], o) + mul(d[c], 255 - o));
        } else if (src.alpha == -1) {
          out[c] = s[c];
        } else {
          out[c] = uint8_t(mul(d[c], 255 - src.alpha) + mul(s[c], src.alpha));
        }
      }
      setPixel(dst, X, Y, out);
    }
  }
  return dst;
}

// A picture of `cells` cells of cw x h with varied colours, key-coloured pixels scattered
// through it, the key in the top-left corner and kCorner in the top-right one. In the alpha
// mode each cell gets a mask half whose blue byte runs through 0..255 (green and red differ).
Surface source24(int cw, int h, int cells, Transparency mode) {
  const bool masked = mode == Transparency::Alpha;
  const int full = masked ? 2 * cw : cw;
  Surface s = surface24(full * cells, h, [&](int x, int y) -> Bgr {
    if (masked && x % full >= cw) {
      const int m = (x * 37 + y * 71) % 256;
      // Columns are picked by fives so that both extreme mask values occur often. Green is the
      // inverse of blue, so a draw that reads it instead shows up.
      const uint8_t blue = x % 5 == 0 ? 0 : x % 5 == 1 ? 255 : uint8_t(m);
      return {blue, uint8_t(255 - blue), uint8_t(m ^ 0x55)};
    }
    if (x == 0 && y == 0) return kKey;
    // The corner comes before the patterns, which need not agree with it: in a 24-wide picture
    // column 23 of row 0 matches neither and would get a varied colour.
    if (x == full * cells - 1 && y == 0) return kCorner;
    if ((x + 2 * y) % 4 == 0) return kKey;
    if ((x + y) % 5 == 1) return kCorner;
    return {uint8_t(x * 37 + y * 11), uint8_t(x * 13 + y * 29 + 7), uint8_t(x * 5 + y * 3 + 100)};
  });
  s.transparency = mode;
  s.cellCount = cells;
  s.keyBlue = kKey[0], s.keyGreen = kKey[1], s.keyRed = kKey[2];
  return s;
}

// The 8-bit counterpart: indices 200 and 201 share a colour, 7 is the key index.
Surface source8(int cw, int h, int cells, Transparency mode) {
  // The width is not doubled for the alpha mode, since an 8-bit source draws nothing there and
  // needs no mask half.
  Surface s = surface8(
      cw * cells, h,
      [&](int x, int y) -> uint8_t {
        if ((x + 2 * y) % 4 == 0) return 7;
        if ((x + y) % 5 == 1) return 200;
        return uint8_t(x * 3 + y * 5);
      },
      [](int i) -> Bgr {
        if (i == 201) i = 200;
        return {uint8_t(i), uint8_t(255 - i), uint8_t(i * 7)};
      });
  s.transparency = mode;
  s.cellCount = cells;
  s.keyIndex = 7;
  return s;
}

Surface destination(int w, int h) {
  return surface24(w, h, [](int x, int y) -> Bgr {
    return {uint8_t(x * 9 + y), uint8_t(200 - x - y * 3), uint8_t(x * y)};
  });
}

void expectSamePixels(const Surface& actual, const Surface& expected) {
  // A size mismatch stops here, before the loops could read outside the smaller picture.
  ASSERT_EQ(actual.picture.width, expected.picture.width);
  ASSERT_EQ(actual.picture.height, expected.picture.height);
  int differing = 0;
  for (int y = 0; y < actual.picture.height; ++y) {
    for (int x = 0; x < actual.picture.width; ++x) {
      // The count goes up only for a differing pixel, and just the first three are reported, so a
      // wholly wrong picture does not flood the output.
      if (pixel(actual, x, y) != pixel(expected, x, y) && ++differing <= 3) {
        ADD_FAILURE() << "pixel (" << x << ", " << y << ") differs";
      }
    }
  }
  EXPECT_EQ(differing, 0);
}

struct Placement {
  const char* what;
  int cw, h, cells, cell;
  int x, y;
  std::optional<InclusiveRect> clip;
  int destW = 40, destH = 30;
  ScreenSize screen{40, 30};
};

// Some rows sit exactly on an edge: x = 40 is the first column past a destination 40 wide, and y =
// -9 puts the last of 9 rows at -1. Where the clip cuts the last cell, its left of 5 takes 3
// columns off a cell placed at 2, so the first source column drawn is 2 * 8 + 3 = 19.
const Placement kPlacements[] = {
    {"inside", 12, 9, 1, 0, 5, 4, std::nullopt},
    {"cut left and top", 12, 9, 1, 0, -3, -2, std::nullopt},
    {"cut right and bottom", 12, 9, 1, 0, 35, 25, std::nullopt},
    {"clip cuts every side", 12, 9, 1, 0, 5, 4, InclusiveRect{8, 6, 12, 10}},
    {"negative clip raised to 0, past the destination", 12, 9, 1, 0, -2, -1,
     InclusiveRect{-5, -5, 50, 50}},
    {"screen smaller than destination", 12, 9, 1, 0, 25, 15, InclusiveRect{0, 0, 39, 29}, 40, 30,
     ScreenSize{30, 20}},
    {"middle cell cut on the left", 8, 6, 3, 1, -4, 3, std::nullopt},
    {"last cell cut at the clip's left", 8, 6, 3, 2, 2, 3, InclusiveRect{5, 0, 39, 29}},
    {"entirely right of the clip", 12, 9, 1, 0, 40, 4, std::nullopt},
    {"entirely above", 12, 9, 1, 0, 4, -9, std::nullopt},
    {"rows wider than a scratch chunk", 600, 3, 1, 0, -20, 1, std::nullopt, 700, 5,
     ScreenSize{700, 5}},
};

TEST(DrawOnto, MatchesThePerPixelRuleInEveryModeDepthAlphaAndPlacement) {
  // Eleven placements, five modes, two depths and four alphas make 440 draws, so the trace below
  // is needed to tell which one failed.
  const Transparency modes[] = {Transparency::LeftUp, Transparency::Alpha, Transparency::Keyed,
                                Transparency::Copy, Transparency::RightUp};
  for (const Placement& p : kPlacements) {
    for (Transparency mode : modes) {
      for (int bits : {24, 8}) {
        // -1 means no alpha; 0 and 255 are the ends, where a blend has to give one side exactly.
        for (int alpha : {-1, 0, 128, 255}) {
          SCOPED_TRACE(std::string(p.what) + ", mode " + std::to_string(int(mode)) + ", " +
                       std::to_string(bits) + "-bit, alpha " + std::to_string(alpha));
          Surface src = bits == 24 ? source24(p.cw, p.h, p.cells, mode)
                                   : source8(p.cw, p.h, p.cells, mode);
          src.cell = p.cell;
          src.alpha = alpha;
          Surface dst = destination(p.destW, p.destH);
          // Worked out before the real draw, because drawOnto changes dst in place.
          const Surface expected = expectedDraw(src, dst, p.clip, p.x, p.y, p.screen);
          src.drawOnto(dst, p.clip, p.x, p.y, p.screen);
          expectSamePixels(dst, expected);
        }
      }
    }
  }
}

// One source pixel S over one destination pixel D, in a 1 x 1 cell (a 2 x 1 picture in the
// alpha mode, the mask to the right).
Bgr drawOne(Transparency mode, int alpha, Bgr s, Bgr d, uint8_t mask = 0) {
  // The mask's green and red are a fixed 7, so the result follows the mask value only if blue is
  // read.
  Surface src = surface24(mode == Transparency::Alpha ? 2 : 1, 1,
                          [&](int x, int) { return x == 0 ? s : Bgr{mask, 7, 7}; });
  src.transparency = mode;
  src.alpha = alpha;
  Surface dst = surface24(1, 1, [&](int, int) { return d; });
  src.drawOnto(dst, std::nullopt, 0, 0, ScreenSize{640, 480});
  return pixel(dst, 0, 0);
}

TEST(DrawOnto, BlendEndpointsAreExact) {
  const Bgr s = {200, 100, 3}, d = {17, 240, 128};
  // -1 is the value that switches alpha off, not any negative one: -7 counts as 0 and leaves the
  // destination, while -1 copies the source.
  struct Case {
    const char* what;
    Transparency mode;
    int alpha;
    uint8_t mask;
    Bgr expected;
  } cases[] = {
      {"mask 0 shows the image pixel", Transparency::Alpha, -1, 0, s},
      {"mask 255 leaves the destination", Transparency::Alpha, -1, 255, d},
      {"mask 0 with alpha 128", Transparency::Alpha, 128, 0,
       {uint8_t(mul(200, 128) + mul(17, 127)), uint8_t(mul(100, 128) + mul(240, 127)),
        uint8_t(mul(3, 128) + mul(128, 127))}},
      {"mask 255 with alpha 128", Transparency::Alpha, 128, 255, d},
      {"copy with alpha 255 is the source", Transparency::Copy, 255, 0, s},
      {"copy with alpha 0 leaves the destination", Transparency::Copy, 0, 0, d},
      {"copy without alpha", Transparency::Copy, -1, 0, s},
      {"copy with alpha 128", Transparency::Copy, 128, 0,
       {uint8_t(mul(17, 127) + mul(200, 128)), uint8_t(mul(240, 127) + mul(100, 128)),
        uint8_t(mul(128, 127) + mul(3, 128))}},
      {"alpha past 255 counts as 255", Transparency::Copy, 300, 0, s},
      {"alpha below -1 counts as 0", Transparency::Copy, -7, 0, d},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(drawOne(c.mode, c.alpha, s, d, c.mask), c.expected);
  }
}

TEST(DrawOnto, RightUpTakesTheKeyFromTheLastCellForEveryCell) {
  // Three 2 x 1 cells; the top-right pixel (cell 2) is the key. Cell 0 holds that colour at
  // its left pixel and the top-left colour at its right one.
  const Bgr key = {1, 2, 3}, other = {9, 9, 9};
  Surface src = surface24(6, 1, [&](int x, int) -> Bgr {
    if (x == 5 || x == 0) return key;
    return other;
  });
  src.transparency = Transparency::RightUp;
  src.cellCount = 3;
  Surface dst = surface24(2, 1, [](int, int) { return Bgr{100, 100, 100}; });
  src.drawOnto(dst, std::nullopt, 0, 0, ScreenSize{640, 480});
  // Had the key come from cell 0's own right pixel, the results would be swapped: the left pixel
  // drawn and the right one skipped.
  EXPECT_EQ(pixel(dst, 0, 0), (Bgr{100, 100, 100}));
  EXPECT_EQ(pixel(dst, 1, 0), other);
}

TEST(DrawOnto, EightBitKeysCompareIndicesNotColours) {
  // Index 3 (top-left, the key) and index 4 have the same colour: only index 3 is skipped.
  Surface src = surface8(
      3, 1, [](int x, int) { return uint8_t(x == 2 ? 5 : 3 + x); },
      [](int i) -> Bgr { return i == 3 || i == 4 ? Bgr{50, 60, 70} : Bgr{uint8_t(i), 0, 0}; });
  // The source holds indices 3, 4 and 5 from left to right.
  src.transparency = Transparency::LeftUp;
  Surface dst = surface24(3, 1, [](int, int) { return Bgr{0, 0, 0}; });
  src.drawOnto(dst, std::nullopt, 0, 0, ScreenSize{640, 480});
  EXPECT_EQ(pixel(dst, 0, 0), (Bgr{0, 0, 0}));
  EXPECT_EQ(pixel(dst, 1, 0), (Bgr{50, 60, 70}));
  EXPECT_EQ(pixel(dst, 2, 0), (Bgr{5, 0, 0}));

  src.transparency = Transparency::Keyed;
  src.keyIndex = 5;
  // Wipes the first draw. Without it pixel 2 would keep the 5, 0, 0 of that draw, and the last
  // check would fail although the pixel is skipped.
  dst.fillRect(0, 0, 3, 1, 0);
  src.drawOnto(dst, std::nullopt, 0, 0, ScreenSize{640, 480});
  EXPECT_EQ(pixel(dst, 0, 0), (Bgr{50, 60, 70}));
  EXPECT_EQ(pixel(dst, 2, 0), (Bgr{0, 0, 0}));
}

TEST(DrawOnto, KeyOutsideByteRangeMatchesNothing) {
  Surface src = surface24(2, 1, [](int, int) { return Bgr{0, 0, 0}; });
  src.transparency = Transparency::Keyed;
  src.keyRed = 256;  // would be 0 if cut to a byte
  Surface dst = surface24(2, 1, [](int, int) { return Bgr{9, 9, 9}; });
  src.drawOnto(dst, std::nullopt, 0, 0, ScreenSize{640, 480});
  EXPECT_EQ(pixel(dst, 1, 0), (Bgr{0, 0, 0}));
}

TEST(DrawOnto, DrawsNothingForWhatItCannotCompose) {
  struct Case {
    const char* what;
    int bits;
    Transparency mode;
    int cellCount, cell;
  } cases[] = {
      {"32-bit source", 32, Transparency::Copy, 1, 0},
      {"16-bit source", 16, Transparency::Copy, 1, 0},
      {"4-bit source", 4, Transparency::Copy, 1, 0},
      {"8-bit source in the alpha mode", 8, Transparency::Alpha, 1, 0},
      {"cell past the last", 24, Transparency::Copy, 2, 2},
      {"negative cell", 24, Transparency::Copy, 2, -1},
      {"no cells", 24, Transparency::Copy, 0, 0},
      {"unknown mode", 24, Transparency(9), 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Surface src;
    src.createPicture(4, 4, c.bits);
    // Pixels and table entries are all 0xFF, a colour the destination does not hold, so whatever
    // is drawn shows up.
    std::fill(src.picture.bits.begin(), src.picture.bits.end(), 0xFF);
    std::fill(src.picture.colors.begin(), src.picture.colors.end(), 0xFF);
    src.transparency = c.mode;
    // Two cells in a picture 4 wide are 2 columns each: cell 2 would start at column 4, past the
    // end, and cell -1 at -2. A count of 0 must be caught before the width is divided by it.
    src.cellCount = c.cellCount;
    src.cell = c.cell;
    Surface dst = destination(8, 8);
    dst.name = "kept";
    const Surface before = dst;
    src.drawOnto(dst, std::nullopt, 0, 0, ScreenSize{640, 480});
    expectSamePixels(dst, before);
    EXPECT_EQ(dst.name, "kept");
  }
}

TEST(DrawOnto, LeavesTheDestinationNameAndNonTwentyFourBitDestinationsAlone) {
  Surface src = source24(4, 4, 1, Transparency::Copy);
  Surface dst = destination(8, 8);
  dst.name = "bg.bmp";
  src.drawOnto(dst, std::nullopt, 0, 0, ScreenSize{640, 480});
  EXPECT_EQ(dst.name, "bg.bmp");

  Surface eight = source8(8, 8, 1, Transparency::Copy);
  // This time the 8-bit surface is the destination, and its index bytes must come out as they went
  // in.
  const std::vector<uint8_t> bits = eight.picture.bits;
  src.drawOnto(eight, std::nullopt, 0, 0, ScreenSize{640, 480});
  EXPECT_EQ(eight.picture.bits, bits);
}

TEST(BlendKernels, EqualMulTableForEveryOperandTriple) {
  std::vector<uint8_t> s(65536), d(65536), o(65536), out(65536);
  // The low byte of i is the source and the high byte the destination, so each of the 256 * 256
  // pairs occurs once; the loop over a adds the third operand.
  for (int i = 0; i < 65536; ++i) s[i] = uint8_t(i), d[i] = uint8_t(i >> 8);
  for (int a = 0; a < 256; ++a) {
    // The kernel blends in place, so the destination is put back before each call.
    out = d;
    blend::blendConst(out.data(), s.data(), out.size(), a);
    for (int i = 0; i < 65536; ++i) {
      // Each product is floored on its own: source 3, destination 128 and a = 128 give 63 + 1 =
      // 64, while flooring the sum once would give 65.
      ASSERT_EQ(out[i], mulTable[d[i]][255 - a] + mulTable[s[i]][a]) << "a " << a << " i " << i;
    }
    std::fill(o.begin(), o.end(), uint8_t(a));
    out = d;
    blend::blendVar(out.data(), s.data(), o.data(), out.size());
    for (int i = 0; i < 65536; ++i) {
      ASSERT_EQ(out[i], mulTable[s[i]][a] + mulTable[d[i]][255 - a]) << "o " << a << " i " << i;
    }
  }
}

// Every old and new byte pair at every level and both parities, over a length that leaves a
// tail after the vector blocks; the bytes of the other parity stay.
TEST(BlendKernels, CrossfadeHalfFrameEqualsMulTable) {
  constexpr size_t n = 65536 + 13;
  std::vector<uint8_t> old(n), nw(n), w(n), kept(n);
  // The shift and the remainder bind tighter than the xor, so the new byte is (i >> 8) ^ (i % 7),
  // cut to 8 bits.
  for (size_t i = 0; i < n; ++i) old[i] = uint8_t(i), nw[i] = uint8_t(i >> 8 ^ i % 7), kept[i] = uint8_t(i * 29 + 3);
  for (int a = 0; a < 256; ++a) {
    for (unsigned p : {0u, 1u}) {
      w = kept;
      blend::crossfadeAlternate(w.data(), old.data(), nw.data(), n, a, p);
      for (size_t i = 0; i < n; ++i) {
        // p picks bytes by their index, not by pixel. For the chosen ones a = 0 gives the old byte
        // and a = 255 the new one, as v * 255 / 255 is v.
        const int expected = i % 2 == p ? mulTable[255 - a][old[i]] + mulTable[a][nw[i]] : kept[i];
        ASSERT_EQ(w[i], expected) << "a " << a << " p " << p << " i " << i;
      }
    }
  }
}

TEST(BlendKernels, PixelMasksFollowTheirPixelsAcrossRunsAndTails) {
  // 301 pixels: more than one scratch run, and a tail shorter than a vector block.
  constexpr size_t n = 301;
  std::vector<uint8_t> pixels(3 * n), out(3 * n);
  for (size_t i = 0; i < n; ++i) {
    // 7 is odd, so 256 multiples in a row are all different modulo 256, and 301 pixels are enough
    // to meet each value.
    pixels[3 * i] = uint8_t(i * 7);  // blue runs through every value
    pixels[3 * i + 1] = uint8_t(i % 3 ? 20 : 99);
    pixels[3 * i + 2] = uint8_t(i % 5 ? 30 : 98);
  }
  for (int alpha = -1; alpha < 256; ++alpha) {
    blend::maskOpacity(out.data(), pixels.data(), n, alpha);
    for (size_t i = 0; i < 3 * n; ++i) {
      // i - i % 3 is the first byte of the pixel: byte 11 belongs to pixel 3, whose blue is at 9.
      // The mask repeats one value for the three bytes of a pixel, so a bytewise blend can use it.
      const int blue = pixels[i - i % 3];
      ASSERT_EQ(out[i], alpha < 0 ? 255 - blue : mulTable[255 - blue][alpha])
          << "alpha " << alpha << " byte " << i;
    }
  }
  // Key (blue 7 * i, green 20, red 30) for i = 1: only pixels equal in all three bytes match.
  blend::keyMask24(out.data(), pixels.data(), n, 7, 20, 30, 200);
  for (size_t i = 0; i < 3 * n; ++i) {
    const uint8_t* p = &pixels[i - i % 3];
    const bool key = p[0] == 7 && p[1] == 20 && p[2] == 30;
    ASSERT_EQ(out[i], key ? 0 : 200) << "byte " << i;
  }
  std::vector<uint8_t> indices(n);
  for (size_t i = 0; i < n; ++i) indices[i] = uint8_t(i % 9);
  // One index byte becomes three opacity bytes, hence the i / 3 below.
  blend::keyMask8(out.data(), indices.data(), n, 4, 0xFF);
  for (size_t i = 0; i < 3 * n; ++i) ASSERT_EQ(out[i], indices[i / 3] == 4 ? 0 : 0xFF);
}

// The one-pass keyed and masked draws give what their masks and the variable blend give, for
// every opacity, over groups of pixels and the tails after them.
TEST(BlendKernels, FusedDrawsEqualTheirMaskAndBlend) {
  constexpr size_t n = 301;
  std::vector<uint8_t> pixels(3 * n), dest(3 * n), opacity(3 * n);
  for (size_t i = 0; i < 3 * n; ++i) dest[i] = uint8_t(i * 31 + 5);
  for (size_t i = 0; i < n; ++i) {
    pixels[3 * i] = uint8_t(i * 7);
    pixels[3 * i + 1] = uint8_t(i % 3 ? 20 : 99);
    pixels[3 * i + 2] = uint8_t(i % 5 ? 30 : 98);
  }
  for (int alpha = -1; alpha < 256; ++alpha) {
    SCOPED_TRACE("alpha " + std::to_string(alpha));
    std::vector<uint8_t> expected = dest, actual = dest;
    // The two-step way comes first: a mask of opacities, then the variable blend. The mask
    // functions count pixels and blendVar counts bytes, hence n here and 3 * n there.
    blend::maskOpacity(opacity.data(), pixels.data(), n, alpha);
    blend::blendVar(expected.data(), pixels.data(), opacity.data(), 3 * n);
    // The same pixels serve as image and as mask.
    blend::maskBlend24(actual.data(), pixels.data(), pixels.data(), n, alpha);
    ASSERT_EQ(actual, expected);
    for (int blue : {7, 300}) {  // a key some pixels have, and one no pixel can have
      expected = actual = dest;
      // The mask needs a real opacity, so no alpha becomes 255. At key pixels it holds 0, for
      // which the blend leaves the destination: s * 0 / 255 + d * 255 / 255 = d.
      blend::keyMask24(opacity.data(), pixels.data(), n, blue, 20, 30, alpha < 0 ? 255 : alpha);
      blend::blendVar(expected.data(), pixels.data(), opacity.data(), 3 * n);
      if (alpha < 0) {
        blend::keyCopy24(actual.data(), pixels.data(), n, blue, 20, 30);
      } else {
        blend::keyBlend24(actual.data(), pixels.data(), n, blue, 20, 30, alpha);
      }
      ASSERT_EQ(actual, expected) << "key blue " << blue;
    }
  }
}

TEST(MulTable, IsTheFloorOfTheScaledProduct) {
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      ASSERT_EQ(mulTable[a][b], a * b / 255);
      // The products run from 0 to 65025, and div255 is checked on values in that range only.
      ASSERT_EQ(blend::div255(a * b), unsigned(a * b / 255));
      // For a = 255 the result would have to be b itself. With a shift of 16 that takes a factor
      // of at least 65536, one more than 16 bits hold; this check says nothing about 255.
      if (a < 255) {
        ASSERT_EQ(b * blend::mulFactor(a) >> 16, unsigned(mulTable[a][b]));
      }
    }
  }
}

}  // namespace
}  // namespace tesmark
