// Transition effects: every effect ends on the composed scene, frames of the pixel effects
// against values computed here, and how long effects last on the virtual clock.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

#include "graphics/bmp.h"
#include "graphics/effects.h"
#include "graphics/picture_helpers.h"
#include "graphics/scene.h"
#include "engine/readers.h"
#include "interaction/animation.h"
#include "support/script_runner.h"

namespace tesmark::testing {
namespace {

// A window of its own, and a copy of it at every sleep: the frames the player sees.
class FramePlatform : public TestPlatform {
 public:
  // One sleep of the player: the clock when it began, its length, and a copy of the window for
  // that time. Later presents change the window's picture but not the frames already taken.
  struct Frame {
    uint32_t at;
    uint32_t ms;
    std::vector<uint8_t> pixels;  // top-down BGR rows without padding
  };
  // Starts the window black at the new size. It has to run before the first present, which writes
  // into this buffer without growing it.
  void setScreenSize(int w, int h) override {
    TestPlatform::setScreenSize(w, h);
    picture.assign(static_cast<size_t>(w) * h * 3, 0);
  }
  // Copies the area from the view to the same coordinates in the window. Right and bottom are
  // exclusive, and the area is clipped to the window first, so a rectangle reaching outside it
  // cannot write past the buffer.
  void present(const platform::PixelView& s, const platform::Rect& a) override {
    ++presents;
    for (int y = std::max(a.top, 0); y < std::min(a.bottom, height); ++y)
      for (int x = std::max(a.left, 0); x < std::min(a.right, width); ++x)
        std::memcpy(&picture[(static_cast<size_t>(y) * width + x) * 3], s.row(y) + 3 * x, 3);
  }
  void sleep(uint32_t ms) override {
    // Recorded before the clock moves, so `at` is the moment the frame began to be seen. A sleep
    // of 0 ms shows nothing to the player and leaves no frame.
    if (ms > 0) frames.push_back({now, ms, picture});
    TestPlatform::sleep(ms);
  }
  // The row stride comes from the current window width, so the picture passed in must have been
  // taken at that size.
  Bgr pixel(const std::vector<uint8_t>& p, int x, int y) const {
    const uint8_t* q = &p[(static_cast<size_t>(y) * width + x) * 3];
    return {q[0], q[1], q[2]};
  }
  // What the window shows now, in the same layout as a frame's pixels; a present updates it even
  // when no sleep follows.
  std::vector<uint8_t> picture;
  std::vector<Frame> frames;
  int presents = 0;
};

using Paint = std::function<Bgr(int, int)>;
// Colours are blue, green, red. On the 64 x 48 screen nothing wraps here (3 x 63 = 189, 5 x 47 =
// 235); on the larger screens the casts wrap modulo 256, so column 86 has blue 258 - 256 = 2.
Bgr oldPicture(int x, int y) { return {static_cast<uint8_t>(3 * x), static_cast<uint8_t>(5 * y), 40}; }
// The product in red wraps even on the small screen, which makes neighbouring pixels differ in
// both directions. Green falls from 255 to 3 over 64 columns and then starts again at 255.
Bgr newPicture(int x, int y) { return {200, static_cast<uint8_t>(255 - 4 * x), static_cast<uint8_t>(x * y)}; }

// An engine with a small screen showing the old picture, and the new one composed.
struct EffectRig {
  // The engine reads its options while it is being constructed, so the game folder must already
  // exist by then; the order of the members below sees to that.
  explicit EffectRig(int w = 64, int h = 48) : e(platform, options()) {
    e.screenWidth = w;
    e.screenHeight = h;
    platform.window().setScreenSize(w, h);
    createScreen(e);
    // Assigned after createScreen, so these two pictures stand whatever that call put in the
    // surfaces.
    e.surfaces.screenSurface = surface24(w, h, oldPicture);
    e.surfaces.sceneSurface = surface24(w, h, newPicture);
    // Filling the surface does not change the window. This present puts the old picture there, so
    // pixels an effect leaves alone can be compared with it; it sleeps for nothing and so adds no
    // frame.
    platform.window().present(e.surfaces.screenSurface.view(), {0, 0, w, h});
    // Frame times in the tests count from here: an effect's first frame begins at 1000.
    platform.now = 1000;
  }
  EngineOptions options() {
    EngineOptions o;
    o.gameDir = folder.dir;
    return o;
  }
  // The mask picture of effects 15 and 18: blue = 16 x column, 16 x 8 pixels.
  void writeMask() {
    // The columns hold 0, 16, 32 up to 240, so the brightest one still fits a byte and stays below
    // 255.
    Surface m = surface24(16, 8, [](int x, int) { return Bgr{static_cast<uint8_t>(16 * x), 0, 0}; });
    const std::vector<uint8_t> bytes = encodeBmpFile(m.picture);
    folder.write("mask.bmp", std::string(bytes.begin(), bytes.end()), true);
  }
  // The mask is 16 pixels wide and repeats across the screen: column 17 has the value of column 1,
  // which is 16.
  int maskAt(int x) const { return 16 * (x % 16); }
  // Keep this order: members are built from top to bottom, and the engine needs both the folder,
  // through options(), and the platform.
  GameFolder folder;
  FramePlatform platform;
  Engine e;
};

// Compares the whole window size with a colour function. ASSERT leaves only this helper at the
// first wrong pixel, so a bad frame gives one message and the calling test carries on.
void expectFrame(const FramePlatform& p, const std::vector<uint8_t>& frame, const std::function<Bgr(int, int)>& want,
                 const std::string& what) {
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) ASSERT_EQ(p.pixel(frame, x, y), want(x, y)) << what << " at " << x << "," << y;
}

// ---- Every effect ends on the scene ----

struct EndCase {
  int number;
  bool rectangle;  // works on the given rectangle only
};

class EffectEnds : public ::testing::TestWithParam<EndCase> {};

TEST_P(EffectEnds, OnTheComposedScene) {
  const EndCase c = GetParam();
  // The two larger sizes are whole multiples of neither each other nor the small one, and at all
  // three the rectangle below lies well inside the screen.
  for (auto [w, h] : {std::pair{64, 48}, std::pair{640, 480}, std::pair{800, 600}}) {
    EffectRig rig(w, h);
    rig.writeMask();
    const InclusiveRect area{5, 7, 40, 30};
    runEffect(rig.e, c.number, 160, "mask.bmp", area);
    // Both ends of the rectangle belong to it: columns 5 to 40 and rows 7 to 30 turn new. For
    // effects that ignore the rectangle every pixel counts as inside.
    const auto inside = [&](int x, int y) { return !c.rectangle || (x >= 5 && x <= 40 && y >= 7 && y <= 30); };
    expectFrame(rig.platform, rig.platform.picture,
                [&](int x, int y) { return inside(x, y) ? newPicture(x, y) : oldPicture(x, y); },
                "effect " + std::to_string(c.number) + " at " + std::to_string(w));
    // The screen picture is what the window shows.
    const Surface& screen = rig.e.surfaces.screenSurface;
    // A sample of every seventh row and fifth column; the window itself was compared in full
    // above.
    for (int y = 0; y < h; y += 7)
      for (int x = 0; x < w; x += 5) ASSERT_EQ(pixel(screen, x, y), rig.platform.pixel(rig.platform.picture, x, y));
    // With the scene shown, nothing is left to redraw and the dirty rectangle is back to zeroes.
    // Effects 16 and 90 end differently and have their own test.
    const InclusiveRect d = rig.e.scene.dirty;
    EXPECT_EQ(d.left + d.top + d.right + d.bottom, 0) << "dirty after effect " << c.number;
  }
}

// Effects 16 and 90 are absent because they do not end on the scene. The flag tells whether pixels
// outside the given rectangle must keep the old picture.
const EndCase kEndCases[] = {{1, true},   {2, true},   {3, true},   {4, true},   {5, true},   {6, true},
                             {7, true},   {8, true},   {9, true},   {10, true},  {11, false}, {12, false},
                             {13, false}, {14, false}, {15, true},  {17, false}, {18, true}};
INSTANTIATE_TEST_SUITE_P(Effects, EffectEnds, ::testing::ValuesIn(kEndCases),
                         [](const auto& info) { return "Effect" + std::to_string(info.param.number); });

TEST(Effects, HoldAndMosaicOutLeaveTheSceneUnshownAndTheScreenDirty) {
  for (int number : {16, 90}) {
    EffectRig rig;
    runEffect(rig.e, number, 100, "", InclusiveRect{1, 1, 2, 2});
    const InclusiveRect d = rig.e.scene.dirty;
    // The whole screen is dirty, in inclusive coordinates (0 to 63, 0 to 47), although the effect
    // was given a rectangle of only 2 x 2 pixels.
    EXPECT_EQ((std::array{d.left, d.top, d.right, d.bottom}), (std::array{0, 0, 63, 47})) << number;
    // Only the hold leaves the old picture as it was; after effect 16 the window shows it in
    // blocks.
    if (number == 90) expectFrame(rig.platform, rig.platform.picture, oldPicture, "hold");
  }
}

// ---- Frames computed here ----

TEST(Effects, CrossfadeFramesInterlace) {
  EffectRig rig;
  runEffect(rig.e, 10, 1024, "", std::nullopt);
  // One level each 4 ms: levels 1 to 254 are each on screen for a sleep, then 255 and the blank.
  auto& frames = rig.platform.frames;
  // 254 levels and the blank. Level a is at index a - 1, since level 0 gets no frame.
  ASSERT_EQ(frames.size(), 255u);
  for (int a : {1, 2, 3, 100, 254}) {
    const auto& f = frames[a - 1];
    EXPECT_EQ(f.at, 1000u + 4 * (a - 1));
    // Level 0 gives the old colour as it is, without passing through mul.
    const auto blend = [](int level, int o, int n) { return level == 0 ? o : mul(255 - level, o) + mul(level, n); };
    expectFrame(rig.platform, f.pixels, [&](int x, int y) {
      Bgr o = oldPicture(x, y), n = newPicture(x, y), out;
      for (int c = 0; c < 3; ++c) {
        const int byte = 3 * x + c;  // rows start even: 64 * 3 bytes
        // Each step brings only the bytes of its own parity to the new level; the others keep the
        // one before. At a = 100, pixel x = 1 covers bytes 3, 4 and 5: green, the even one, is at
        // 100, while blue and red are at 99. At a = 1 the even bytes are still the old picture.
        const int level = (byte & 1) == (a & 1) ? a : a - 1;
        out[c] = static_cast<uint8_t>(blend(level, o[c], n[c]));
      }
      return out;
    }, "level " + std::to_string(a));
  }
  expectFrame(rig.platform, frames.back().pixels, newPicture, "blank");
  EXPECT_EQ(frames.back().ms, 30u);
}

TEST(Effects, MaskedWipeRevealsDarkFirst) {
  EffectRig rig;
  rig.writeMask();
  runEffect(rig.e, 15, 1024, "mask.bmp", std::nullopt);
  auto& frames = rig.platform.frames;
  ASSERT_EQ(frames.size(), 255u);  // thresholds 1 to 254, then the blank
  // Chosen around the mask's values: 16 is reached exactly and shows columns 0 and 1, at 239 only
  // the column of 240 is still old, and at 240 the whole scene is there.
  for (int t : {1, 16, 100, 239, 240, 254}) {
    expectFrame(rig.platform, frames[t - 1].pixels, [&](int x, int y) {
      return rig.maskAt(x) <= t ? newPicture(x, y) : oldPicture(x, y);
    }, "threshold " + std::to_string(t));
  }
  expectFrame(rig.platform, frames.back().pixels, newPicture, "blank");
}

TEST(Effects, SoftMaskedWipeFadesEachPixel) {
  EffectRig rig;
  rig.writeMask();
  runEffect(rig.e, 18, 2048, "mask.bmp", std::nullopt);
  auto& frames = rig.platform.frames;
  ASSERT_EQ(frames.size(), 512u);  // levels 1 to 511, then the blank
  // Levels 494 and 495 surround the end of the fade: the brightest mask column, 240, is then at d
  // = 254, still blended, and at d = 255, fully new.
  for (int t : {1, 2, 130, 255, 300, 494, 495, 511}) {
    expectFrame(rig.platform, frames[t - 1].pixels, [&](int x, int y) {
      // How far this pixel is into its own fade. It starts once the level passes the mask value,
      // so mask 0 blends from level 1 and is new at 255, while mask 240 starts at 241.
      const int d = t - rig.maskAt(x);
      Bgr o = oldPicture(x, y), n = newPicture(x, y), out;
      for (int c = 0; c < 3; ++c) {
        out[c] = static_cast<uint8_t>(d > 254 ? n[c] : d >= 1 ? mul(255 - d, o[c]) + mul(d, n[c]) : o[c]);
      }
      return out;
    }, "level " + std::to_string(t));
  }
}

// The colour of the b x b block holding (x, y), on a grid from the bottom-left corner.
Bgr blockColour(const Paint& f, int x, int y, int h, int b) {
  // Rows are counted from the bottom, so a block cut short lies at the top. With h = 48 and b = 5,
  // row 0 gives 47 / 5 * 5 = 45 and so row 2: the top block is rows 0 to 2, coloured by its
  // bottom-left pixel.
  const int bottom = h - 1 - (h - 1 - y) / b * b;
  return f(x / b * b, bottom);
}

TEST(Effects, MosaicOutThenIn) {
  EffectRig rig;
  runEffect(rig.e, 16, 600, "", std::nullopt);
  runEffect(rig.e, 17, 600, "", std::nullopt);
  auto& frames = rig.platform.frames;
  // Six frames of 60 ms and the blank, twice.
  ASSERT_EQ(frames.size(), 14u);
  // Block sizes double from frame to frame. At 80 and 160 a block is larger than the 64 x 48
  // screen, which then has the one colour of its bottom-left pixel.
  const int out[] = {5, 10, 20, 40, 80, 160};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(frames[i].ms, 60u);
    expectFrame(rig.platform, frames[i].pixels, [&](int x, int y) { return blockColour(oldPicture, x, y, 48, out[i]); },
                "out " + std::to_string(out[i]));
    // The second effect's frames start at index 7, after the first one's six and its blank, and go
    // through the sizes backwards: frame 7 has blocks of 160, frame 12 blocks of 5.
    expectFrame(rig.platform, frames[7 + i].pixels,
                [&](int x, int y) { return blockColour(newPicture, x, y, 48, out[5 - i]); }, "in " + std::to_string(out[5 - i]));
  }
  // The blank after the first effect still shows the largest blocks of the old picture, so no
  // sharp picture appears between the two.
  expectFrame(rig.platform, frames[6].pixels, [&](int x, int y) { return blockColour(oldPicture, x, y, 48, 160); }, "between");
  expectFrame(rig.platform, frames[13].pixels, newPicture, "end");
}

