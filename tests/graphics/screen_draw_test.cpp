// Drawing straight into the window: the shakes frame by frame on the test clock, the white-out
// zoom against computed frames, blt and ofscpy.
#include <gtest/gtest.h>

#include <vector>

#include "engine/engine.h"
#include "graphics/bmp.h"
#include "graphics/picture_helpers.h"
#include "resources/scratch_dir.h"
#include "support/script_runner.h"

namespace tesmark::testing {
namespace {

Bgr gradient(int x, int y) {
  return {static_cast<uint8_t>(x), static_cast<uint8_t>(y), static_cast<uint8_t>(x ^ y)};
}

// Every picture shown, with the clock and how it was shown.
class RecordingPlatform : public TestPlatform {
 public:
  struct Shown {
    uint32_t at;
    bool shifted;
    int dx, dy;
    std::vector<uint8_t> window;  // a copy of the whole window afterwards (when asked for)
  };
  void present(const platform::PixelView& s, const platform::Rect& a) override {
    TestPlatform::present(s, a);
    record(false, 0, 0);
  }
  void presentShifted(const platform::PixelView& s, int dx, int dy) override {
    TestPlatform::presentShifted(s, dx, dy);
    record(true, dx, dy);
  }
  void record(bool shifted, int dx, int dy) {
    Shown s{now, shifted, dx, dy, {}};
    if (keepPictures) {
      const platform::PixelView v = picture.view();
      s.window.assign(v.bits, v.bits + static_cast<size_t>(v.stride) * v.height);
    }
    shown.push_back(std::move(s));
  }
  // What was shown from the first moved picture on.
  std::vector<Shown> fromFirstShift() const {
    auto it = std::find_if(shown.begin(), shown.end(), [](const Shown& s) { return s.shifted; });
    return {it, shown.end()};
  }
  bool keepPictures = false;
  std::vector<Shown> shown;
};

RunResult runOn(RecordingPlatform& p, const std::string& body, const std::function<void(Engine&)>& setup = {}) {
  GameFolder folder;
  writePicture(folder, "bg.bmp", 640, 480, gradient);
  folder.write("0.txt", oneFileGame("bg \":c;bg.bmp\",1\n" + body));
  return runGameOn(p, folder, setup);
}

// The generator state before `steps` draws of the C library generator that led to `state`.
uint32_t stepBack(uint32_t state, int steps) {
  uint32_t inverse = 214013u;  // Newton's iteration for the inverse of the odd multiplier mod 2^32
  for (int i = 0; i < 5; ++i) inverse *= 2u - 214013u * inverse;
  for (int i = 0; i < steps; ++i) state = (state - 2531011u) * inverse;
  return state;
}

TEST(Shakes, QuakeMovesTheScreenAtRandomEveryHundredMilliseconds) {
  RecordingPlatform p;
  RunResult r = runOn(p, "quake 3,350");
  ASSERT_EQ(r.status, 0) << r.errorReport;
  const auto frames = p.fromFirstShift();
  ASSERT_EQ(frames.size(), 4u);  // 350 / 100 frames, then the screen at rest
  uint32_t state = stepBack(r.engine->random.state, 6);
  auto next = [&] {
    state = state * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 0x7FFF);
  };
  for (int f = 0; f < 3; ++f) {
    SCOPED_TRACE(f);
    EXPECT_TRUE(frames[f].shifted);
    EXPECT_EQ(frames[f].at, frames[0].at + 100 * f);
    const int dx = (next() % 7 - 3) * 3;
    const int dy = (next() % 7 - 3) * 3;
    EXPECT_EQ(frames[f].dx, dx);
    EXPECT_EQ(frames[f].dy, dy);
  }
  EXPECT_FALSE(frames[3].shifted);
  EXPECT_EQ(frames[3].at, frames[0].at + 300);

