#include "graphics/glyph.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "platform/fonts.h"

namespace tesmark {
namespace {

uint8_t floorProduct(int a, int b) { return static_cast<uint8_t>(a * b / 255); }

// A rasterizer that draws what the test says and records what it was asked for.
struct FakeRasterizer {
  struct Call {
    std::string face;
    int width, height;
    bool heavy;
    std::string chars;
  };
  std::vector<Call> calls;
  std::function<platform::Glyph(int width, int height)> draw = [](int w, int h) {
    platform::Glyph g;
    g.width = w;
    g.height = h;
    g.coverage.assign(static_cast<size_t>(w) * h, 0);
    return g;
  };

  GlyphRasterizer function() {
    return [this](std::string_view face, int w, int h, bool heavy, std::string_view chars) {
      calls.push_back({std::string(face), w, h, heavy, std::string(chars)});
      return draw(w, h);
    };
  }
};

// A glyph whose scratch columns hold the given values over the whole height.
std::function<platform::Glyph(int, int)> columns(std::vector<std::pair<int, uint8_t>> cols) {
  return [cols](int w, int h) {
    platform::Glyph g;
    g.width = w;
    g.height = h;
    g.coverage.assign(static_cast<size_t>(w) * h, 0);
    for (int y = 0; y < h; ++y) {
      for (auto [x, v] : cols) g.coverage[static_cast<size_t>(y) * w + x] = v;
    }
    return g;
  };
}

TEST(GlyphReduction, WeighsEachBlockOneTwoOneOverSixteen) {
  struct Case {
    std::array<uint8_t, 9> block;  // rows top to bottom
    uint8_t expected;
  } cases[] = {
      {{255, 255, 255, 255, 255, 255, 255, 255, 255}, 255},
      {{0, 0, 0, 0, 255, 0, 0, 0, 0}, 63},      // the centre weighs 4
      {{0, 255, 0, 0, 0, 0, 0, 0, 0}, 31},      // an edge weighs 2
      {{160, 0, 0, 0, 0, 0, 0, 0, 0}, 10},      // a corner weighs 1
      {{0, 0, 0, 0, 0, 0, 0, 0, 15}, 0},        // the shift drops the remainder
      {{16, 32, 48, 64, 80, 96, 112, 128, 144}, 80},
  };
  for (const Case& c : cases) {
    uint8_t out = 0xEE;
    reduceThreeToOne(c.block.data(), 3, 1, 1, &out);
    EXPECT_EQ(out, c.expected);
  }
}

TEST(GlyphReduction, AddressesBlocksByRowStride) {
  // Two cells across, one down; rows padded to 8 bytes with bytes that must not be read in.
  const uint8_t X = 77;
  std::array<uint8_t, 24> scratch = {
      0, 0, 0, 255, 255, 255, X, X,  //
      0, 0, 0, 255, 255, 255, X, X,  //
      0, 0, 0, 255, 0,   255, X, X,  //
  };
  std::array<uint8_t, 2> out{};
  reduceThreeToOne(scratch.data(), 8, 2, 1, out.data());
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], (255 * 14) / 16);
}

TEST(CellGlyph, AsksForAFontThreeTimesTheCell) {
  struct Case {
    int w, h;
    int askedWidth, askedHeight;
  } cases[] = {
      {26, 26, 78, 78},
      {25, 24, 74, 72},  // half-width 3 x 25 / 2 = 37, full-width twice that
      {16, 20, 48, 60},
  };
  for (const Case& c : cases) {
    FakeRasterizer fake;
    GlyphFont font{"face", c.w, c.h, true, false};
    CellGlyph cell = renderCellGlyph(fake.function(), font, "\x82\xa0");
    ASSERT_EQ(fake.calls.size(), 1u);
    EXPECT_EQ(fake.calls[0].width, c.askedWidth);
    EXPECT_EQ(fake.calls[0].height, c.askedHeight);
    EXPECT_TRUE(fake.calls[0].heavy);
    EXPECT_EQ(fake.calls[0].face, "face");
    EXPECT_EQ(fake.calls[0].chars, "\x82\xa0");
    EXPECT_EQ(cell.width, c.w);
    EXPECT_EQ(cell.height, c.h);
  }
}

