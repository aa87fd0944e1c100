// The colour filters, bar graphs and number displays: set by their commands, drawn by the
// composition, checked against pictures computed here.
#include <gtest/gtest.h>

#include <string>

#include "engine/engine.h"
#include "graphics/picture_helpers.h"
#include "graphics/scene.h"
#include "support/script_runner.h"

namespace tesmark::testing {
namespace {

Bgr gradient(int x, int y) {
  return {static_cast<uint8_t>(x), static_cast<uint8_t>(y), static_cast<uint8_t>(x ^ y)};
}
Bgr rgb(uint32_t c) { return {static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c >> 16)}; }

RunResult runOnGradient(const std::string& body, const std::string& events = "") {
  GameFolder folder;
  writePicture(folder, "bg.bmp", 640, 480, gradient);
  folder.write("0.txt", oneFileGame("bg \":c;bg.bmp\",1\n" + body));
  return runGameHeadless(folder, events);
}

TEST(FilterCommands, ShownByTheNextEffect) {
  auto inverted = [](int x, int y) {
    Bgr p = gradient(x, y);
    for (auto& v : p) v = static_cast<uint8_t>(255 - v);
    return p;
  };
  // Tint #4080ff: red 0x40, green 0x80, blue 0xff.
  auto tinted = [](int x, int y) {
    const Bgr p = gradient(x, y);
    const int g = (p[0] + p[1] + p[2]) / 3;
    return Bgr{static_cast<uint8_t>(mul(g, 0xff)), static_cast<uint8_t>(mul(g, 0x80)), static_cast<uint8_t>(mul(g, 0x40))};
  };
  struct Case {
    const char* body;
    Paint want;
  };
  const Case cases[] = {
      {"nega 1\nprint 1", inverted},
      {"nega 1\nprint 0", gradient},  // nothing shows before an effect
      {"nega 1\nprint 1\nnega 0\nprint 1", gradient},
      {"monocro #4080FF\nprint 1", tinted},
      {"monocro #4080ff\nprint 1\nmonocro off\nprint 1", gradient},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    RunResult r = runOnGradient(c.body);
    ASSERT_EQ(r.status, 0) << r.errorReport;
    Canvas want(640, 480, c.want);
    expectPicture(r.headless->windowPicture(), want);
  }
}

TEST(FilterCommands, BadArgumentsAreReported) {
  struct Case {
    const char* body;
    const char* title;
    const char* message;
  };
  const Case cases[] = {
      {"monocro red", "構文エラー", "monocro命令の次は#rrggbbで色指定、もしくは、offでモノクロ指定を解除、です。"},
      {"bar 100,1,0,0,10,10,10,#ffffff", "エラー", "バー番号100は0から99の範囲にありません。"},
      {"bar -1,1,0,0,10,10,10,#ffffff", "エラー", "バー番号-1は0から99の範囲にありません。"},
      {"prnum 100,1,0,0,10,10,#ffffff", "エラー", "数字表示番号100は0から99の範囲にありません。"},
      {"bar 0,1,0,0,10,10,10,\"red\"", "構文エラー",
       "カラー指定が間違っています。HTMLと同じ形式（例：#75fe1b）で指定してください。"},
      {"prnum 0,1,0,0,10 10,#ffffff", "構文エラー", "コンマが必要なところにコンマが有りません。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    RunResult r = runScriptHeadless(c.body, "");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.errorTitle, c.title);
    EXPECT_EQ(r.errorMessage, c.message);
  }
}

TEST(Bars, DrawnOverTheScene) {
  RunResult r = runOnGradient(
      "bar 0,5,10,20,100,8,10,#ff0000\n"     // half its width
      "bar 1,0,10,40,100,8,10,#00ff00\n"     // value 0: nothing
      "bar 2,15,10,60,100,8,10,#0000ff\n"    // past the maximum: longer than its width
      "bar 3,5,10,80,100,8,0,#ffffff\n"      // maximum 0: nothing
      "bar 4,5,-20,100,100,8,10,#ffff00\n"   // partly left of the screen
      "bar 5,5,600,470,100,50,10,#00ffff\n"  // past the right and bottom edges
      "bar 6,-5,10,120,100,8,10,#ffffff\n"   // negative: nothing
      "nega 1\nbar 7,1,0,140,10,4,1,#808080\n"  // drawn after the filters
      "print 1");
  ASSERT_EQ(r.status, 0) << r.errorReport;
  Canvas want(640, 480, [](int x, int y) {
    Bgr p = gradient(x, y);
    for (auto& v : p) v = static_cast<uint8_t>(255 - v);
    return p;
  });
  auto fill = [&](int x, int y, int w, int h, uint32_t c) { want.paint(x, y, w, h, [c](int, int) { return rgb(c); }); };
  fill(10, 20, 50, 8, 0xff0000);
  fill(10, 60, 150, 8, 0x0000ff);
  fill(-20, 100, 50, 8, 0xffff00);
  fill(600, 470, 50, 50, 0x00ffff);
  fill(0, 140, 10, 4, 0x808080);
  expectPicture(r.headless->windowPicture(), want);
}

TEST(Bars, ChangesRedrawTheOldAndTheNewArea) {
  // A bar that reached past its width shrinks: what it covered is the scene again.
  RunResult r = runOnGradient("bar 2,15,10,60,100,8,10,#0000ff\nprint 1\nbar 2,3,10,60,100,8,10,#0000ff\nprint 1");
  ASSERT_EQ(r.status, 0) << r.errorReport;
  Canvas want(640, 480, gradient);
  want.paint(10, 60, 30, 8, [](int, int) { return rgb(0x0000ff); });
  expectPicture(r.headless->windowPicture(), want);

  // Cleared bars go at the next composition of their area.
  r = runOnGradient("bar 0,5,10,20,100,8,10,#ff0000\nprint 1\nbarclear\nnega 0\nprint 1");
  ASSERT_EQ(r.status, 0) << r.errorReport;
  Canvas plain(640, 480, gradient);
  expectPicture(r.headless->windowPicture(), plain);
  for (const BarSlot& b : r.engine->scene.bars) EXPECT_EQ(b.x, -1);
}

// Characters drawn as known coverage: digit d covers the top d + 1 rows of its cell in full
// (at three times the size, before the reduction), so each cell's digit shows in its height.
class DigitPlatform : public TestPlatform, public platform::Glyphs {
 public:
  platform::Glyphs& glyphs() override { return *this; }
  std::vector<std::string> fixedPitchFaces() override { return {}; }
  platform::Glyph renderGlyph(std::string_view, int width, int height, bool, std::string_view chars) override {
    platform::Glyph g;
    g.width = width / 2;  // half-width characters
    g.height = height;
    g.coverage.assign(static_cast<size_t>(g.width) * g.height, 0);
    const int rows = chars[0] >= '0' && chars[0] <= '9' ? 3 * (chars[0] - '0' + 1) : 0;
    for (int y = 0; y < std::min(rows, g.height); ++y)
      for (int x = 0; x < g.width; ++x) g.coverage[static_cast<size_t>(y) * g.width + x] = 255;
    return g;
  }
};

struct NumberRig {
  NumberRig() : e(platform, EngineOptions{}) {
    createScreen(e);
    e.surfaces.bgSurface = surface24(640, 480, gradient);
  }
  DigitPlatform platform;
  Engine e;
};

// The expected picture: text in cells of a x b from (x, y), cut to `clip` (inclusive).
void paintDigits(Canvas& want, const std::string& text, int x, int y, int a, int b, uint32_t colour,
                 const InclusiveRect& clip) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == ' ') continue;
    const int rows = std::min(b, text[i] - '0' + 1);
    for (int j = 0; j < rows; ++j)
      for (int k = 0; k < a; ++k) {
        const int px = x + static_cast<int>(i) * a + k, py = y + j;
        if (px >= clip.left && px <= clip.right && py >= clip.top && py <= clip.bottom) want.at(px, py) = rgb(colour);
      }
  }
}

