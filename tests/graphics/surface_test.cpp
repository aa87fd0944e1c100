/*
 * Checks Surface, the picture holder that drawing code works on, and ScreenSurfaces, the set of
 * surfaces behind the window. Each test builds small pictures, through createPicture or the
 * surface24 and surface8 helpers, runs one operation, then compares pixels or fields with values
 * worked out separately. Pixels are compared in blue, green, red order, the order in which they
 * lie in memory. The tests share no state, but inside a test the order of calls matters, because
 * making, releasing or painting a picture also changes the surface's name.
 */
#include <gtest/gtest.h>

#include "graphics/surface.h"
#include "picture_helpers.h"

namespace tesmark {
namespace {

using testing::Bgr;
using testing::pixel;
using testing::surface24;
using testing::surface8;

TEST(Surface, CreatePictureMakesABlackBottomUpPictureWithPaddedRows) {
  Surface s;
  s.createPicture(5, 3, 24);
  EXPECT_EQ(s.picture.width, 5);
  EXPECT_EQ(s.picture.height, 3);
  EXPECT_EQ(s.picture.stride, 16);  // 15 bytes padded to 16
  EXPECT_EQ(s.picture.imageSize, 48);
  EXPECT_EQ(s.picture.colorCount, 0);
  EXPECT_EQ(s.picture.bits, std::vector<uint8_t>(48, 0));
  // Image row 0 is the last row in memory.
  EXPECT_EQ(s.picture.row(0), s.picture.bits.data() + 32);

  // The view must find image row 0 at the same address as the picture does, although that row
  // comes last in memory.
  const platform::PixelView v = s.view();
  EXPECT_EQ(v.row(0), s.picture.row(0));
  EXPECT_EQ(v.stride, 16);

  // Three 8-bit pixels take 3 bytes, padded to 4, and the 256 palette entries take 4 bytes each,
  // which gives 1024.
  s.createPicture(3, 2, 8);
  EXPECT_EQ(s.picture.colorCount, 256);
  EXPECT_EQ(s.picture.colors.size(), 1024u);
  EXPECT_EQ(s.picture.stride, 4);
  EXPECT_EQ(s.view().bits, nullptr);  // only 24-bit pictures are presented
  // Even a single 1-bit pixel takes a full 4-byte row, and the palette has one entry for each
  // value of the bit.
  s.createPicture(1, 1, 1);
  EXPECT_EQ(s.picture.colorCount, 2);
  EXPECT_EQ(s.picture.stride, 4);
}

// A refused request shows only as a surface that stays empty, so a caller has to check empty()
// before using the rows. The cases cover zero and negative sides, a depth of 12 bits, one side
// just over the limit, and two sides that are large together.
TEST(Surface, CreatePictureRefusesImpossibleSizesAndDepths) {
  for (auto [w, h, bits] : {std::tuple{0, 5, 24}, {5, 0, 24}, {-1, 5, 24}, {5, 5, 12},
                            {kMaxPictureSide + 1, 1, 24}, {20000, 20000, 24}}) {
    Surface s;
    s.createPicture(w, h, bits);
    EXPECT_TRUE(s.empty()) << w << " x " << h << " x " << bits;
  }
}

TEST(Surface, NameIsClearedOnlyWhenAPictureWasHeld) {
  // The loader resets, stores the tag, then makes the picture: the tag must survive.
  Surface s;
  s.resetSurface();
  s.name = ":s#ffffff;text";
  s.createPicture(4, 4);
  EXPECT_EQ(s.name, ":s#ffffff;text");
  // Remaking a picture the surface already holds forgets the tag, so a later load reloads.
  s.createPicture(8, 8);
  EXPECT_EQ(s.name, "");

  s.name = "a.bmp";
  s.releasePicture();
  EXPECT_EQ(s.name, "");
  EXPECT_TRUE(s.empty());
  s.name = "b.bmp";
  s.releasePicture();  // nothing held: nothing changes
  EXPECT_EQ(s.name, "b.bmp");

  // Painting into a held picture clears the name as well, since the pixels no longer match what
  // the name stands for.
  s.createPicture(2, 2);
  s.name = "c.bmp";
  s.fillRect(0, 0, 1, 1, 0);
  EXPECT_EQ(s.name, "");
}

// The fields are first moved away from their defaults, so one that resetSurface skips would show
// up. The four key fields must come through unchanged.
TEST(Surface, ResetSurfaceRestoresDefaultsButKeepsTheKey) {
  Surface s;
  s.createPicture(4, 4);
  s.name = "x.bmp";
  s.lastAdvance = 99;
  s.cellStep = -1;
  s.keyRed = 1, s.keyGreen = 2, s.keyBlue = 3, s.keyIndex = 4;
  s.transparency = Transparency::Alpha;
  s.alpha = 10;
  s.cell = 2;
  s.cellCount = 3;
  s.cellWait = kCellWaitList;
  s.cellWaits = {1, 2, 3};
  s.loopMode = 2;
  s.resetSurface();
  EXPECT_TRUE(s.empty());
  EXPECT_EQ(s.name, "");
  EXPECT_EQ(s.lastAdvance, 0u);
  EXPECT_EQ(s.cellStep, 1);
  EXPECT_EQ(s.transparency, Transparency::Copy);
  EXPECT_EQ(s.alpha, kNoAlpha);
  EXPECT_EQ(s.cell, 0);
  EXPECT_EQ(s.cellCount, 1);
  EXPECT_EQ(s.cellWait, 0);
  EXPECT_TRUE(s.cellWaits.empty());
  EXPECT_EQ(s.loopMode, 0);
  EXPECT_EQ(s.keyRed, 1);
  EXPECT_EQ(s.keyGreen, 2);
  EXPECT_EQ(s.keyBlue, 3);
  EXPECT_EQ(s.keyIndex, 4);
}

// Unlike resetSurface, releasing drops the pixels but leaves the cell layout and the transparency
// mode for the next picture.
TEST(Surface, ReleasePictureKeepsCellsAndTransparency) {
  Surface s;
  s.createPicture(4, 4);
  s.transparency = Transparency::LeftUp;
  s.cellCount = 2;
  s.keyRed = 5;
  s.releasePicture();
  EXPECT_EQ(s.transparency, Transparency::LeftUp);
  EXPECT_EQ(s.cellCount, 2);
  EXPECT_EQ(s.keyRed, 5);
}

TEST(Surface, FillRectPaintsRedFromTheLowByteAndExcludesRightAndBottom) {
  Surface s;
  s.createPicture(5, 3);
  // The arguments are left, top, right and bottom, not a size. Cut to the 5 x 3 picture, -2..3 by
  // 1..9 leaves columns 0 to 2 of rows 1 and 2.
  s.fillRect(-2, 1, 3, 9, 0x00332211);  // red 0x11, green 0x22, blue 0x33
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 5; ++x) {
      const bool in = y >= 1 && x < 3;
      EXPECT_EQ(pixel(s, x, y), (in ? Bgr{0x33, 0x22, 0x11} : Bgr{0, 0, 0})) << x << "," << y;
    }
  }
  // The right edge 99 is cut to 5, so the last byte painted in a row is 5 * 3 - 1 = 14, and byte
  // 15 is padding.
  s.fillRect(0, 0, 99, 3, 0xFFFFFF);
  EXPECT_EQ(s.picture.row(2)[14], 0xFF);
  EXPECT_EQ(s.picture.row(2)[15], 0);  // the row padding stays zero
}