TEST(Effects, ZeroDurationsAndEmptyMasksEnd) {
  for (int number : {2, 6, 10, 11, 13, 15, 16, 17, 18, 90}) {
    EffectRig rig;
    rig.e.switches.noLoadError = true;  // a missing mask loads as nothing
    runEffect(rig.e, number, 0, "missing.bmp", std::nullopt);
    // Effects 16 and 90 do not show the scene even at zero duration. Effects 15 and 18 must reach
    // it without their mask.
    if (number != 16 && number != 90) expectFrame(rig.platform, rig.platform.picture, newPicture, std::to_string(number));
    EXPECT_EQ(rig.platform.now, 1030u) << number;  // only the blank
  }
}

// ---- Timing on the virtual clock ----

struct TimingCase {
  const char* name;
  const char* body;  // the effect statement(s); the run measures them into %0
  // Milliseconds on the virtual clock, blank included.
  int32_t expected;
  // Input for the headless run, as a time in ms and an action, such as "500 keydown ctrl".
  const char* events = "";
  // Lines for the define section. Each must end with a newline, because "game" is appended
  // straight after them.
  const char* define = "";
};

class EffectTiming : public ::testing::TestWithParam<TimingCase> {};

TEST_P(EffectTiming, Lasts) {
  const TimingCase& c = GetParam();
  GameFolder folder;
  Surface m = surface24(16, 8, [](int x, int) { return Bgr{static_cast<uint8_t>(16 * x), 0, 0}; });
  const std::vector<uint8_t> bytes = encodeBmpFile(m.picture);
  folder.write("mask.bmp", std::string(bytes.begin(), bytes.end()), true);
  // The timer is reset just before the body and read just after it, so %0 holds the time of the
  // body alone.
  folder.write("0.txt", std::string("*define\n") + c.define + "game\n*start\nresettimer\n" + c.body +
                            "\ngettimer %0\nend\n");
  RunResult r = runGameHeadless(folder, c.events);
  ASSERT_EQ(r.status, 0) << r.errorReport;
  EXPECT_EQ(r.num(0), c.expected);
}