TEST(Numbers, ThreeRightAlignedCharactersInTheirBox) {
  struct Case {
    int value;
    const char* shown;  // the first three characters of "%3d"
    int x, y;
  };
  const Case cases[] = {
      {7, "  7", 100, 100},
      {123, "123", 100, 100},
      {1234, "123", 100, 100},  // the box holds three characters
      {45, " 45", 630, 470},    // cut at the screen
      {89, " 89", -10, -5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    NumberRig rig;
    rig.e.scene.numbers[3] = {c.x, c.y, 6, 12, c.value, 0x20c0ff};
    composeScene(rig.e, std::nullopt);
    Canvas want(640, 480, gradient);
    paintDigits(want, c.shown, c.x, c.y, 6, 12, 0x20c0ff, {0, 0, 639, 479});
    expectPicture(rig.e.surfaces.sceneSurface.view(), want);
  }
}

TEST(Numbers, DrawnOnlyInsideTheAreaComposed) {
  NumberRig rig;
  rig.e.scene.numbers[0] = {100, 100, 6, 12, 999, 0xffffff};
  composeScene(rig.e, std::nullopt);
  // Recomposing part of the box leaves the rest as it was, not blended a second time.
  Surface& scene = rig.e.surfaces.sceneSurface;
  scene.fillRect(0, 0, 640, 480, 0x123456);
  const InclusiveRect area{0, 0, 106, 104};  // drawn: 0..107 x 0..105
  composeScene(rig.e, area);
  Canvas want(640, 480, [](int, int) { return Bgr{0x12, 0x34, 0x56}; });
  want.paint(0, 0, 108, 106, gradient);
  paintDigits(want, "999", 100, 100, 6, 12, 0xffffff, {0, 0, 107, 105});
  expectPicture(scene.view(), want);
}

TEST(Numbers, CommandWithTheInstalledFont) {
  // "  7": the first two cells stay as they were, the third shows the digit.
  RunResult r = runScriptHeadless("bg black,1\nprnum 5,7,100,100,16,16,#ffffff\nprint 1", "");
  ASSERT_EQ(r.status, 0) << r.errorReport;
  const NumberSlot& n = r.engine->scene.numbers[5];
  EXPECT_EQ((std::array{n.x, n.y, n.a, n.b, n.value}), (std::array{100, 100, 16, 16, 7}));
  EXPECT_EQ(n.colour, 0xffffffu);
  auto litIn = [&](int x0, int x1) {
    const platform::PixelView v = r.headless->windowPicture();
    int lit = 0;
    for (int y = 100; y < 116; ++y)
      for (int x = x0; x < x1; ++x) lit += v.row(y)[3 * x] != 0;
    return lit;
  };
  EXPECT_EQ(litIn(100, 132), 0);
  EXPECT_GT(litIn(132, 148), 10);
  EXPECT_EQ(litIn(148, 200), 0);

  r = runScriptHeadless("bg black,1\nprnum 5,7,100,100,16,16,#ffffff\nprint 1\nprnumclear\nnega 0\nprint 1", "");
  ASSERT_EQ(r.status, 0) << r.errorReport;
  EXPECT_EQ(r.engine->scene.numbers[5].x, -1);
  EXPECT_EQ(litIn(100, 200), 0);
}

}  // namespace
}  // namespace tesmark::testing