// Divisions round down: 301 / 3 is 100, and in alpha mode half of each cell is the mask, leaving
// 50. A cell count of 0 must give width 0 rather than divide by zero.
TEST(Surface, CellWidthHalvesInTheAlphaMode) {
  Surface s;
  s.createPicture(301, 2);
  s.cellCount = 3;
  EXPECT_EQ(s.cellWidth(), 100);
  s.transparency = Transparency::Alpha;
  EXPECT_EQ(s.cellWidth(), 50);
  s.cellCount = 0;
  EXPECT_EQ(s.cellWidth(), 0);
  EXPECT_EQ(s.pictureHeight(), 2);
}

// Each pixel stores its own coordinates in blue and green, so a copied pixel tells where it was
// read from.
Surface numbered(int w, int h) {
  return surface24(w, h, [](int x, int y) { return Bgr{uint8_t(x), uint8_t(y), 7}; });
}

TEST(Surface, CopyFromCutsTheBlockToBothPictures) {
  struct Case {
    const char* what;
    int x, y, w, h, sx, sy;
  } cases[] = {
      {"inside", 1, 1, 3, 2, 2, 3},
      {"destination corner off the top left", -2, -1, 4, 4, 0, 0},
      {"source corner off the top left", 1, 1, 4, 4, -2, -3},
      {"past both right and bottom edges", 4, 3, 10, 10, 5, 5},
      {"empty", 1, 1, 0, 5, 0, 0},
      {"negative size", 1, 1, -3, 2, 0, 0},
  };
  // Cutting one side must shift the other. With the source corner at (-2, -3) and the target at
  // (1, 1), the first readable source pixel (0, 0) belongs at (3, 4), so only (3, 4) and (4, 4)
  // change. Pixels outside the cut block must keep the grey 200.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Surface src = numbered(7, 6);
    Surface dst = surface24(6, 5, [](int, int) { return Bgr{200, 200, 200}; });
    dst.copyFrom(c.x, c.y, c.w, c.h, src, c.sx, c.sy);
    for (int y = 0; y < 5; ++y) {
      for (int x = 0; x < 6; ++x) {
        const int fx = x - c.x + c.sx, fy = y - c.y + c.sy;
        const bool in = x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h && fx >= 0 &&
                        fx < 7 && fy >= 0 && fy < 6;
        EXPECT_EQ(pixel(dst, x, y), (in ? pixel(src, fx, fy) : Bgr{200, 200, 200}))
            << x << "," << y;
      }
    }
  }
}

