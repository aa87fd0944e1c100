// The text primitive: where a line's cells land on the target, what is skipped, and the style
// each cell is drawn in.
#include <gtest/gtest.h>

#include <string>

#include "engine/engine.h"
#include "graphics/text_draw.h"
#include "support/test_platform.h"

namespace tesmark::testing {
namespace {

// Every character is a solid block filling the scratch: each cell's coverage is 255 throughout.
class BlockGlyphs : public platform::Glyphs {
 public:
  platform::Glyph renderGlyph(std::string_view, int width, int height, bool, std::string_view chars) override {
    drawn += std::string(chars) + "|";
    return platform::Glyph{3 * width, height, std::vector<uint8_t>(static_cast<size_t>(3 * width) * height, 255)};
  }
  std::vector<std::string> fixedPitchFaces() override { return {}; }
  std::string drawn;
};

class BlockPlatform : public TestPlatform {
 public:
  platform::Glyphs& glyphs() override { return blocks; }
  BlockGlyphs blocks;
};

struct Canvas {
  Canvas() : engine(platform, EngineOptions{}) { picture.createPicture(100, 10); }
  BlockPlatform platform;
  Engine engine;
  Surface picture;
  // '#' where a pixel of row 5 is lit, '.' where it is black, one character every 5 pixels.
  std::string row() {
    std::string out;
    for (int x = 0; x < 100; x += 5) out += picture.picture.row(5)[x * 3 + 2] ? '#' : '.';
    return out;
  }
};

const TextStyle kRedCells{GlyphFont{"face", 10, 10, false, false}, Rgb{255, 0, 0}, false};

TEST(TextLine, CellsAdvanceByThePitchAndBlankBytesTakeNoRoom) {
  Canvas c;
  // あ, a space byte, い, a tab, う: three cells 15 pixels apart from x = 5.
  const std::string text = "\x82\xa0 \x82\xa2\t\x82\xa4";
  EXPECT_EQ(drawTextLine(c.engine, pixelsOf(c.picture), 5, 0, text, kRedCells, 15), 3);
  EXPECT_EQ(c.row(), ".##.##.##...........");
  EXPECT_EQ(c.platform.blocks.drawn, "\x82\xa0|\x82\xa2|\x82\xa4|");
}

TEST(TextLine, CellsFromTheRightEdgeOnAreNotDrawn) {
  Canvas c;
  const std::string text = "\x82\xa0\x82\xa2\x82\xa4";
  // The second cell starts at 20, before the edge at 21, and is drawn whole; the third is not.
  EXPECT_EQ(drawTextLine(c.engine, pixelsOf(c.picture), 10, 0, text, kRedCells, 10, 21), 3);
  EXPECT_EQ(c.row(), "..####..............");
}

TEST(TextCell, DrawsInTheStyleAndCachesTheGlyph) {
  Canvas c;
  TextStyle shadowed = kRedCells;
  shadowed.shadow = true;
  shadowed.colour = Rgb{10, 20, 30};
  const CellGlyph& glyph = drawTextCell(c.engine, pixelsOf(c.picture), 0, 0, "\x82\xa0", shadowed);
  EXPECT_EQ(glyph.width, 10);
  EXPECT_EQ(glyph.at(3, 3), 255);
  const uint8_t* px = c.picture.picture.row(5);
  EXPECT_EQ(px[0], 30);  // blue, green, red
  EXPECT_EQ(px[1], 20);
  EXPECT_EQ(px[2], 10);
  drawTextCell(c.engine, pixelsOf(c.picture), 40, 0, "\x82\xa0", shadowed);
  EXPECT_EQ(c.platform.blocks.drawn, "\x82\xa0|");  // the second time from the cache
}

}  // namespace
}  // namespace tesmark::testing