TEST(CellGlyph, DoubleStrikeDrawsAgainOnePixelRight) {
  // One column of 255 at scratch x = 3, the first sub-column of cell column 1.
  FakeRasterizer fake;
  fake.draw = columns({{3, 255}});
  GlyphFont plain{"f", 4, 2, false, false};
  GlyphFont struck{"f", 4, 2, false, true};
  CellGlyph a = renderCellGlyph(fake.function(), plain, "A");
  CellGlyph b = renderCellGlyph(fake.function(), struck, "A");
  for (int y = 0; y < 2; ++y) {
    EXPECT_EQ(a.at(1, y), 255 * 4 / 16);        // weights 1 + 2 + 1 of the left sub-column
    EXPECT_EQ(b.at(1, y), 255 * (4 + 8) / 16);  // the strike adds the middle sub-column
    EXPECT_EQ(b.at(0, y), 0);
    EXPECT_EQ(b.at(2, y), 0);
  }
  EXPECT_FALSE(fake.calls[1].heavy);  // the weight and the strike are separate choices

  // Grey over grey: the second drawing adds (255 - s1) x s2 / 255.
  fake.draw = columns({{3, 128}, {4, 128}});
  CellGlyph c = renderCellGlyph(fake.function(), struck, "A");
  const int s4 = 128 + floorProduct(127, 128);  // 191
  EXPECT_EQ(c.at(1, 0), (128 * 4 + s4 * 8 + 128 * 4) / 16);
}

TEST(CellGlyph, RenderedPicturesAreClippedOrPaddedToTheScratch) {
  FakeRasterizer fake;
  fake.draw = [](int w, int h) {  // far bigger than asked, fully covered
    platform::Glyph g;
    g.width = w * 3;
    g.height = h * 2;
    g.coverage.assign(static_cast<size_t>(g.width) * g.height, 255);
    return g;
  };
  CellGlyph big = renderCellGlyph(fake.function(), {"f", 5, 3, false, true}, "A");
  for (uint8_t c : big.coverage) EXPECT_EQ(c, 255);

  fake.draw = [](int, int) { return platform::Glyph{}; };  // no face could draw it
  CellGlyph none = renderCellGlyph(fake.function(), {"f", 5, 3, false, true}, "A");
  ASSERT_EQ(none.coverage.size(), 15u);
  for (uint8_t c : none.coverage) EXPECT_EQ(c, 0);

  EXPECT_TRUE(renderCellGlyph(fake.function(), {"f", 0, 3, false, false}, "A").coverage.empty());
}

TEST(GlyphCache, RendersEachFontAndCharacterOnce) {
  FakeRasterizer fake;
  GlyphCache cache(fake.function());
  GlyphFont font{"face", 24, 24, true, true};
  const CellGlyph* first = &cache.get(font, "\x82\xa0");
  EXPECT_EQ(&cache.get(font, "\x82\xa0"), first);
  EXPECT_EQ(fake.calls.size(), 1u);

  // Every part of the key makes a new glyph; asking again for any of them does not.
  GlyphFont otherFace = font, otherSize = font, notHeavy = font, notStruck = font;
  otherFace.faceSjis = "other";
  otherSize.height = 26;
  notHeavy.heavy = false;
  notStruck.doubleStrike = false;
  for (int round = 0; round < 2; ++round) {
    cache.get(font, "\x82\xa2");
    cache.get(font, "A");
    cache.get(font, "AB");
    cache.get(otherFace, "\x82\xa0");
    cache.get(otherSize, "\x82\xa0");
    cache.get(notHeavy, "\x82\xa0");
    cache.get(notStruck, "\x82\xa0");
  }
  EXPECT_EQ(fake.calls.size(), 8u);
  EXPECT_EQ(cache.size(), 8u);
  EXPECT_EQ(fake.calls[3].chars, "AB");
}

TEST(GlyphCache, StartsAgainWhenFull) {
  FakeRasterizer fake;
  GlyphCache cache(fake.function(), 2);
  GlyphFont font{"face", 8, 8, false, false};
  cache.get(font, "a");
  cache.get(font, "b");
  cache.get(font, "b");
  EXPECT_EQ(fake.calls.size(), 2u);
  cache.get(font, "c");  // full: forgets a and b
  EXPECT_EQ(cache.size(), 1u);
  cache.get(font, "c");
  cache.get(font, "a");
  EXPECT_EQ(fake.calls.size(), 4u);
}

// A small picture whose pixels are all `fill` (B, G, R), top row first in `at`.
struct Picture {
  int width, height, stride;
  std::vector<uint8_t> bits;
  Picture(int w, int h, std::array<uint8_t, 3> fill)
      : width(w), height(h), stride((w * 3 + 3) & ~3), bits(static_cast<size_t>(stride) * h, 0) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < 3; ++c) bits[static_cast<size_t>(y) * stride + x * 3 + c] = fill[c];
  }
  PixelTarget target() { return {bits.data(), width, height, stride}; }
  std::array<uint8_t, 3> at(int x, int y) const {
    const uint8_t* p = bits.data() + static_cast<size_t>(height - 1 - y) * stride + x * 3;
    return {p[0], p[1], p[2]};
  }
};