TEST(Surface, CopyFromWithinOneSurfaceCopiesAsFromASnapshot) {
  Surface s = numbered(6, 6);
  const Surface before = s;
  // Copying image row 0 first would overwrite row 1 before it is read.
  s.copyFrom(1, 1, 4, 4, s, 0, 0);  // overlapping, moving down and right
  for (int y = 1; y < 5; ++y) {
    for (int x = 1; x < 5; ++x) EXPECT_EQ(pixel(s, x, y), pixel(before, x - 1, y - 1));
  }
  s = before;
  // The opposite direction needs the opposite order, so a copy with one fixed row order would fail
  // one of the two halves.
  s.copyFrom(0, 0, 4, 4, s, 2, 2);  // moving up and left
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) EXPECT_EQ(pixel(s, x, y), pixel(before, x + 2, y + 2));
  }
}

TEST(Surface, CopyFromConvertsEveryDepthToTwentyFourBits) {
  // One row of four pixels in each depth, the same colours: palette 0 black, 1 (255, 0, 8)
  // and for 16 bits 5-bit channels.
  auto check = [](const Surface& src, const std::vector<Bgr>& expected) {
    // The target is made without a depth and holds 24-bit pixels, so each source format is
    // compared after conversion.
    Surface dst;
    dst.createPicture(4, 1);
    dst.copyFrom(0, 0, 4, 1, src, 0, 0);
    for (int x = 0; x < 4; ++x) EXPECT_EQ(pixel(dst, x, 0), expected[x]) << "x " << x;
  };
  Surface one;
  one.createPicture(4, 1, 1);
  one.picture.colors[4] = 255, one.picture.colors[6] = 8;  // entry 1: blue 255, red 8
  // The highest bit is the leftmost pixel.
  one.picture.row(0)[0] = 0b1010'0000;                     // pixels 1, 0, 1, 0
  check(one, {{255, 0, 8}, {0, 0, 0}, {255, 0, 8}, {0, 0, 0}});

  Surface four;
  four.createPicture(4, 1, 4);
  // Palette entries are 4 bytes, blue first: byte 60 is the blue of entry 15, and byte 9 is the
  // green of entry 2.
  four.picture.colors[4 * 15] = 1, four.picture.colors[4 * 2 + 1] = 2;
  // The high half of each byte is the left pixel.
  four.picture.row(0)[0] = 0xF2;  // pixels 15, 2
  four.picture.row(0)[1] = 0x20;  // pixels 2, 0
  check(four, {{1, 0, 0}, {0, 2, 0}, {0, 2, 0}, {0, 0, 0}});

  Surface eight = surface8(
      4, 1, [](int x, int) { return uint8_t(x * 10); },
      [](int i) { return Bgr{uint8_t(i), uint8_t(i + 1), uint8_t(i + 2)}; });
  check(eight, {{0, 1, 2}, {10, 11, 12}, {20, 21, 22}, {30, 31, 32}});

  Surface sixteen;
  sixteen.createPicture(4, 1, 16);
  // Red sits in the top five bits and blue in the lowest. A full channel of 31 must widen to 255,
  // not to 31 * 8 = 248.
  const uint16_t values[4] = {0x7FFF, 0x001F, 0x03E0, 0x7C00};  // white, blue, green, red
  std::memcpy(sixteen.picture.row(0), values, 8);
  check(sixteen, {{255, 255, 255}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}});

  Surface thirtyTwo;
  thirtyTwo.createPicture(4, 1, 32);
  for (int x = 0; x < 4; ++x) {
    uint8_t* p = thirtyTwo.picture.row(0) + 4 * x;
    // The fourth byte, 99, must not reach the result.
    p[0] = uint8_t(x), p[1] = 50, p[2] = 60, p[3] = 99;
  }
  check(thirtyTwo, {{0, 50, 60}, {1, 50, 60}, {2, 50, 60}, {3, 50, 60}});
}

