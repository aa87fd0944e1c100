#include "platform/fonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace tesmark::platform {
namespace {

// The box around every pixel with coverage, in the glyph's coordinates.
struct Ink {
  int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
  long total = 0;
  bool empty() const { return total == 0; }
};

Ink inkOf(const Glyph& g) {
  Ink ink{g.width, g.height, 0, 0, 0};
  for (int y = 0; y < g.height; ++y) {
    for (int x = 0; x < g.width; ++x) {
      uint8_t c = g.coverage[static_cast<size_t>(y) * g.width + x];
      if (c == 0) continue;
      ink.total += c;
      ink.left = std::min(ink.left, x);
      ink.top = std::min(ink.top, y);
      ink.right = std::max(ink.right, x + 1);
      ink.bottom = std::max(ink.bottom, y + 1);
    }
  }
  return ink;
}

std::string sjis(const char* utf8) { return utf8ToSjis(utf8); }

class Fonts : public ::testing::Test {
 protected:
  FontRenderer fonts{TESMARK_SOURCE_DIR "/data/fonts.conf"};
};

TEST_F(Fonts, WindowsJapaneseNamesResolveToInstalledFaces) {
  struct Case {
    const char* face;
    std::vector<std::string> acceptable;
  } cases[] = {
      {"ＭＳ ゴシック", {"IPAGothic"}},
      {"MS Gothic", {"IPAGothic"}},
      {"ＭＳ Ｐゴシック", {"IPAPGothic"}},
      {"MS PGothic", {"IPAPGothic"}},
      {"ＭＳ 明朝", {"IPAMincho", "IPAexMincho", "Noto Serif CJK JP", "IPAGothic"}},
      {"MS Mincho", {"IPAMincho", "IPAexMincho", "Noto Serif CJK JP", "IPAGothic"}},
  };
  for (const Case& c : cases) {
    ResolvedFace r = fonts.resolve(sjis(c.face), false);
    EXPECT_NE(std::find(c.acceptable.begin(), c.acceptable.end(), r.familyUtf8),
              c.acceptable.end())
        << c.face << " resolved to " << r.familyUtf8;
    EXPECT_FALSE(r.file.empty()) << c.face;
  }
}

TEST_F(Fonts, UnknownAndLatinOnlyNamesFallBackToTheDefaultFace) {
  const std::string expected = fonts.resolve(kDefaultFaceSjis, false).familyUtf8;
  ASSERT_EQ(expected, "IPAGothic");
  // "DejaVu Sans" is installed but has no Japanese; a Shift-JIS font never lands there.
  for (const char* face : {"NoSuchFaceAnywhere", "", "DejaVu Sans", "ゴシックでない書体"}) {
    EXPECT_EQ(fonts.resolve(sjis(face), false).familyUtf8, expected) << face;
    EXPECT_FALSE(inkOf(fonts.render(sjis(face), 48, 48, false, sjis("あ"))).empty()) << face;
  }
}

TEST_F(Fonts, SharedRendererUsesTheShippedConfiguration) {
  EXPECT_EQ(FontRenderer::shared().resolve(kDefaultFaceSjis, false).familyUtf8, "IPAGothic");
}

TEST_F(Fonts, CharactersLandInsideTheirCell) {
  // A full-width character fills most of the cell; a single-byte one stays in its left half.
  struct Case {
    const char* text;
    int width, height;
    int maxRight;  // ink must end by this column
  } cases[] = {
      {"あ", 72, 72, 72}, {"漢", 72, 72, 72}, {"A", 72, 72, 36},
      {"g", 72, 72, 36},  {"あ", 48, 72, 48}, {"ｱ", 60, 60, 30},
  };
  for (const Case& c : cases) {
    Glyph g = fonts.render(kDefaultFaceSjis, c.width, c.height, false, sjis(c.text));
    SCOPED_TRACE(c.text);
    ASSERT_EQ(g.height, c.height);
    ASSERT_EQ(g.coverage.size(), static_cast<size_t>(g.width) * g.height);
    Ink ink = inkOf(g);
    ASSERT_FALSE(ink.empty());
    EXPECT_LE(ink.right, c.maxRight);
    EXPECT_GT(ink.top, 0);             // not cut at the top
    EXPECT_LT(ink.bottom, c.height);   // nor at the bottom, even with a descender
    EXPECT_GT(ink.right - ink.left, c.maxRight / 4);
  }
}

TEST_F(Fonts, FullWidthCharactersShareOneBaselineAndScaleWithTheCell) {
  Glyph a = fonts.render(kDefaultFaceSjis, 72, 72, false, sjis("A"));
  Glyph b = fonts.render(kDefaultFaceSjis, 72, 72, false, sjis("Ｂ"));
  EXPECT_NEAR(inkOf(a).bottom, inkOf(b).bottom, 2);
  // A narrower cell draws the same character narrower, not cut.
  Ink wide = inkOf(fonts.render(kDefaultFaceSjis, 72, 72, false, sjis("漢")));
  Ink narrow = inkOf(fonts.render(kDefaultFaceSjis, 36, 72, false, sjis("漢")));
  EXPECT_NEAR((narrow.right - narrow.left) * 2, wide.right - wide.left, 4);
  EXPECT_NEAR(narrow.bottom - narrow.top, wide.bottom - wide.top, 2);
}

TEST_F(Fonts, TwoSingleByteCharactersSitSideBySide) {
  Glyph g = fonts.render(kDefaultFaceSjis, 72, 72, false, "AB");
  Glyph left = fonts.render(kDefaultFaceSjis, 72, 72, false, "A");
  ASSERT_GE(g.width, 72);
  Ink both = inkOf(g);
  EXPECT_LT(both.left, 36);
  EXPECT_GT(both.right, 36);
  // The left half is exactly the lone "A".
  for (int y = 0; y < 72; ++y) {
    for (int x = 0; x < std::min(36, left.width); ++x) {
      ASSERT_EQ(g.coverage[y * g.width + x], left.coverage[y * left.width + x]) << x << "," << y;
    }
  }
}

TEST_F(Fonts, BoldIsHeavier) {
  ResolvedFace bold = fonts.resolve(kDefaultFaceSjis, true);
  EXPECT_EQ(bold.familyUtf8, "IPAGothic");
  EXPECT_TRUE(bold.syntheticBold);  // IPAGothic has no bold face of its own
  long regular = inkOf(fonts.render(kDefaultFaceSjis, 72, 72, false, sjis("あ"))).total;
  long heavy = inkOf(fonts.render(kDefaultFaceSjis, 72, 72, true, sjis("あ"))).total;
  EXPECT_GT(heavy, regular * 11 / 10);
}

TEST_F(Fonts, SpacesAndBadSizesDrawNothing) {
  Glyph space = fonts.render(kDefaultFaceSjis, 48, 48, false, sjis("　"));
  EXPECT_EQ(space.height, 48);
  EXPECT_TRUE(inkOf(space).empty());
  EXPECT_EQ(fonts.render(kDefaultFaceSjis, 0, 48, false, sjis("あ")).width, 0);
  EXPECT_EQ(fonts.render(kDefaultFaceSjis, 48, -1, false, sjis("あ")).width, 0);
  // A lead byte without its trail byte, or an unmapped code, still gives a picture.
  EXPECT_EQ(fonts.render(kDefaultFaceSjis, 48, 48, false, "\x82").height, 48);
  EXPECT_EQ(fonts.render(kDefaultFaceSjis, 48, 48, false, "\x85\x40").height, 48);
}

TEST_F(Fonts, FixedPitchFacesListsDualWidthJapaneseFacesOnly) {
  std::vector<std::string> faces = fonts.fixedPitchFaces();
  auto listed = [&](const char* utf8) {
    return std::find(faces.begin(), faces.end(), sjis(utf8)) != faces.end();
  };
  EXPECT_TRUE(listed("IPAゴシック"));
  EXPECT_FALSE(listed("IPAGothic"));    // one name per face: the Japanese one
  EXPECT_FALSE(listed("IPA Pゴシック"));  // proportional
  EXPECT_FALSE(listed("DejaVu Sans"));   // no Japanese
  EXPECT_TRUE(std::is_sorted(faces.begin(), faces.end()));
  // Every listed name can be asked for again and draws that face.
  for (const std::string& face : faces) {
    EXPECT_NE(fonts.resolve(face, false).file, "") << sjisToUtf8(face);
  }
  EXPECT_EQ(fonts.resolve(sjis("IPAゴシック"), false).familyUtf8, "IPAGothic");
}

}  // namespace
}  // namespace tesmark::platform