  // Shorter than a frame: no shake, but the screen is drawn at rest.
  RecordingPlatform q;
  r = runOn(q, "quake 3,50");
  ASSERT_EQ(r.status, 0) << r.errorReport;
  EXPECT_TRUE(q.fromFirstShift().empty());
  EXPECT_EQ(q.now, q.shown.back().at);
}

TEST(Shakes, DampedShakesAlongOneAxis) {
  struct Case {
    const char* body;
    bool vertical;
    std::vector<int> offsets;
    uint32_t frameMs;
  };
  const Case cases[] = {
      // Two cycles: amplitude 32 in steps of 8, then 16 in steps of 4.
      {"quakex 2,3200", false,
       {0, 8, 16, 24, 32, 24, 16, 8, 0, -8, -16, -24, -32, -24, -16, -8,
        0, 4, 8, 12, 16, 12, 8, 4, 0, -4, -8, -12, -16, -12, -8, -4},
       100},
      // Steps of 3 peak at 18, the first multiple of 3 past 16.
      {"quakey 1,800", true,
       {0, 3, 6, 9, 12, 15, 18, 15, 12, 9, 6, 3, 0, -3, -6, -9, -12, -15, -18, -15, -12, -9, -6, -3},
       50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    RecordingPlatform p;
    RunResult r = runOn(p, c.body);
    ASSERT_EQ(r.status, 0) << r.errorReport;
    // The first frame at 0 is drawn moved by 0; it is the first moved picture.
    const auto frames = p.fromFirstShift();
    ASSERT_EQ(frames.size(), c.offsets.size() + 1);
    for (size_t i = 0; i < c.offsets.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(frames[i].at, frames[0].at + c.frameMs * i);
      EXPECT_EQ(c.vertical ? frames[i].dy : frames[i].dx, c.offsets[i]);
      EXPECT_EQ(c.vertical ? frames[i].dx : frames[i].dy, 0);
    }
    EXPECT_FALSE(frames.back().shifted);
  }
  RecordingPlatform p;
  RunResult r = runOn(p, "quakex 0,1000");
  ASSERT_EQ(r.status, 0) << r.errorReport;
  EXPECT_TRUE(p.fromFirstShift().empty());
}

TEST(Shakes, WindowShowsTheMovedScreenDuringTheFrame) {
  scratch::ScratchDir dir;
  auto shot = [&](int i) { return (dir.path() / ("shake" + std::to_string(i) + ".bmp")).string(); };
  GameFolder folder;
  writePicture(folder, "bg.bmp", 640, 480, gradient);
  folder.write("0.txt", oneFileGame("bg \":c;bg.bmp\",1\nquakex 2,3200"));
  // The first statement runs at 505: frame 1 (offset 8) from 605, frame 12 (offset -32) from 1705.
  RunResult r = runGameHeadless(folder, "655 shot " + shot(0) + "\n1750 shot " + shot(1) + "\n");
  ASSERT_EQ(r.status, 0) << r.errorReport;
  for (auto [i, dx] : {std::pair{0, 8}, {1, -32}}) {
    SCOPED_TRACE(dx);
    DibPicture got;
    ASSERT_EQ(readBmpFile(got, shot(i)), BmpStatus::Ok);
    Canvas want(640, 480, [](int, int) { return Bgr{0, 0, 0}; });
    want.paint(dx, 0, 640, 480, gradient);
    expectPicture({got.bits.data(), got.width, got.height, got.stride}, want);
  }
}

TEST(WhiteOut, ZoomsIntoTheCentreAndEndsWhite) {
  RecordingPlatform p;
  p.keepPictures = true;
  RunResult r = runOn(p, "flushout 270");
  ASSERT_EQ(r.status, 0) << r.errorReport;
  // The shown pictures from the first frame on: 28 frames 10 ms apart, then white.
  auto first = std::find_if(p.shown.begin(), p.shown.end(), [&](const auto& s) {
    return !s.window.empty() && s.window[0] != gradient(0, 479)[0];
  });
  ASSERT_NE(first, p.shown.end());
  const std::vector<RecordingPlatform::Shown> frames(first, p.shown.end());
  ASSERT_EQ(frames.size(), 29u);
  for (size_t i = 0; i < 28; ++i) EXPECT_EQ(frames[i].at, frames[0].at + 10 * i);

  // Frame k blends a quarter of the centre (3W/k x 3H/k) stretched and brightened by 8k over
  // the picture of the frame before, which starts as the scene.
  Canvas scene(640, 480, gradient);
  for (int k = 4; k <= 31; ++k) {
    const int left = 320 - 960 / k, top = 240 - 720 / k, w = 1920 / k, h = 1440 / k;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) {
        const Bgr s = gradient(left + x * w / 640, top + y * h / 480);
        Bgr& d = scene.at(x, y);
        for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>(mul(d[c], 191) + mul(std::min(255, s[c] + 8 * k), 64));
      }
    if (k == 4 || k == 17 || k == 31) {
      SCOPED_TRACE(k);
      const auto& bits = frames[k - 4].window;
      expectPicture({bits.data(), 640, 480, 640 * 3}, scene);
    }
  }
  Canvas white(640, 480, [](int, int) { return Bgr{255, 255, 255}; });
  expectPicture(p.picture.view(), white);
  for (const Surface* s : {&r.engine->surfaces.screenSurface, &r.engine->surfaces.sceneSurface,
                           &r.engine->surfaces.bgSurface}) {
    expectPicture(s->view(), white);
  }
}

TEST(WindowDrawing, BltStretchesTheButtonPictureOntoTheWindowOnly) {
  const Paint button = [](int x, int y) { return Bgr{static_cast<uint8_t>(40 * x), static_cast<uint8_t>(30 * y), 7}; };
  for (bool paletted : {false, true}) {
    SCOPED_TRACE(paletted);
    RecordingPlatform p;
    RunResult r = runOn(p, "blt 100,100,40,20,0,0,20,10\nblt 10,10,5,5,2,3\nblt 300,300,10,10,0,0,-5,10", [&](Engine& e) {
      if (paletted) {
        e.surfaces.buttonSurface = surface8(20, 10, [](int x, int y) { return static_cast<uint8_t>(y * 20 + x); },
                                            [&](int i) { return button(i % 20, i / 20); });
      } else {
        e.surfaces.buttonSurface = surface24(20, 10, button);
      }
    });
    ASSERT_EQ(r.status, 0) << r.errorReport;
    Canvas want(640, 480, gradient);
    want.paint(100, 100, 40, 20, [&](int x, int y) { return button(x / 2, y / 2); });
    want.paint(10, 10, 5, 5, [&](int x, int y) { return button(2 + x, 3 + y); });
    expectPicture(p.picture.view(), want);
    Canvas screen(640, 480, gradient);
    expectPicture(r.engine->surfaces.screenSurface.view(), screen);
  }
}

TEST(WindowDrawing, OfscpyTakesWhatTheWindowShows) {
  RecordingPlatform p;
  RunResult r = runOn(p, "blt 0,0,64,48,0,0,8,6\nofscpy", [&](Engine& e) {
    e.surfaces.buttonSurface = surface24(8, 6, [](int x, int y) { return Bgr{200, static_cast<uint8_t>(x), static_cast<uint8_t>(y)}; });
  });
  ASSERT_EQ(r.status, 0) << r.errorReport;
  Canvas want(640, 480, gradient);
  want.paint(0, 0, 64, 48, [](int x, int y) { return Bgr{200, static_cast<uint8_t>(x / 8), static_cast<uint8_t>(y / 8)}; });
  expectPicture(r.engine->surfaces.screenSurface.view(), want);
}

}  // namespace
}  // namespace tesmark::testing