// Which pixels of the current cell count as drawn, for pixel-precise buttons. Each picture has
// two 4 x 2 cells; the pixel (1, 0) of each cell is the key colour (or transparent in the mask).
TEST(Surface, OpaqueAtFollowsTheTransparencyOfTheCurrentCell) {
  constexpr Bgr kKey{255, 0, 255}, kInk{10, 20, 30};
  // Key colour at x = 1 and x = 5 (the same pixel of each cell), and the corners for leftup
  // and rightup.
  Surface keyed = surface24(8, 2, [&](int x, int y) {
    // The corner pixels carry the same colour as the key fields set in the loop below, so LeftUp,
    // RightUp and Keyed can share one picture.
    return (x % 4 == 1 || (y == 0 && (x == 0 || x == 7))) ? kKey : kInk;
  });
  keyed.cellCount = 2;
  // Cells of image | mask: the mask at x = 1 of a cell is 0xF1 (transparent enough), at x = 0
  // 0xF0 (still drawn).
  Surface masked = surface24(8, 2, [&](int x, int) {
    // Each 4-pixel cell is two image pixels followed by their two mask pixels. For cell 1, x = 1,
    // the image pixel is at 5 and its mask at 7, where the blue byte 0xF1 makes it not drawn.
    // Green and red are 0, so the level has to come from blue.
    const int cx = x % 4;
    if (cx < 2) return kInk;
    return cx == 3 ? Bgr{0xF1, 0, 0} : Bgr{0xF0, 0, 0};
  });
  masked.cellCount = 2;
  masked.transparency = Transparency::Alpha;
  // All palette entries have the same colour, so only the index, 7 against 1, can tell the key
  // pixel from the ink.
  Surface paletted = surface8(8, 2, [](int x, int) { return x % 4 == 1 ? 7 : 1; }, [](int) { return Bgr{}; });
  paletted.cellCount = 2;
  paletted.transparency = Transparency::Keyed;
  paletted.keyIndex = 7;

  struct Case {
    const char* name;
    Surface* s;
    Transparency mode;
    int cell, x, y;
    bool opaque;
  } cases[] = {
      {"LeftUpKeyPixel", &keyed, Transparency::LeftUp, 0, 1, 1, false},
      {"LeftUpInk", &keyed, Transparency::LeftUp, 0, 2, 1, true},
      {"LeftUpSecondCell", &keyed, Transparency::LeftUp, 1, 1, 1, false},
      {"RightUpKeyPixel", &keyed, Transparency::RightUp, 1, 1, 0, false},
      {"KeyedColour", &keyed, Transparency::Keyed, 0, 1, 0, false},
      {"KeyedInk", &keyed, Transparency::Keyed, 0, 3, 0, true},
      {"CopyEverywhere", &keyed, Transparency::Copy, 1, 1, 0, true},
      {"MaskAtF0IsDrawn", &masked, Transparency::Alpha, 0, 0, 0, true},
      {"MaskAboveF0IsNot", &masked, Transparency::Alpha, 1, 1, 1, false},
      {"PalettedKeyIndex", &paletted, Transparency::Keyed, 1, 1, 0, false},
      {"PalettedInk", &paletted, Transparency::Keyed, 1, 2, 0, true},
      // Outside the cell nothing is read.
      {"RightOfTheCell", &keyed, Transparency::Copy, 0, 4, 0, false},
      {"RightOfTheMaskedCell", &masked, Transparency::Alpha, 1, 2, 0, false},
      {"LeftOfTheCell", &keyed, Transparency::Copy, 1, -1, 0, false},
      {"BelowTheCell", &keyed, Transparency::Copy, 0, 0, 2, false},
      {"CellBeyondTheCount", &keyed, Transparency::Copy, 2, 0, 0, false},
  };
  // The cases share three surfaces, so mode, key and cell are set again each time. Cell 2 would
  // start at x = 8, just past the 8-pixel picture, and must give false.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.s->transparency = c.mode;
    c.s->keyRed = 255;
    c.s->keyGreen = 0;
    c.s->keyBlue = 255;
    c.s->cell = c.cell;
    EXPECT_EQ(c.s->opaqueAt(c.x, c.y), c.opaque);
  }
  // With no picture there is nothing to hit, so the answer is false in the default mode too.
  Surface none;
  EXPECT_FALSE(none.opaqueAt(0, 0));
}