// Effects with a fixed number of frames give each a whole number of ms, rounded down: 1000 / 49 is
// 20, so effect 6 takes 980 before its blank, and 100 / 16 is 6, hence 96 with ctrl held. For the
// level effects the time of the last level is rounded up: 1000 x 254 / 256 = 992.2 gives 993, a
// duration of 300 gives 298, and half speed makes 500 into 497.
const TimingCase kTimingCases[] = {
    {"InstantHasNoBlank", "bg white,1\nprint 1", 0},
    // The last level comes at 254/256 of the duration, then the 30 ms blank.
    {"CrossfadeKeepsItsDuration", "bg white,10,1000", 993 + 30},
    {"BlindsSixteenFrames", "bg white,2,800", 800 + 30},
    {"CurtainFortyNineFrames", "bg white,6,1000", 49 * 20 + 30},
    {"CurtainRowsFortyThreeFrames", "bg white,8,1000", 43 * 23 + 30},
    {"PushEightyFrames", "bg white,11,800", 800 + 30},
    {"MaskedWipe", "bg white,15,1000,\"mask.bmp\"", 993 + 30},
    {"SoftMaskedWipe", "bg white,18,1024,\"mask.bmp\"", 1022 + 30},
    {"MosaicOutAndIn", "bg white,16,500\nprint 17,500", 2 * (300 + 30)},
    {"Hold", "print 90,500", 500 + 30},
    {"TableEntry", "bg white,5", 298 + 30, "", "effect 5,10,300\n"},
    {"TableEntryWithMask", "bg white,6", 993 + 30, "", "effect 6,15,1000,\"mask.bmp\"\n"},
    {"NoBlank", "bg white,2,800", 800, "", "effectblank 0\n"},
    {"LongBlank", "bg white,2,800", 1000, "", "effectblank 200\n"},
    {"CtrlShortens", "bg white,2,800", 96 + 30, "500 keydown ctrl"},
    {"CtrlWithCutIsInstant", "bg white,2,800", 0, "500 keydown ctrl", "effectcut\n"},
        // The menu command is served by the wait; the effect then runs 100 ms.
    {"SkipModeShortens", "wait 1\nbg white,10,800", 1 + 100 + 30, "500 menu 40006"},
    {"CtrlAltNeedsAlt", "bg white,2,800", 830, "500 keydown ctrl", "ctrlalt\n"},
    {"HalfSpeed", "seteffectspeed 1\nbg white,10,1000", 497 + 30},
    {"SpeedTwoIsInstant", "seteffectspeed 2\nbg white,10,1000\nprint 90,500", 0},
    {"ZeroDuration", "bg white,10,0", 30},
};
INSTANTIATE_TEST_SUITE_P(Effects, EffectTiming, ::testing::ValuesIn(kTimingCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EffectCommands, SpeedReadBack) {
  RunResult r = runScriptHeadless("seteffectspeed 2\ngeteffectspeed %3", "");
  ASSERT_EQ(r.status, 0) << r.errorReport;
  EXPECT_EQ(r.num(3), 2);
}

TEST(EffectCommands, TableAndWindowEffect) {
  // The third argument holds the define lines, so the table is filled before the body sets the
  // window effect.
  RunResult r = runScriptHeadless("windoweffect 18,400,\"w.bmp\"", "",
                                  "effect 2,1\neffect 3,10,250\neffect 4,15,300,\"m.bmp\"\neffect 255,17,20\n");
  ASSERT_EQ(r.status, 0) << r.errorReport;
  const EffectState& fx = r.engine->effects;
  EXPECT_EQ(fx.table[2].number, 1);
  // A duration left out of the definition is stored as 0.
  EXPECT_EQ(fx.table[2].duration, 0);
  EXPECT_EQ(fx.table[3].duration, 250);
  EXPECT_EQ(fx.table[4].image, "m.bmp");
  EXPECT_EQ(fx.table[255].number, 17);
  // An entry that was never defined has number -1, also right below the last slot, which was.
  EXPECT_EQ(fx.table[254].number, -1);
  EXPECT_EQ(fx.windowEffect.number, 18);
  EXPECT_EQ(fx.windowEffect.duration, 400);
  EXPECT_EQ(fx.windowEffect.image, "w.bmp");
}

struct EffectError {
  const char* name;
  const char* body;
  const char* define;
  const char* title;
  const char* message;
};

class EffectErrors : public ::testing::TestWithParam<EffectError> {};

// Each case must stop the run with status 1 and exactly this title and message, whether the bad
// line is in the define section or in the body.
TEST_P(EffectErrors, Reported) {
  const EffectError& c = GetParam();
  RunResult r = runScriptHeadless(c.body, "", c.define);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.errorTitle, c.title);
  EXPECT_EQ(r.errorMessage, c.message);
}

