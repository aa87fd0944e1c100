// The scene: composition against pictures painted here layer by layer, and the scene commands
// run as small games on the headless backend.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "graphics/bmp.h"
#include "graphics/effects.h"
#include "graphics/picture_helpers.h"
#include "graphics/scene.h"
#include "interaction/interaction_settings.h"
#include "support/script_runner.h"
#include "text/message_window.h"

namespace tesmark::testing {
namespace {

// Takes blue, green, red, the byte order in which pixel() and setPixel() read and write a picture
// row.
Bgr solid(uint8_t b, uint8_t g, uint8_t r) { return {b, g, r}; }
// The casts keep only the low 8 bits, so on a 640-pixel screen the pattern repeats every 256
// pixels: x = 300 gives blue 44.
Bgr gradient(int x, int y) { return {static_cast<uint8_t>(x), static_cast<uint8_t>(y), static_cast<uint8_t>(x + y)}; }

// An engine with its screen pictures and no script: the scene is set up field by field.
struct SceneRig {
  // The size has to be in the engine before createScreen runs, since the tests expect the scene
  // surface to have exactly these dimensions, as with the 64 x 48 rig in Filters.
  explicit SceneRig(int w = 640, int h = 480) : e(platform, EngineOptions{}) {
    e.screenWidth = w;
    e.screenHeight = h;
    createScreen(e);
  }
  void background(const Paint& f) { e.surfaces.bgSurface = surface24(e.screenWidth, e.screenHeight, f); }
  // Overwrites both the pixels and the slot, the last field being visible = 1. Alpha and
  // transparency live on the surface, not in the slot, so a test sets them through the returned
  // reference, after this call; a second call for the same n would discard them.
  Surface& sprite(int n, int w, int h, const Paint& f, int x, int y) {
    e.surfaces.spriteSurface[n] = surface24(w, h, f);
    e.scene.sprites[n] = {"sprite", x, y, 1};
    return e.surfaces.spriteSurface[n];
  }
  Surface& stand(int k, int w, int h, const Paint& f, int x, int y) {
    e.surfaces.standSurface[k] = surface24(w, h, f);
    e.scene.stand[k] = {"stand", x, y};
    return e.surfaces.standSurface[k];
  }
  // Fills sceneSurface with a colour no layer has, so anything left undrawn shows.
  void markScene() { e.surfaces.sceneSurface.fillRect(0, 0, e.screenWidth, e.screenHeight, 0x123456); }
  platform::PixelView scene() const { return e.surfaces.sceneSurface.view(); }
  // Must stay declared before e: members are constructed in declaration order, e takes platform in
  // its initializer, and destruction runs in reverse, so the platform outlives the engine.
  TestPlatform platform;
  Engine e;
};

const Paint kA = [](int, int) { return solid(10, 20, 200); };
const Paint kB = [](int, int) { return solid(200, 30, 40); };
const Paint kC = [](int, int) { return solid(5, 250, 5); };
// Varies with position, so a picture drawn at a wrong offset or cropped from the wrong corner
// fails the comparison, which a flat colour could miss.
const Paint kS = [](int x, int y) { return solid(static_cast<uint8_t>(x), 128, static_cast<uint8_t>(y)); };
// The same pixel as markScene's 0x123456, whose high byte is blue and low byte is red.
const Paint kMarker = [](int, int) { return solid(0x12, 0x34, 0x56); };

// Expected order from back to front: background, sprites numbered above humanz from high to low,
// standing pictures, then sprite humanz itself and the lower ones, again descending. The pictures
// overlap their neighbours in that order, so a swapped pair shows. Sprite 5 is opaque but not
// visible and must leave no trace at the top left.
TEST(Compose, LayersStackByHumanz) {
  SceneRig rig;
  rig.e.scene.humanz = 10;
  rig.background(gradient);
  rig.sprite(200, 100, 100, kC, 200, 250);
  rig.sprite(11, 60, 60, kA, 250, 300);
  rig.stand(1, 100, 200, kS, 270, 280);
  rig.sprite(10, 60, 60, kB, 330, 350);
  rig.sprite(0, 20, 20, kC, 340, 360);
  rig.sprite(5, 50, 50, kA, 0, 0).alpha = 255;
  rig.e.scene.sprites[5].visible = 0;
  composeScene(rig.e, std::nullopt);

  Canvas want(640, 480, gradient);
  want.paint(200, 250, 100, 100, kC);
  want.paint(250, 300, 60, 60, kA);
  want.paint(270, 280, 100, 200, kS);
  want.paint(330, 350, 60, 60, kB);
  want.paint(340, 360, 20, 20, kC);
  expectPicture(rig.scene(), want);
}

// Hiding all sprites takes the standing pictures away as well, unless keepStanding is set; the
// sprite stays out in both runs.
TEST(Compose, HiddenSpritesAndKeptStandingPictures) {
  for (bool keep : {false, true}) {
    SceneRig rig;
    rig.background(gradient);
    rig.sprite(3, 40, 40, kA, 10, 10);
    rig.stand(0, 50, 50, kS, 100, 100);
    rig.e.scene.allSpritesHidden = true;
    rig.e.scene.keepStanding = keep;
    composeScene(rig.e, std::nullopt);
    Canvas want(640, 480, gradient);
    if (keep) want.paint(100, 100, 50, 50, kS);
    expectPicture(rig.scene(), want);
  }
}

// The blend rounds down twice, once per term. At (100, 100) background and sprite both have red
// 200, yet the result is 200*127/255 + 200*128/255 = 99 + 100 = 199, so a kernel that rounds the
// sum once would differ.
TEST(Compose, AlphaAndKeyedSprites) {
  SceneRig rig;
  rig.background(gradient);
  rig.sprite(2, 80, 80, kA, 100, 100).alpha = 128;
  // Keyed by its top-left pixel: the left column is the key colour and stays out.
  const Paint keyed = [](int x, int) { return x == 0 ? solid(1, 2, 3) : solid(90, 90, 255); };
  rig.sprite(1, 30, 30, keyed, 150, 150).transparency = Transparency::LeftUp;
  composeScene(rig.e, std::nullopt);
  Canvas want(640, 480, gradient);
  want.paint(100, 100, 80, 80, kA, 128);
  // Sprite 1 lies wholly inside sprite 2, so its key column at x = 150 must show the blended
  // sprite 2. The visible part starts at 151 and is 29 wide, and x + 1 skips the key column in the
  // source.
  want.paint(151, 150, 29, 30, [&](int x, int y) { return keyed(x + 1, y); });
  expectPicture(rig.scene(), want);
}

// The background is cropped, not scaled: its top-left 320 x 240 pixels land at (100, 100). The
// marker proves that the border is really painted black and not just left as it was.
TEST(Compose, PlacedBackgroundOnBlack) {
  SceneRig rig;
  rig.background(gradient);
  rig.e.scene.bgX = 100;
  rig.e.scene.bgY = 100;
  rig.e.scene.bgWidth = 320;
  rig.e.scene.bgHeight = 240;
  rig.markScene();
  composeScene(rig.e, std::nullopt);
  Canvas want(640, 480, [](int, int) { return solid(0, 0, 0); });
  want.paint(100, 100, 320, 240, gradient);
  expectPicture(rig.scene(), want);
}

TEST(Compose, OnlyTheAreaAndOnePixelMore) {
  SceneRig rig;
  rig.background(gradient);
  rig.sprite(0, 40, 40, kA, 0, 0);
  rig.markScene();
  composeScene(rig.e, InclusiveRect{10, 20, 30, 40});
  Canvas want(640, 480, kMarker);
  // The rectangle is inclusive, so 10..30 is 21 columns, and the one pixel more makes 22, ending
  // at x = 31 and y = 41. The 40 x 40 sprite ends at row 39, so it fills only 20 rows of the area
  // and the background shows in rows 40 and 41. Outside, the marker must survive.
  want.paint(10, 20, 22, 22, [](int x, int y) { return gradient(x + 10, y + 20); });
  want.paint(10, 20, 22, 20, kA);
  expectPicture(rig.scene(), want);
}

// Whether the background shows where a would-be cover leaves a gap; a wrong cover test leaves
// the marker there.
struct CoverCase {
  const char* name;
  int x, y, w, h;
  // Put on the surface for sprites only; standing pictures ignore it and use kNoAlpha here so that
  // the expected picture is a plain copy.
  int alpha;
  bool hidden;  // all sprites hidden
  bool standing;
};

class CoverCases : public ::testing::TestWithParam<CoverCase> {};

// keepStanding is left unset, so the hidden flag removes standing pictures too and one condition
// serves both kinds of cover.
TEST_P(CoverCases, DrawsWhatShows) {
  const CoverCase& c = GetParam();
  SceneRig rig;
  rig.background(gradient);
  if (c.standing) {
    rig.stand(2, c.w, c.h, kA, c.x, c.y);
  } else {
    rig.sprite(7, c.w, c.h, kA, c.x, c.y).alpha = c.alpha;
  }
  rig.e.scene.allSpritesHidden = c.hidden;
  rig.markScene();
  composeScene(rig.e, std::nullopt);
  Canvas want(640, 480, gradient);
  // kNoAlpha becomes -1, which makes paint copy. Alpha 255 takes the blend path but gives the same
  // pixels, since the background term is multiplied by 0.
  if (!c.hidden) want.paint(c.x, c.y, c.w, c.h, kA, c.alpha == kNoAlpha ? -1 : c.alpha);
  expectPicture(rig.scene(), want);
}

// The near misses leave a thin strip: one row short uncovers row 479, one column right uncovers
// column 0. The larger picture reaches from -5 to 694 and 494, so it covers the screen although it
// does not match its size.
const CoverCase kCoverCases[] = {
    {"OpaqueFullScreen", 0, 0, 640, 480, 255, false, false},
    {"LargerThanScreen", -5, -5, 700, 500, kNoAlpha, false, false},
    {"OneRowShort", 0, 0, 640, 479, 255, false, false},
    {"OneColumnRight", 1, 0, 640, 480, 255, false, false},
    {"Translucent", 0, 0, 640, 480, 200, false, false},
    {"AllSpritesHidden", 0, 0, 640, 480, 255, true, false},
    {"StandingPicture", 0, 0, 640, 480, kNoAlpha, false, true},
    {"StandingPictureHiddenWithSprites", 0, 0, 640, 480, kNoAlpha, true, true},
};
// The names become part of the test names, so they must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Compose, CoverCases, ::testing::ValuesIn(kCoverCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Compose, Filters) {
  struct Case {
    int nega;
    bool mono;
  };
  const int tint[3] = {255, 128, 64};  // blue, green, red
  // Mode 1 inverts before the monochrome step and mode 2 after it; without monochrome the two give
  // the same picture. Mode 3 must change nothing.
  for (Case c : {Case{1, false}, Case{1, true}, Case{2, true}, Case{0, true}, Case{2, false}, Case{3, false}, Case{3, true}}) {
    SceneRig rig(64, 48);
    rig.background(gradient);
    rig.e.scene.negaMode = c.nega;
    rig.e.scene.monochrome = c.mono;
    rig.e.scene.monoBlue = tint[0];
    rig.e.scene.monoGreen = tint[1];
    rig.e.scene.monoRed = tint[2];
    composeScene(rig.e, std::nullopt);
    Canvas want(64, 48, [&](int x, int y) {
      Bgr p = gradient(x, y);
      if (c.nega == 1)
        for (auto& v : p) v = static_cast<uint8_t>(255 - v);
      // The grey is the plain average, then scaled by each tint. Pixel (30, 30) is 30, 30, 60:
      // grey 40 becomes 40, 20, 10, and mode 2 turns that into 215, 235, 245. Mode 1 inverts
      // first, so its grey is 215 and the result 215, 107, 53.
      if (c.mono) {
        const int g = (p[0] + p[1] + p[2]) / 3;
        for (int k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>(mul(g, tint[k]));
      }
      if (c.nega == 2)
        for (auto& v : p) v = static_cast<uint8_t>(255 - v);
      return p;
    });
    SCOPED_TRACE(::testing::Message() << "nega " << c.nega << " mono " << c.mono);
    expectPicture(rig.scene(), want);
  }
}

// Sprites 9 and 10 sit on either side of the limit. The right-click menu is marked open in both
// runs, so only modeSaya makes the difference.
TEST(Compose, SayaMenuLeavesOutTheFirstTenSpritesAndTheBars) {
  for (bool saya : {false, true}) {
    SCOPED_TRACE(saya);
    SceneRig rig;
    rig.background(gradient);
    rig.sprite(9, 20, 20, kA, 0, 0);
    rig.sprite(10, 20, 20, kB, 30, 0);
    rig.e.scene.bars[0] = {100, 100, 10, 5, 1, 1, 0x00ff00};
    rig.e.scene.rightMenuOpen = true;
    rig.e.rightClick->modeSaya = saya;
    composeScene(rig.e, std::nullopt);
    Canvas want(640, 480, gradient);
    want.paint(30, 0, 20, 20, kB);
    if (!saya) {
      want.paint(0, 0, 20, 20, kA);
      want.paint(100, 100, 10, 5, [](int, int) { return solid(0, 255, 0); });
    }
    expectPicture(rig.scene(), want);
  }
}

// ---- The commands, as games ----

RunResult runGame(const GameFolder& folder, const std::string& body, const std::string& define = "") {
  folder.write("0.txt", "*define\n" + define + "game\n*start\n" + body + "\nend\n");
  return runGameHeadless(folder, "");
}

// What the player would see, unlike SceneRig::scene(), which reads the composed surface before it
// is shown.
platform::PixelView window(const RunResult& r) { return r.headless->windowPicture(); }

TEST(SceneCommands, BackgroundSmallerThanScreenIsCentredOnBlack) {
  GameFolder folder;
  writePicture(folder, "small.bmp", 320, 240, gradient);
  RunResult r = runGame(folder, "bg \":c;small.bmp\",1");
  ASSERT_EQ(r.status, 0) << r.errorReport;
  Canvas want(640, 480, [](int, int) { return solid(0, 0, 0); });
  // Centred means (640 - 320) / 2 = 160 and (480 - 240) / 2 = 120.
  want.paint(160, 120, 320, 240, gradient);
  expectPicture(window(r), want);
  EXPECT_EQ(r.engine->scene.bgName, ":c;small.bmp");
}

TEST(SceneCommands, BackgroundColours) {
  struct Case {
    const char* arg;
    Bgr colour;
  };
  // The hex colour is written red first and its three channels differ, so a swapped order fails.
  // The script paints white beforehand, so the black case cannot pass on a window that merely
  // started black.
  for (Case c : {Case{"#ff8001", solid(0x01, 0x80, 0xff)}, Case{"white", solid(255, 255, 255)},
                 Case{"black", solid(0, 0, 0)}}) {
    RunResult r = runScriptHeadless(std::string("bg white,1\nbg ") + c.arg + ",1", "");
    ASSERT_EQ(r.status, 0) << r.errorReport;
    Canvas want(640, 480, [&](int, int) { return c.colour; });
    expectPicture(window(r), want);
    EXPECT_EQ(r.engine->scene.bgName, c.arg);
  }
}

TEST(SceneCommands, PlacedBackground) {
  GameFolder folder;
  writePicture(folder, "bg.bmp", 640, 480, gradient);
  RunResult r = runGame(folder, "bg \":c;bg.bmp\",1", "bgalia 100,100,320,240\n");
  ASSERT_EQ(r.status, 0) << r.errorReport;
  Canvas want(640, 480, [](int, int) { return solid(0, 0, 0); });
  want.paint(100, 100, 320, 240, gradient);
  expectPicture(window(r), want);
}

TEST(SceneCommands, StandingPicturesStandOnTheBaseline) {
  GameFolder folder;
  writePicture(folder, "bg.bmp", 640, 480, gradient);
  writePicture(folder, "st.bmp", 101, 300, kS);
  RunResult r = runGame(folder, "bg \":c;bg.bmp\",1\nld c,\":c;st.bmp\",1\nld R,\":c;st.bmp\",1", "underline 400\n");
  ASSERT_EQ(r.status, 0) << r.errorReport;
  // Half of the odd width 101 rounds down to 50. The centre picture stands around x = 320 and the
  // right one around 480, and the top is the underline minus the height, 400 - 300 = 100. The
  // capital R must work like r.
  EXPECT_EQ(r.engine->scene.stand[1].x, 320 - 50);
  EXPECT_EQ(r.engine->scene.stand[1].y, 100);
  EXPECT_EQ(r.engine->scene.stand[2].x, 480 - 50);
  Canvas want(640, 480, gradient);
  want.paint(270, 100, 101, 300, kS);
  want.paint(430, 100, 101, 300, kS);
  expectPicture(window(r), want);
}

TEST(SceneCommands, ClearAllStandingPicturesAtOnce) {
  GameFolder folder;
  writePicture(folder, "bg.bmp", 640, 480, gradient);
  writePicture(folder, "st.bmp", 100, 200, kS);
  RunResult r = runGame(folder,
                        "bg \":c;bg.bmp\",1\nld l,\":c;st.bmp\",1\nld c,\":c;st.bmp\",1\nld r,\":c;st.bmp\",1\n"
                        "cl a,1");
  ASSERT_EQ(r.status, 0) << r.errorReport;
  for (const StandSlot& s : r.engine->scene.stand) EXPECT_TRUE(s.name.empty());
  Canvas want(640, 480, gradient);
  expectPicture(window(r), want);
}

TEST(SceneCommands, NothingShowsUntilTheEffect) {
  GameFolder folder;
  writePicture(folder, "a.bmp", 20, 20, kA);
  // print 0 shows nothing and keeps the dirty rectangle.
  RunResult r = runGame(folder, "lsp 3,\":c;a.bmp\",10,10\nmsp 3,100,50\nprint 0");
  ASSERT_EQ(r.status, 0) << r.errorReport;
  Canvas black(640, 480, [](int, int) { return solid(0, 0, 0); });
  expectPicture(window(r), black);
  const InclusiveRect d = r.engine->scene.dirty;
  // The rectangle joins the old and the new place: left and top come from (10, 10), right and
  // bottom from the moved sprite, 110 + 20 + 1 = 131 and 60 + 20 + 1 = 81. The extra parentheses
  // keep the macro from splitting its arguments at the commas inside the braces.
  EXPECT_EQ((std::array{d.left, d.top, d.right, d.bottom}), (std::array{10, 10, 131, 81}));

  r = runGame(folder, "lsp 3,\":c;a.bmp\",10,10\nmsp 3,100,50\nprint 1");
  ASSERT_EQ(r.status, 0) << r.errorReport;
  Canvas want(640, 480, [](int, int) { return solid(0, 0, 0); });
  want.paint(110, 60, 20, 20, kA);
  expectPicture(window(r), want);
}

TEST(SceneCommands, SpriteAlphaArguments) {
  GameFolder folder;
  writePicture(folder, "bg.bmp", 640, 480, gradient);
  writePicture(folder, "a.bmp", 20, 20, kA);
  struct Case {
    const char* body;
    int alpha;
  };
  // lsp and amsp set the alpha, msp adds to it: 100 + 50 = 150. Results are held to 0..255, so 300
  // gives 255 and a negative value gives 0, not the no-alpha state.
  for (Case c : {Case{"lsp 1,\":c;a.bmp\",5,5,100", 100}, Case{"lsp 1,\":c;a.bmp\",5,5\nmsp 1,0,0,-300", 0},
                 Case{"lsp 1,\":c;a.bmp\",5,5,100\nmsp 1,0,0,50", 150}, Case{"lsp 1,\":c;a.bmp\",5,5\namsp 1,5,5,300", 255},
                 Case{"lsp 1,\":c;a.bmp\",5,5\namsp 1,5,5,-3", 0}}) {
    RunResult r = runGame(folder, std::string("bg \":c;bg.bmp\",1\n") + c.body + "\nprint 1");
    ASSERT_EQ(r.status, 0) << r.errorReport;
    EXPECT_EQ(r.engine->surfaces.spriteSurface[1].alpha, c.alpha) << c.body;
    Canvas want(640, 480, gradient);
    want.paint(5, 5, 20, 20, kA, c.alpha);
    expectPicture(window(r), want);
  }
}

TEST(SceneCommands, ShowHideStringsAndVisibility) {
  GameFolder folder;
  writePicture(folder, "a.bmp", 20, 20, kA);
  // lsph loads sprite 2 hidden and P2 shows it, while C1 and c3 hide the others, in either letter
  // case. A comma and number may follow P; after C the comma is an error, as the SpstrComma case
  // checks.
  RunResult r = runGame(folder,
                        "lsp 1,\":c;a.bmp\",0,0\nlsph 2,\":c;a.bmp\",30,0\nlsp 3,\":c;a.bmp\",60,0\n"
                        "spstr \"C1P2,0c3\"\nprint 1");
  ASSERT_EQ(r.status, 0) << r.errorReport;
  EXPECT_EQ(r.engine->scene.sprites[1].visible, 0);
  EXPECT_EQ(r.engine->scene.sprites[2].visible, 1);
  EXPECT_EQ(r.engine->scene.sprites[3].visible, 0);
  Canvas want(640, 480, [](int, int) { return solid(0, 0, 0); });
  want.paint(30, 0, 20, 20, kA);
  expectPicture(window(r), want);

  // csp -1 empties the sprite slots, so the second vsp must fail although the first one, on the
  // same number, was accepted.
  r = runGame(folder, "lsp 1,\":c;a.bmp\",0,0\nprint 1\nvsp 1,0\nprint 1\ncsp -1\nvsp 1,1");
  EXPECT_EQ(r.errorMessage, "定義されていないスプライト1を使おうとしました。");
}

struct ErrorCase {
  const char* name;
  const char* body;
  const char* define;
  const char* title;
  const char* message;
};

class SceneErrors : public ::testing::TestWithParam<ErrorCase> {};

// An empty body with a define line tests errors raised in the define section, before the game
// starts.
TEST_P(SceneErrors, Reported) {
  const ErrorCase& c = GetParam();
  GameFolder folder;
  writePicture(folder, "a.bmp", 4, 4, kA);
  RunResult r = runGame(folder, c.body, c.define);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.errorTitle, c.title);
  EXPECT_EQ(r.errorMessage, c.message);
}

// Joins 200 and 100 letters in $0, giving a 300-byte name, above the limit of 255 stated in the
// message.
const std::string kLongName = "mov $0,\"" + std::string(200, 'a') + "\"\nadd $0,\"" + std::string(100, 'a') + "\"\n";

// Several numbers are the first ones out of range, such as 256 and humanz -1. csp is tried with -2
// because -1 is its valid way to clear the sprites.
const ErrorCase kErrorCases[] = {
    {"VspEmpty", "vsp 5,1", "", "エラー", "定義されていないスプライト5を使おうとしました。"},
    {"MspEmpty", "msp 6,1,1", "", "エラー", "定義されていないスプライト6を使おうとしました。"},
    {"AmspEmpty", "amsp 7,1,1", "", "エラー", "定義されていないスプライト7を使おうとしました。"},
    {"HumanzHigh", "", "humanz 256\n", "エラー", "humanz指定が範囲外です。"},
    {"HumanzLow", "", "humanz -1\n", "エラー", "humanz指定が範囲外です。"},
    {"SpstrLetter", "spstr \"C1X2\"", "", "エラー", "拡張ボタン指定が間違っています。"},
    {"SpstrComma", "spstr \"C1,C2\"", "", "エラー", "拡張ボタン指定が間違っています。"},
    {"LspMissingComma", "lsp 1 \":c;a.bmp\",0,0", "", "構文エラー", "コンマが必要なところにコンマが有りません。"},
    {"LspNumber", "lsp 256,\":c;a.bmp\",0,0", "", "エラー", "スプライト番号256は0から255の範囲にありません。"},
    {"CspNumber", "csp -2", "", "エラー", "スプライト番号-2は0から255の範囲にありません。"},
    {"CellNumber", "cell 300,1", "", "エラー", "スプライト番号300は0から255の範囲にありません。"},
    {"SpstrNumber", "spstr \"P256\"", "", "エラー", "スプライト番号256は0から255の範囲にありません。"},
    {"UndefinedEffect", "print 2", "", "エラー", "未定義のエフェクトを使いました"},
    {"EffectOutsideTable", "print 256", "", "エラー", "未定義のエフェクトを使いました"},
};
INSTANTIATE_TEST_SUITE_P(SceneCommands, SceneErrors, ::testing::ValuesIn(kErrorCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SceneCommands, LongNamesAreRefused) {
  for (const char* command : {"lsp 1,$0,0,0", "ld c,$0,1", "bg $0,1"}) {
    RunResult r = runScriptHeadless(kLongName + command, "");
    EXPECT_EQ(r.status, 1) << command;
    EXPECT_EQ(r.errorMessage, "画像の名前が長すぎます（255バイトまで）：" + std::string(300, 'a')) << command;
  }
}

TEST(SceneCommands, StartStateEmptiesTheScene) {
  GameFolder folder;
  writePicture(folder, "a.bmp", 20, 20, kA);
  // The second pass through *start finds the scene as a new game does.
  RunResult r = runGame(folder,
                        "if %200 == 1 goto *done\nmov %200,1\nlsp 4,\":c;a.bmp\",9,9\nallsphide\nbg white,1\nreset\n*done");
  ASSERT_EQ(r.status, 0) << r.errorReport;
  const Scene& sc = r.engine->scene;
  EXPECT_TRUE(sc.sprites[4].name.empty());
  EXPECT_EQ(sc.sprites[4].x, 0);
  EXPECT_TRUE(sc.bgName.empty());
  EXPECT_FALSE(sc.allSpritesHidden);
  Canvas black(640, 480, [](int, int) { return solid(0, 0, 0); });
  expectPicture(window(r), black);
}

}  // namespace
}  // namespace tesmark::testing