TEST(ScreenSurfaces, CreateMakesTheStartUpPicturesAndResetFreesAll) {
  // The struct holds at least 256 sprite surfaces, and here it lives on the heap rather than in
  // the stack frame.
  auto surfaces = std::make_unique<ScreenSurfaces>();
  createScreenSurfaces(*surfaces, 800, 600);
  EXPECT_EQ(surfaces->size.width, 800);
  EXPECT_EQ(surfaces->size.height, 600);
  for (const Surface* s : {&surfaces->screenSurface, &surfaces->sceneSurface,
                           &surfaces->bgSurface, &surfaces->workSurface,
                           &surfaces->textSurface}) {
    EXPECT_EQ(s->picture.width, 800);
    EXPECT_EQ(s->picture.height, 600);
    EXPECT_EQ(s->picture.bitCount(), 24);
  }
  // The glyph surface has its own size and does not follow the 800 x 600 screen.
  EXPECT_EQ(surfaces->glyphSurface.picture.width, 128);
  EXPECT_EQ(surfaces->glyphSurface.picture.height, 128);
  EXPECT_TRUE(surfaces->spriteSurface[255].empty());

  // The changed mode shows that the reset goes further than releasePicture, which would free the
  // pixels but leave LeftUp in place.
  surfaces->spriteSurface[7].createPicture(2, 2);
  surfaces->spriteSurface[7].transparency = Transparency::LeftUp;
  resetScreenSurfaces(*surfaces);
  EXPECT_TRUE(surfaces->screenSurface.empty());
  EXPECT_TRUE(surfaces->glyphSurface.empty());
  EXPECT_TRUE(surfaces->spriteSurface[7].empty());
  EXPECT_EQ(surfaces->spriteSurface[7].transparency, Transparency::Copy);
}

}  // namespace
}  // namespace tesmark