TEST(GlyphBlend, MixesColourByCoverageAndShadowsToTheRight) {
  const std::array<uint8_t, 3> bg = {40, 120, 240};  // B, G, R
  const Rgb colour{200, 100, 50};
  CellGlyph glyph{3, 1, {255, 128, 0}};
  auto mix = [&](std::array<uint8_t, 3> d, int a) {
    return std::array<uint8_t, 3>{
        static_cast<uint8_t>(floorProduct(d[0], 255 - a) + floorProduct(colour.b, a)),
        static_cast<uint8_t>(floorProduct(d[1], 255 - a) + floorProduct(colour.g, a)),
        static_cast<uint8_t>(floorProduct(d[2], 255 - a) + floorProduct(colour.r, a))};
  };
  auto dark = [&](std::array<uint8_t, 3> d, int a) {
    return std::array<uint8_t, 3>{floorProduct(d[0], 255 - a), floorProduct(d[1], 255 - a),
                                  floorProduct(d[2], 255 - a)};
  };

  Picture plain(5, 2, bg);
  blendGlyph(plain.target(), 1, 0, glyph, colour, false);
  EXPECT_EQ(plain.at(0, 0), bg);
  EXPECT_EQ(plain.at(1, 0), mix(bg, 255));
  EXPECT_EQ(plain.at(2, 0), mix(bg, 128));
  EXPECT_EQ(plain.at(3, 0), bg);  // coverage 0
  EXPECT_EQ(plain.at(1, 1), bg);  // row 1 (stored first) untouched

  Picture shadowed(5, 2, bg);
  blendGlyph(shadowed.target(), 1, 0, glyph, colour, true);
  EXPECT_EQ(shadowed.at(1, 0), mix(bg, 255));
  EXPECT_EQ(shadowed.at(2, 0), mix(dark(bg, 255), 128));  // darkened by its left neighbour first
  EXPECT_EQ(shadowed.at(3, 0), dark(bg, 128));
  EXPECT_EQ(shadowed.at(4, 0), bg);
}

TEST(GlyphBlend, StaysInsideThePicture) {
  CellGlyph glyph{2, 2, {255, 255, 255, 255}};
  Picture p(3, 3, {9, 9, 9});
  const std::vector<uint8_t> before = p.bits;
  for (auto [x, y] : {std::pair{-3, 0}, {3, 0}, {0, -2}, {0, 3}}) {
    blendGlyph(p.target(), x, y, glyph, {255, 255, 255}, true);
  }
  EXPECT_EQ(p.bits, before);
  blendGlyph(p.target(), 2, 2, glyph, {255, 255, 255}, true);  // only the corner is inside
  EXPECT_EQ(p.at(2, 2), (std::array<uint8_t, 3>{255, 255, 255}));
  EXPECT_EQ(p.at(1, 1), (std::array<uint8_t, 3>{9, 9, 9}));
  blendGlyph(p.target(), -1, 0, glyph, {255, 255, 255}, true);  // shadow reaches column 0, 1
  EXPECT_EQ(p.at(0, 0), (std::array<uint8_t, 3>{255, 255, 255}));
  EXPECT_EQ(p.at(1, 0), (std::array<uint8_t, 3>{0, 0, 0}));
}

// The real renderer: coverage of whole characters inside their cells.
struct CellInk {
  long total = 0;
  int left = 1 << 20, right = -1;
};

CellInk inkOf(const CellGlyph& g) {
  CellInk ink;
  for (int y = 0; y < g.height; ++y) {
    for (int x = 0; x < g.width; ++x) {
      if (g.at(x, y) == 0) continue;
      ink.total += g.at(x, y);
      ink.left = std::min(ink.left, x);
      ink.right = std::max(ink.right, x + 1);
    }
  }
  return ink;
}

TEST(CellGlyph, RealFacesFillTheirCells) {
  platform::FontRenderer fonts(TESMARK_SOURCE_DIR "/data/fonts.conf");
  GlyphRasterizer real = [&](std::string_view f, int w, int h, bool b, std::string_view c) {
    return fonts.render(f, w, h, b, c);
  };
  const std::string face(platform::kDefaultFaceSjis);
  GlyphFont font{face, 24, 24, false, false};
  CellInk kana = inkOf(renderCellGlyph(real, font, platform::utf8ToSjis("あ")));
  CellInk latin = inkOf(renderCellGlyph(real, font, "A"));
  CellInk pair = inkOf(renderCellGlyph(real, font, "AB"));
  ASSERT_GT(kana.total, 0);
  ASSERT_GT(latin.total, 0);
  EXPECT_GE(kana.right - kana.left, 16);  // a full-width character spans the cell
  EXPECT_LE(latin.right, 12);             // a half-width one its left half
  EXPECT_GT(pair.right, 12);
  EXPECT_NEAR(pair.total, 2 * latin.total, latin.total / 2);

  GlyphFont heavy{face, 24, 24, true, true};
  EXPECT_GT(inkOf(renderCellGlyph(real, heavy, platform::utf8ToSjis("あ"))).total,
            kana.total * 5 / 4);
}

}  // namespace
}  // namespace tesmark