// Table entries may be 2 to 255, so 1 and 256 lie just outside. Direct effect numbers have a gap
// between 18 and 90, tried at both ends with 19 and 89. A number without a duration, as in "print
// 7", refers to the table, where 7 is undefined here.
const EffectError kEffectErrors[] = {
    {"EntryOne", "", "effect 1,10,100\n", "パラメータエラー", "effect命令の第一パラメータは2～255です。"},
    {"EntryHigh", "", "effect 256,10,100\n", "パラメータエラー", "effect命令の第一パラメータは2～255です。"},
    {"Number19", "print 19,100", "", "エラー", "不正なエフェクト番号です。EFFECT命令をチェックしてください。"},
    {"Number89", "print 89,100", "", "エラー", "不正なエフェクト番号です。EFFECT命令をチェックしてください。"},
    {"Negative", "print -2,100", "", "エラー", "不正なエフェクト番号です。EFFECT命令をチェックしてください。"},
    {"UndefinedEntry", "print 7", "", "エラー", "未定義のエフェクトを使いました"},
    {"GetSpeedString", "geteffectspeed $1", "", "構文エラー", "geteffectspeedの第一引数は数字変数です。"},
};
INSTANTIATE_TEST_SUITE_P(EffectCommands, EffectErrors, ::testing::ValuesIn(kEffectErrors),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Shots during effects ----

std::vector<uint8_t> readFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(Effects, ShotsDuringAnEffectAreTheFrameOnScreenAndRepeat) {
  // The same script and events run twice in fresh folders, and each run collects its shots in the
  // order of the times.
  std::vector<std::vector<uint8_t>> runs[2];
  for (auto& shots : runs) {
    GameFolder folder;
    Surface m = surface24(16, 8, [](int x, int) { return Bgr{static_cast<uint8_t>(16 * x), 0, 0}; });
    const std::vector<uint8_t> bytes = encodeBmpFile(m.picture);
    folder.write("mask.bmp", std::string(bytes.begin(), bytes.end()), true);
    folder.write("0.txt", "*define\ngame\n*start\nbg white,10,1024\nbg #204080,18,1024,\"mask.bmp\"\nbg black,16,300\n"
                          "print 17,300\nend\n");
    std::string events;
    // The crossfade starts at 506 and has the first three shots; 1700 and 2300 fall in the soft
    // wipe, 2700 in the mosaic out and 3000 in the mosaic in.
    const int times[] = {506, 700, 1100, 1700, 2300, 2700, 3000};
    for (int t : times) events += std::to_string(t) + " shot " + (folder.dir / (std::to_string(t) + ".bmp")).string() + "\n";
    RunResult r = runGameHeadless(folder, events);
    ASSERT_EQ(r.status, 0) << r.errorReport;
    for (int t : times) shots.push_back(readFile(folder.dir / (std::to_string(t) + ".bmp")));
  }
  ASSERT_EQ(runs[0].size(), 7u);
  for (size_t i = 0; i < runs[0].size(); ++i) {
    // Two missing files would compare equal below, so an empty shot must fail first.
    ASSERT_FALSE(runs[0][i].empty());
    EXPECT_EQ(runs[0][i], runs[1][i]) << "shot " << i;
  }
  // At 700 the crossfade from black to white is on its level 1 + 194 * 256 / 1024 = 49.
  DibPicture shot;
  ASSERT_EQ(readBmpMemory(shot, runs[0][1]), BmpStatus::Ok);
  const uint8_t* p = shot.row(0);
  // Neighbouring bytes are one level apart, 49 and 48, and the sum does not depend on which of
  // them is ahead. Black adds nothing to either.
  EXPECT_EQ(p[0] + p[1], mul(49, 255) + mul(48, 255));
}

// ---- Cell animation ----

struct AnimationRig : EffectRig {
  // Sprite 4: three cells of 10 x 10 (colours 10, 20, 30), each shown `wait` ms.
  Surface& animated(int loopMode, int wait) {
    Surface& s = e.surfaces.spriteSurface[4];
    s = surface24(30, 10, [](int x, int) { return Bgr{static_cast<uint8_t>(10 * (x / 10 + 1)), 0, 0}; });
    s.cellCount = 3;
    s.cellWait = wait;
    s.loopMode = loopMode;
    // Equal to the rig's clock. A cell is due one ms after its wait has passed, so a wait of 99
    // makes the first step come at 1100.
    s.lastAdvance = 1000;
    e.scene.sprites[4] = {"anim", 20, 20, 1};
    // Everything under the sprite turns black, so the blue value read by cellOnScreen comes from
    // the cell alone.
    e.surfaces.screenSurface.fillRect(0, 0, 64, 48, 0);
    e.surfaces.sceneSurface.fillRect(0, 0, 64, 48, 0);
    e.surfaces.bgSurface.fillRect(0, 0, 64, 48, 0);
    return s;
  }
  // Reads a point inside the sprite, which covers 20 to 29 both ways. Blue 30 means cell 2; black,
  // with no sprite drawn, would give -1.
  int cellOnScreen() { return platform.pixel(platform.picture, 25, 25)[0] / 10 - 1; }
};

TEST(Animation, CellsAdvanceByLoopMode) {
  struct Case {
    int loopMode;
    std::vector<int> cells;  // after each 100 ms
  };
  // Mode 0 wraps to the first cell, mode 1 stops on the last, and mode 2 turns round at the ends.
  for (const Case& c : {Case{0, {1, 2, 0, 1}}, Case{1, {1, 2, 2, 2}}, Case{2, {1, 2, 1, 0, 1}}}) {
    AnimationRig rig;
    Surface& s = rig.animated(c.loopMode, 99);
    // The window still shows the old picture until this present, since filling the surfaces does
    // not reach it.
    rig.platform.window().present(rig.e.surfaces.screenSurface.view(), {0, 0, 64, 48});
    for (size_t i = 0; i < c.cells.size(); ++i) {
      const std::optional<uint32_t> due = nextAnimationDeadline(rig.e);
      // Mode 1 reaches its last cell in the second step, at 1200, so from the third step on there
      // is nothing to wait for.
      if (c.loopMode == 1 && i >= 2) {
        EXPECT_FALSE(due) << "a finished once-only run has no deadline";
      } else {
        ASSERT_TRUE(due);
        EXPECT_EQ(*due, 1100u + 100 * i);
        rig.platform.now = *due - 1;
        animationTick(rig.e);
        EXPECT_EQ(s.cell, i == 0 ? 0 : c.cells[i - 1]) << "not due one ms early";
      }
      // Set directly and not from the deadline, so a finished run is also ticked and must stay on
      // its last cell.
      rig.platform.now = 1100 + 100 * i;
      animationTick(rig.e);
      EXPECT_EQ(s.cell, c.cells[i]) << "mode " << c.loopMode << " step " << i;
      EXPECT_EQ(rig.cellOnScreen(), c.cells[i]);
    }
  }
}

TEST(Animation, HiddenAndNeverAdvancingPicturesHaveNoDeadline) {
  AnimationRig rig;
  rig.animated(0, 100);
  rig.e.scene.sprites[4].visible = 0;
  EXPECT_FALSE(nextAnimationDeadline(rig.e));
  rig.e.scene.sprites[4].visible = 1;
  rig.e.surfaces.spriteSurface[4].cellWait = kCellWaitNever;
  EXPECT_FALSE(nextAnimationDeadline(rig.e));
  // The wait is now looked up per cell. Cell 0 is showing, so its 50 counts: 1000 + 50 + 1 = 1051.
  rig.e.surfaces.spriteSurface[4].cellWait = kCellWaitList;
  rig.e.surfaces.spriteSurface[4].cellWaits = {50, 300, 10};
  EXPECT_EQ(nextAnimationDeadline(rig.e), 1051u);
}

TEST(Animation, TickGivesWayToInput) {
  AnimationRig rig;
  Surface& s = rig.animated(0, 100);
  // Long overdue, yet one tick moves one cell only: the time missed is not made up.
  rig.platform.now = 2000;
  rig.platform.input().postMessage({platform::kMsgTimer, 1});
  animationTick(rig.e);
  EXPECT_EQ(s.cell, 1) << "a timer tick does not stop it";
  rig.platform.queue.clear();
  rig.platform.input().postMessage({platform::kMsgLButtonUp});
  // The next cell is due again by now, so only the button message still in the queue holds it
  // back.
  rig.platform.now = 3000;
  animationTick(rig.e);
  EXPECT_EQ(s.cell, 1);
}

// Runs one statement at the script position, as the run loop would.
void runStatement(Engine& e, const std::string& text) {
  e.script.buffer = newScriptBuffer(kScriptBufferSize + 1);
  std::memcpy(e.script.buffer.get(), text.data(), text.size());
  e.script.position = 0;
  uint32_t hash;
  const std::string word(readWord(e, hash));
  dispatch(e, word, hash);
}

TEST(Animation, SpwaitHoldsTheLastCellThenLetsItRun) {
  AnimationRig rig;
  Surface& s = rig.animated(0, 99);
  runStatement(rig.e, "spwait 4\n");
  // Cells 1 and 2 come at 1100 and 1200; the last is held for its 99 ms.
  EXPECT_EQ(rig.platform.now, 1299u);
  EXPECT_EQ(s.cell, 2);
  EXPECT_EQ(s.cellWait, 99);
  EXPECT_EQ(rig.cellOnScreen(), 2);
  // The clock still stands at 1299, one ms before a wait of 99 counted from 1200 would normally be
  // due, so spwait itself has made the next cell due.
  animationTick(rig.e);
  EXPECT_EQ(s.cell, 0) << "the animation goes on at once";
  // No picture to follow: an empty slot, a number outside the slots.
  EXPECT_FALSE(spriteCells(rig.e, 5));
  EXPECT_FALSE(spriteCells(rig.e, 256));
}

}  // namespace
}  // namespace tesmark::testing
