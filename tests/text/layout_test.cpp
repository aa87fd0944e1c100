// Where typed text lands: wrapping, the line-breaking rules, single-byte pairs, markup that
// draws nothing, colours and links, and the window layer the scene composition re-applies.
#include <gtest/gtest.h>

#include "graphics/surface.h"
#include "text/message_window.h"
#include "text/text_support.h"

namespace tesmark::testing {
namespace {

// A 5 x 3 grid typed instantly, without bold or shadow.
const std::string kSmallWindow = "setwindow 8,16,5,3,26,26,0,2,0,0,0,#999999,0,0,639,479\n";

// `ink` lists the rows from the top, separated by '|', with '#' for a cell that has ink and '.'
// for one without. `name` becomes part of the test's name, so it must be unique and made of
// letters and digits.
struct LayoutCase {
  const char* name;
  const char* text;
  const char* ink;  // rows of the 5 x 3 grid
};

class Layout : public ::testing::TestWithParam<LayoutCase> {};

// The status is asserted first, so a script error is reported with its own message and not as a
// puzzling difference between ink maps.
TEST_P(Layout, CellsLandWhereExpected) {
  const LayoutCase& c = GetParam();
  RunResult r = runText(kSmallWindow + c.text);
  ASSERT_EQ(r.status, 0) << r.errorTitle << " " << r.errorMessage << " " << r.lines.size();
  EXPECT_EQ(inkMap(*r.engine, 5, 3), c.ink);
}

// Five columns make each rule visible with few characters. In "あいうえ「か" the bracket would take the
// fifth column, so it moves down and か follows it. In "あいうえお。" the stop would start the second
// row, so お moves down with it. In "あabc" the pair ab fills one cell and c is dropped; the next
// line's い then lands in the third cell of the same row. In "!xyあ" only the bang goes, and xy
// still shares a cell.
const LayoutCase kLayouts[] = {
    {"WrapsAfterTheLastColumn", "あいうえおかき", "#####|##...|....."},
    {"FullLineEndsWithoutASecondBreak", "あいうえお\nか", "#####|#....|....."},
    {"OpeningBracketNeverEndsALine", "あいうえ「か", "####.|##...|....."},
    {"FullStopNeverStartsALine", "あいうえお。", "####.|##...|....."},
    {"TwoSingleBytesShareACell", "あab\nい", "##...|#....|....."},
    {"OddLastByteIsDroppedWithoutABreak", "あabc\nい", "###..|.....|....."},
    {"SlashJoinsTheNextLine", "あ/\nい", "##...|.....|....."},
    {"BlanksDrawNothing", "あ い\tう", "###..|.....|....."},
    {"SpeedAndWaitMarkupDrawNothing", "あ!s0い!sdう!w10え!d10お", "#####|.....|....."},
    {"ColourLinkAndUnderscoreDrawNothing", "#ff0000あ<1い>_う", "###..|.....|....."},
    {"LoneBangIsDropped", "!xyあ", "##...|.....|....."},
    {"LocateMovesTheCursor", "locate 3,1\nあ", ".....|...#.|....."},
    {"BrStartsANewLine", "あ/\nbr\nい", "#....|#....|....."},
    {"TextonMidLineStartsANewLine", "あ/\ntexton\nい", "#....|#....|....."},
    {"TextclearEmptiesThePage", "あい\ntextclear\nう", "#....|.....|....."},
};
INSTANTIATE_TEST_SUITE_P(Text, Layout, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Layout, WrapsAtTheDefaultTwentyThreeColumns) {
  // The default grid: 23 columns; the 23rd cell "「" and a "。" in 24th place both wrap early.
  std::string plain, bracket, stop;
  // Fills columns 0 to 21, so the next character is the one that meets the last column, 22.
  for (int i = 0; i < 22; ++i) plain += "あ";
  bracket = plain + "「い";
  stop = plain + "あ。";
  RunResult r1 = runText("!s0" + plain + "あい");
  RunResult r2 = runText("!s0" + bracket);
  RunResult r3 = runText("!s0" + stop);
  for (RunResult* r : {&r1, &r2, &r3}) ASSERT_EQ(r->status, 0) << r->errorMessage;
  EXPECT_GT(cellInk(*r1.engine, 22, 0), 0);
  EXPECT_GT(cellInk(*r1.engine, 0, 1), 0);
  // The bracket left column 22 empty and went to column 0 of the next row, which puts い in column
  // 1.
  EXPECT_EQ(cellInk(*r2.engine, 22, 0), 0);
  EXPECT_GT(cellInk(*r2.engine, 1, 1), 0);
  // Only one cell is carried down: column 21 keeps its ink, while the あ from column 22 and the
  // stop become the first two cells of the next row, with nothing after them.
  EXPECT_GT(cellInk(*r3.engine, 21, 0), 0);
  EXPECT_EQ(cellInk(*r3.engine, 22, 0), 0);
  EXPECT_GT(cellInk(*r3.engine, 1, 1), 0);
  EXPECT_EQ(cellInk(*r3.engine, 2, 1), 0);
}

// Each pixel of the colour layer holds the colour times that pixel's coverage.
void expectCellColour(const Engine& e, int column, int row, Rgb colour) {
  const MessageWindow& w = e.text.window;
  const DibPicture& layer = e.surfaces.textSurface.picture;
  const int x0 = w.textLeft + column * w.pitchX, y0 = w.textTop + row * w.pitchY;
  long ink = 0;
  for (int y = y0; y < y0 + w.fontHeight; ++y) {
    // Picture rows are stored from the bottom up, three bytes a pixel with blue first, while the
    // coverage array runs from the top down. Hence the flipped row here and the plain `y` in the
    // coverage index.
    const uint8_t* px = layer.bits.data() + static_cast<size_t>(layer.height - 1 - y) * layer.stride;
    for (int x = x0; x < x0 + w.fontWidth; ++x) {
      const uint8_t c = e.text.layer.coverage[y * e.text.layer.width + x];
      ink += c;
      ASSERT_EQ(px[x * 3], mulTable[colour.b][c]) << x << "," << y;
      ASSERT_EQ(px[x * 3 + 1], mulTable[colour.g][c]) << x << "," << y;
      ASSERT_EQ(px[x * 3 + 2], mulTable[colour.r][c]) << x << "," << y;
    }
  }
  // Without this a blank cell could pass, since at zero coverage the products say nothing about
  // the colour.
  EXPECT_GT(ink, 0);
}

TEST(Layout, ColoursAndLinks) {
  RunResult r = runText(kSmallWindow + "あ#ff0000い<7うえ>お", "", "linkcolor 0,128,255\n");
  ASSERT_EQ(r.status, 0) << r.errorMessage;
  const Engine& e = *r.engine;
  expectCellColour(e, 0, 0, Rgb{255, 255, 255});
  expectCellColour(e, 1, 0, Rgb{255, 0, 0});
  expectCellColour(e, 2, 0, Rgb{0, 128, 255});
  expectCellColour(e, 3, 0, Rgb{0, 128, 255});
  expectCellColour(e, 4, 0, Rgb{255, 0, 0});  // the link's end restores the text colour
  ASSERT_EQ(e.text.linkCount, 1);
  EXPECT_EQ(e.text.links[0].id, 7);
  // Cells are 26 pixels apart from x 8, and the link covers columns 2 and 3. It starts at 60 and
  // ends at 112, the left edge of the cell after it.
  EXPECT_EQ(e.text.links[0].startX, 8 + 2 * 26);
  EXPECT_EQ(e.text.links[0].y, 16);
  EXPECT_EQ(e.text.links[0].endX, 8 + 4 * 26);
}

TEST(Layout, CursorQueries) {
  // The closing slash keeps the line open, so the cursor is still behind い at column 2, x 60. The
  // next line starts at the left edge, one row pitch lower: 26 of font height plus a gap of 2
  // gives y 44.
  RunResult r = runText(kSmallWindow + "あい/\ngetcursorpos %0,%1\ngetnextline %2,%3");
  ASSERT_EQ(r.status, 0) << r.errorMessage;
  EXPECT_EQ(r.num(0), 8 + 2 * 26);
  EXPECT_EQ(r.num(1), 16);
  EXPECT_EQ(r.num(2), 8);
  EXPECT_EQ(r.num(3), 16 + 28);
}

TEST(Layout, SetfontWaitsForTheNextPageClear) {
  RunResult r = runText("setfont \"VL Gothic\"\nあ@\nmov $0,\"x\"", "");
  // The run ends at the click wait by the clock limit; the face in use is still the default.
  Engine& e = *r.engine;
  EXPECT_EQ(e.text.requestedFace, platform::utf8ToSjis("VL Gothic"));
  EXPECT_EQ(e.text.currentFace, e.text.defaultFace);
  // Clearing the page by hand is the step that puts the requested face into use.
  clearPage(e);
  EXPECT_EQ(e.text.currentFace, e.text.requestedFace);
}

TEST(Layout, SetwindowWithAPictureTakesItsSize) {
  GameFolder folder;
  Surface picture;
  picture.createPicture(100, 50);
  ASSERT_TRUE(picture.saveBmpFile((folder.dir / "win.bmp").string()));
  folder.write("0.txt", textGame("setwindow 20,30,3,2,26,26,0,2,0,0,0,\"win.bmp\",10,20\nあ"));
  RunResult r = runTextGame(folder, "", {});
  ASSERT_EQ(r.status, 0) << r.errorTitle << r.errorMessage;
  const MessageWindow& w = r.engine->text.window;
  // -1 stands for a window drawn from a picture instead of a tint.
  EXPECT_EQ(w.backgroundColour, -1);
  EXPECT_EQ(w.windowLeft, 10);
  EXPECT_EQ(w.windowTop, 20);
  // The right and bottom edges are inclusive: 10 + 100 - 1 is 109 and 20 + 50 - 1 is 69.
  EXPECT_EQ(w.windowRight, 109);
  EXPECT_EQ(w.windowBottom, 69);
  EXPECT_EQ(w.pitchX, 26);
  EXPECT_EQ(w.pitchY, 28);
  EXPECT_GT(cellInk(*r.engine, 0, 0), 0);
  // setwindow2 changes the background only.
  folder.write("0.txt", textGame("setwindow 20,30,3,2,26,26,0,2,0,0,0,\"win.bmp\",10,20\nsetwindow2 #404040"));
  RunResult tint = runTextGame(folder, "", {});
  ASSERT_EQ(tint.status, 0) << tint.errorMessage;
  EXPECT_EQ(tint.engine->text.window.backgroundColour, 0x404040);
  // The edges taken from the picture stay, although the picture itself is dropped in favour of the
  // tint.
  EXPECT_EQ(tint.engine->text.window.windowRight, 109);
  EXPECT_TRUE(tint.engine->surfaces.windowImageSurface.empty());
}

// The scene recomposed under a visible window: its tint and the kept text go back on top.
TEST(TextLayer, IsReappliedOverANewScene) {
  RunResult r = runText("setwindow 8,16,5,3,26,26,0,2,0,0,1,#808080,0,0,300,200\nあ");
  ASSERT_EQ(r.status, 0) << r.errorMessage;
  Engine& e = *r.engine;
  Surface& scene = e.surfaces.sceneSurface;
  scene.fillRect(0, 0, 640, 480, 0x3264C8);  // red 200, green 100, blue 50
  applyTextLayer(e, InclusiveRect{0, 0, 639, 479});
  const DibPicture& p = scene.picture;
  // Finds a pixel by its screen position in the bottom-up rows; index 0 is blue, 1 green and 2
  // red.
  auto pixel = [&](int x, int y) { return p.bits.data() + static_cast<size_t>(p.height - 1 - y) * p.stride + x * 3; };
  const uint8_t* outside = pixel(400, 300);
  EXPECT_EQ(outside[2], 200);
  EXPECT_EQ(outside[1], 100);
  EXPECT_EQ(outside[0], 50);
  // Inside the window but beyond the text grid, which ends at x 138 and y 100, so only the tint
  // acts on this pixel.
  const uint8_t* background = pixel(250, 150);
  EXPECT_EQ(background[2], mulTable[200][0x80]);
  EXPECT_EQ(background[1], mulTable[100][0x80]);
  EXPECT_EQ(background[0], mulTable[50][0x80]);
  long inked = 0;
  const std::vector<uint8_t>& cov = e.text.layer.coverage;
  for (int y = 16; y < 16 + 26; ++y) {
    // One column more than the 26 of the cell, so that the shadow of its last column is checked
    // too.
    for (int x = 8; x < 8 + 27; ++x) {
      // The shadow is the text's coverage moved one pixel to the right, so its strength here is
      // the coverage of the left neighbour.
      const unsigned c = cov[y * 640 + x], left = cov[y * 640 + x - 1];
      const uint8_t tinted[3] = {mulTable[50][0x80], mulTable[100][0x80], mulTable[200][0x80]};
      for (int k = 0; k < 3; ++k) {
        // The order matters: the shadow darkens the tinted scene first, then the white text is
        // blended over the result. With `left` 255 and `c` 0 the scene is scaled by 0 and the
        // pixel is black; where both are 0 only the tint remains.
        const unsigned d = mulTable[tinted[k]][255 - left];
        ASSERT_EQ(pixel(x, y)[k], mulTable[d][255 - c] + mulTable[255][c]) << x << "," << y;
      }
      inked += c;
    }
  }
  // Proves that the loop met real text; with no coverage at all it would have compared nothing but
  // the tint.
  EXPECT_GT(inked, 0);
}

TEST(TextLayer, WindowTints) {
  struct Case {
    const char* tint;
    uint8_t expected;
  };
  // Tinting multiplies, so white leaves the 200 of the target as it is and #808080 scales it by
  // 0x80.
  for (Case c : {Case{"#ffffff", 200}, Case{"#808080", mulTable[200][0x80]}}) {
    RunResult r = runText(std::string("setwindow 8,16,5,3,26,26,0,2,0,0,0,") + c.tint + ",0,0,300,200");
    ASSERT_EQ(r.status, 0) << r.errorMessage;
    Engine& e = *r.engine;
    Surface target;
    target.createPicture(640, 480);
    // All three channels hold 200, so checking the first byte of a pixel is enough.
    target.fillRect(0, 0, 640, 480, 0xC8C8C8);
    drawWindowBackground(e, 0, 0, 300, 200, target);
    EXPECT_EQ(target.picture.bits[static_cast<size_t>(479 - 100) * target.picture.stride + 100 * 3], c.expected) << c.tint;
    // The pixel at 400,300 lies outside the drawn area and must keep its value under either tint.
    EXPECT_EQ(target.picture.bits[static_cast<size_t>(479 - 300) * target.picture.stride + 400 * 3], 200) << c.tint;
  }
}

}  // namespace
}  // namespace tesmark::testing
