// The SDL backend in a real X window: an Xvfb server of the test's own, xdotool as the player
// and ImageMagick's import to read what the window shows.
#if TESMARK_HAVE_SDL

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/sdl/sdl_cursor.h"
#include "platform/sdl/sdl_platform.h"
#include "support/x_server.h"

namespace tesmark::platform {
namespace {

using namespace tesmark::testing;

// A test picture in the engine's layout whose every pixel differs from its neighbours.
struct Picture {
  int width, height, stride;
  std::vector<uint8_t> bits;
  Picture(int w, int h, int seed) : width(w), height(h), stride((w * 3 + 3) & ~3) {
    bits.assign(static_cast<size_t>(stride) * h, 0);
    for (int y = 0; y < h; ++y) {
      uint8_t* row = bits.data() + static_cast<size_t>(h - 1 - y) * stride;
      for (int x = 0; x < w; ++x) {
        row[x * 3 + 0] = static_cast<uint8_t>(x + seed);            // blue
        row[x * 3 + 1] = static_cast<uint8_t>(y * 3 + seed);        // green
        row[x * 3 + 2] = static_cast<uint8_t>((x ^ y) * 7 + seed);  // red
      }
    }
  }
  PixelView view() const { return {bits.data(), width, height, stride}; }
  const uint8_t* pixel(int x, int y) const { return view().row(y) + x * 3; }
};

std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class SdlWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    for (const char* tool : {"xdotool", "xwininfo", "xprop", "xlsfonts", "import"}) {
      if (runProgram({"sh", "-c", std::string("command -v ") + tool + " >/dev/null"}) != 0) {
        missing_ = tool;
        return;
      }
    }
    server_ = XvfbServer::start();
    if (!server_) missing_ = "Xvfb";
  }
  static void TearDownTestSuite() { server_.reset(); }

  void SetUp() override {
    if (!server_) GTEST_SKIP() << missing_ << " is not installed (scripts/install-deps.sh)";
    display_.emplace("DISPLAY", server_->display.c_str());
    driver_.emplace("SDL_VIDEODRIVER", nullptr);
    std::string reason;
    ASSERT_TRUE(sdlDisplayAvailable(reason)) << reason;
    platform_ = createSdlPlatform();
    dir_ = std::filesystem::temp_directory_path() /
           ("tesmark_sdl_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }

  void TearDown() override {
    platform_.reset();
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }

  // The X window with this caption among the mapped windows, empty when there is none.
  static std::string findWindow(const std::string& caption) {
    std::string out;
    if (runProgram({"xdotool", "search", "--onlyvisible", "--name", caption}, &out) != 0) return {};
    return out.substr(0, out.find('\n'));
  }

  // Shows the window with a caption unique to the test and returns its X window id.
  std::string showWindow(int width, int height) {
    const std::string caption = "tesmark-test-" + std::to_string(getpid());
    platform_->window().setScreenSize(width, height);
    platform_->window().setCaption(caption);
    platform_->window().showWindow();
    std::string id;
    for (int i = 0; i < 50 && (id = findWindow(caption)).empty(); ++i) {
      platform_->clock().waitMessage(platform_->clock().ticks() + 100);
      drain();
    }
    return id;
  }

  void drain() {
    Message m;
    while (platform_->input().peekMessage(m, true)) {
    }
  }

  // Runs xdotool with `args` while pumping messages; returns those whose id is in `ids`,
  // waiting for at most `count` of them (or 5 s).
  std::vector<Message> drive(const std::vector<std::string>& args,
                             std::initializer_list<uint32_t> ids, size_t count) {
    std::vector<std::string> command{"xdotool"};
    command.insert(command.end(), args.begin(), args.end());
    const pid_t pid = startProgram(command);
    EXPECT_GT(pid, 0) << "xdotool did not start";
    std::vector<Message> got;
    bool exited = pid <= 0;
    const uint32_t end = platform_->clock().ticks() + 5000;
    while (got.size() < count && static_cast<int32_t>(end - platform_->clock().ticks()) > 0) {
      platform_->clock().waitMessage(end);
      for (Message m; platform_->input().peekMessage(m, true);) {
        if (std::find(ids.begin(), ids.end(), m.id) != ids.end()) got.push_back(m);
      }
      if (!exited) exited = programExited(pid);
    }
    if (!exited) waitProgram(pid);
    return got;
  }

  // What the X server shows in the window, as top-down RGB bytes.
  std::vector<uint8_t> grabWindow(const std::string& id) {
    const std::string path = (dir_ / "grab.rgb").string();
    if (runProgram({"import", "-silent", "-window", id, "-depth", "8", "rgb:" + path}) != 0) {
      return {};
    }
    return readFile(path);
  }

  static std::unique_ptr<XvfbServer> server_;
  static std::string missing_;  // the tool whose absence skips the tests
  std::optional<ScopedEnv> display_;
  std::optional<ScopedEnv> driver_;
  std::unique_ptr<Platform> platform_;
  std::filesystem::path dir_;
};

std::unique_ptr<XvfbServer> SdlWindowTest::server_;
std::string SdlWindowTest::missing_;

MATCHER_P3(IsMessage, id, x, y, "") { return arg.id == id && arg.x == x && arg.y == y; }
MATCHER_P2(IsMessageW, id, wParam, "") { return arg.id == id && arg.wParam == wParam; }

TEST_F(SdlWindowTest, WindowStaysHiddenUntilShownAndCarriesTheCaption) {
  const std::string tag = "tesmark-caption-" + std::to_string(getpid());
  const std::string caption = "テスト " + tag;
  platform_->window().setScreenSize(800, 600);
  platform_->window().setCaption(caption);
  platform_->clock().waitMessage(platform_->clock().ticks() + 200);
  EXPECT_EQ(findWindow(tag), "");

  platform_->window().showWindow();
  const std::string id = findWindow(tag);
  ASSERT_NE(id, "");
  std::string out;
  ASSERT_EQ(runProgram({"xdotool", "getwindowgeometry", id}, &out), 0);
  EXPECT_THAT(out, ::testing::HasSubstr("Geometry: 800x600"));
  ASSERT_EQ(runProgram({"xprop", "-id", id, "_NET_WM_NAME"}, &out), 0);
  EXPECT_EQ(out, "_NET_WM_NAME(UTF8_STRING) = \"" + caption + "\"\n");
}

TEST_F(SdlWindowTest, PresentShowsTheRectangleAndSavesWhatTheWindowShows) {
  const std::string id = showWindow(800, 600);
  ASSERT_NE(id, "");
  const std::string before = (dir_ / "before.bmp").string();
  ASSERT_TRUE(platform_->window().saveWindowPicture(before));

  const Picture first(800, 600, 0), second(800, 600, 101);
  const Rect area{100, 50, 300, 250};
  platform_->window().present(first.view(), {0, 0, 800, 600});
  platform_->window().present(second.view(), area);
  Picture expected = first;
  for (int y = area.top; y < area.bottom; ++y) {
    std::copy_n(second.pixel(area.left, y), (area.right - area.left) * 3,
                const_cast<uint8_t*>(expected.pixel(area.left, y)));
  }

  // Black before the first present.
  const std::vector<uint8_t> black = readFile(before);
  ASSERT_EQ(black.size(), 54 + expected.bits.size());
  EXPECT_TRUE(std::all_of(black.begin() + 54, black.end(), [](uint8_t b) { return b == 0; }));

  const std::string after = (dir_ / "after.bmp").string();
  ASSERT_TRUE(platform_->window().saveWindowPicture(after));
  const std::vector<uint8_t> saved = readFile(after);
  ASSERT_EQ(saved.size(), 54 + expected.bits.size());
  EXPECT_TRUE(std::equal(expected.bits.begin(), expected.bits.end(), saved.begin() + 54));

  // The X server shows the same pixels (colour order and row order included).
  const std::vector<uint8_t> shown = grabWindow(id);
  ASSERT_EQ(shown.size(), 800u * 600 * 3);
  int wrong = 0;
  for (int y = 0; y < 600; ++y) {
    for (int x = 0; x < 800; ++x) {
      const uint8_t* want = expected.pixel(x, y);
      const uint8_t* got = &shown[(static_cast<size_t>(y) * 800 + x) * 3];
      if (got[0] != want[2] || got[1] != want[1] || got[2] != want[0]) ++wrong;
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST_F(SdlWindowTest, MovedAndStretchedPicturesReachTheScreen) {
  const std::string id = showWindow(64, 48);
  ASSERT_NE(id, "");
  const Picture screen(64, 48, 5), button(8, 6, 77);
  platform_->window().presentShifted(screen.view(), -3, 4);
  platform_->window().presentStretched(button.view(), {0, 0, 8, 6}, {40, 30, 56, 42});
  auto want = [&](int x, int y) -> std::array<uint8_t, 3> {
    const uint8_t* p = nullptr;
    if (x >= 40 && x < 56 && y >= 30 && y < 42) {
      p = button.pixel((x - 40) / 2, (y - 30) / 2);
    } else if (y >= 4 && x < 61) {
      p = screen.pixel(x + 3, y - 4);
    }
    return p ? std::array{p[0], p[1], p[2]} : std::array<uint8_t, 3>{0, 0, 0};
  };
  const PixelView kept = platform_->window().windowPicture();
  ASSERT_EQ(kept.width, 64);
  const std::vector<uint8_t> shown = grabWindow(id);
  ASSERT_EQ(shown.size(), 64u * 48 * 3);
  int wrongKept = 0, wrongShown = 0;
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 64; ++x) {
      const auto w = want(x, y);
      const uint8_t* k = kept.row(y) + 3 * x;
      const uint8_t* g = &shown[(static_cast<size_t>(y) * 64 + x) * 3];
      wrongKept += k[0] != w[0] || k[1] != w[1] || k[2] != w[2];
      wrongShown += g[0] != w[2] || g[1] != w[1] || g[2] != w[0];
    }
  }
  EXPECT_EQ(wrongKept, 0);
  EXPECT_EQ(wrongShown, 0);
}

TEST_F(SdlWindowTest, ColourCursorsStepOnTheClock) {
  ASSERT_NE(showWindow(64, 48), "");
  CursorImage image;
  for (uint8_t shade : {40, 200}) {
    CursorPicture p;
    p.width = p.height = 32;
    p.hotX = 4;
    p.bgra.assign(32 * 32 * 4, shade);
    image.pictures.push_back(p);
  }
  image.steps = {{0, 20}, {5, 20}, {1, 30}};  // a step naming no picture is left out
  sdl::Cursor cursor;
  cursor.set(image, 1000);
  EXPECT_EQ(cursor.nextChange(), 1020u);
  cursor.tick(1019);
  EXPECT_EQ(cursor.nextChange(), 1020u);
  cursor.tick(1021);
  EXPECT_EQ(cursor.nextChange(), 1050u);  // the second step, 30 ms from where the first ended
  cursor.tick(1065);                       // past it: the first step again
  EXPECT_EQ(cursor.nextChange(), 1070u);
  cursor.tick(5000);  // a long stall starts the step it lands in afresh
  EXPECT_EQ(cursor.nextChange(), 5020u);
  cursor.set({}, 6000);
  EXPECT_EQ(cursor.nextChange(), std::nullopt);
  // The platform's own cursor: set, waited through, and back to the arrow.
  platform_->window().setCursor(image);
  platform_->clock().waitMessage(platform_->clock().ticks() + 50);
  platform_->window().setCursor({});
}

TEST_F(SdlWindowTest, ClicksAndWheelArriveAtPictureCoordinates) {
  const std::string id = showWindow(640, 480);
  ASSERT_NE(id, "");
  const std::vector<Message> got =
      drive({"mousemove", "--window", id,      "123", "45",  "click", "1",
             "mousemove", "--window", id,      "639", "479", "click", "3",
             "mousemove", "--window", id,      "10",  "20",  "click", "4",
             "click",     "5",        "click", "5"},
            {kMsgLButtonDown, kMsgLButtonUp, kMsgRButtonDown, kMsgRButtonUp, kMsgMouseWheel}, 7);
  using ::testing::ElementsAre;
  EXPECT_THAT(got,
              ElementsAre(IsMessage(kMsgLButtonDown, 123, 45), IsMessage(kMsgLButtonUp, 123, 45),
                          IsMessage(kMsgRButtonDown, 639, 479), IsMessage(kMsgRButtonUp, 639, 479),
                          IsMessageW(kMsgMouseWheel, 120), IsMessageW(kMsgMouseWheel, -120),
                          IsMessageW(kMsgMouseWheel, -120)));
  if (got.size() == 7) {
    EXPECT_EQ(got[4].x, 10);
    EXPECT_EQ(got[4].y, 20);
  }
  int x, y;
  platform_->input().pointerPosition(x, y);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 20);
}

TEST_F(SdlWindowTest, KeysTypeCharacters) {
  const std::string id = showWindow(640, 480);
  ASSERT_NE(id, "");
  const std::vector<Message> got =
      drive({"windowfocus", "--sync", id, "key", "Return", "Escape", "space", "type", "nN"},
            {kMsgChar}, 5);
  // (Text outside the keyboard map, typed by xdotool through a key it remaps for a moment,
  // races with the remapping; the message tests cover Japanese text.)
  using ::testing::ElementsAre;
  EXPECT_THAT(got, ElementsAre(IsMessageW(kMsgChar, 0x0D), IsMessageW(kMsgChar, 0x1B),
                               IsMessageW(kMsgChar, 0x20), IsMessageW(kMsgChar, 'n'),
                               IsMessageW(kMsgChar, 'N')));
}

TEST_F(SdlWindowTest, KeysCountAsHeldOnlyWithTheFocus) {
  const std::string id = showWindow(640, 480);
  ASSERT_NE(id, "");
  drive({"windowfocus", "--sync", id, "keydown", "ctrl"}, {kMsgKeyDown}, 1);
  EXPECT_TRUE(platform_->input().keyHeld(Key::Ctrl));
  EXPECT_FALSE(platform_->input().keyHeld(Key::Alt));
  drive({"keyup", "ctrl"}, {kMsgKeyUp}, 1);
  EXPECT_FALSE(platform_->input().keyHeld(Key::Ctrl));

  drive({"mousemove", "--window", id, "5", "5", "mousedown", "1"}, {kMsgLButtonDown}, 1);
  EXPECT_TRUE(platform_->input().keyHeld(Key::LeftButton));
  drive({"mouseup", "1"}, {kMsgLButtonUp}, 1);
  EXPECT_FALSE(platform_->input().keyHeld(Key::LeftButton));

  // Another window in front: Ctrl is still down, but not for the game.
  std::string root;
  ASSERT_EQ(
      runProgram({"sh", "-c", "xwininfo -root | sed -n 's/.*Window id: \\(0x[0-9a-f]*\\).*/\\1/p'"},
                 &root),
      0);
  drive({"keydown", "ctrl"}, {kMsgKeyDown}, 1);
  EXPECT_TRUE(platform_->input().keyHeld(Key::Ctrl));
  runProgram({"xdotool", "windowfocus", "--sync", root.substr(0, root.find('\n'))});
  platform_->clock().waitMessage(platform_->clock().ticks() + 200);
  EXPECT_FALSE(platform_->input().keyHeld(Key::Ctrl));
  runProgram({"xdotool", "keyup", "ctrl"});
}

TEST_F(SdlWindowTest, AltEnterGivesKeyMessagesButNoCharacter) {
  const std::string id = showWindow(640, 480);
  ASSERT_NE(id, "");
  const std::vector<Message> got =
      drive({"windowfocus", "--sync", id, "key", "alt+Return", "Return"},
            {kMsgKeyDown, kMsgKeyUp, kMsgSysKeyUp, kMsgChar}, 7);
  using ::testing::ElementsAre;
  using ::testing::UnorderedElementsAre;
  // xdotool lets go of the two keys in either order.
  ASSERT_EQ(got.size(), 7u);
  EXPECT_THAT(std::vector<Message>(got.begin(), got.begin() + 2),
              ElementsAre(IsMessageW(kMsgKeyDown, 0x12), IsMessageW(kMsgKeyDown, 0x0D)));
  EXPECT_THAT(std::vector<Message>(got.begin() + 2, got.begin() + 4),
              UnorderedElementsAre(IsMessageW(kMsgSysKeyUp, 0x12), IsMessageW(kMsgKeyUp, 0x0D)));
  EXPECT_THAT(std::vector<Message>(got.begin() + 4, got.end()),
              ElementsAre(IsMessageW(kMsgKeyDown, 0x0D), IsMessageW(kMsgChar, 0x0D), IsMessageW(kMsgKeyUp, 0x0D)));
  if (got.size() == 7) {
    EXPECT_NE(got[1].lParam & (int64_t{1} << 29), 0) << "Enter pressed with Alt held";
    EXPECT_EQ(got[4].lParam & (int64_t{1} << 29), 0);
  }
}

TEST_F(SdlWindowTest, FullScreenScalesThePictureAndMapsThePointerBack) {
  const std::string id = showWindow(640, 480);
  ASSERT_NE(id, "");
  const Picture picture(640, 480, 7);
  platform_->window().present(picture.view(), {0, 0, 640, 480});
  platform_->window().setFullScreen(true);
  EXPECT_TRUE(platform_->window().fullScreen());
  // Xvfb runs no window manager: do its part and give the window the whole screen.
  runProgram({"xdotool", "windowmove", "--sync", id, "0", "0", "windowsize", "--sync", id, "1280",
              "1024"});

  // 1280 x 1024 holds the picture at twice its size, with 32 black rows above and below.
  const std::vector<Message> got =
      drive({"mousemove", "640", "232", "click", "1"}, {kMsgLButtonDown}, 1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].x, 320);
  EXPECT_EQ(got[0].y, 100);
  int x, y;
  platform_->input().pointerPosition(x, y);
  EXPECT_EQ(x, 320);
  EXPECT_EQ(y, 100);

  // The pointer warp goes the other way through the scaling, and its move is queued at once.
  drain();
  platform_->input().warpPointer(100, 50);
  Message moved;
  ASSERT_TRUE(platform_->input().peekMessage(moved, true));
  EXPECT_THAT(moved, IsMessage(kMsgMouseMove, 100, 50));
  std::string where;
  ASSERT_EQ(runProgram({"xdotool", "getmouselocation"}, &where), 0);
  EXPECT_THAT(where, ::testing::HasSubstr("x:200 y:132"));
  platform_->input().pointerPosition(x, y);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 50);

  const std::vector<uint8_t> shown = grabWindow(id);
  ASSERT_EQ(shown.size(), 1280u * 1024 * 3);
  const size_t bar = 1280u * 32 * 3;
  EXPECT_TRUE(std::all_of(shown.begin(), shown.begin() + bar, [](uint8_t b) { return b == 0; }));
  EXPECT_TRUE(std::all_of(shown.end() - bar, shown.end(), [](uint8_t b) { return b == 0; }));
  // Scaled 2:1, the picture's pixel (100, 60) covers the screen's (200..201, 152..153).
  const uint8_t* want = picture.pixel(100, 60);
  const uint8_t* got2 = &shown[(153u * 1280 + 201) * 3];
  EXPECT_NEAR(got2[0], want[2], 8);
  EXPECT_NEAR(got2[1], want[1], 8);
  EXPECT_NEAR(got2[2], want[0], 8);

  // The screenshot is the picture itself, not the scaled screen.
  const std::string path = (dir_ / "full.bmp").string();
  ASSERT_TRUE(platform_->window().saveWindowPicture(path));
  const std::vector<uint8_t> saved = readFile(path);
  ASSERT_EQ(saved.size(), 54 + picture.bits.size());
  EXPECT_TRUE(std::equal(picture.bits.begin(), picture.bits.end(), saved.begin() + 54));

  platform_->window().setFullScreen(false);
  EXPECT_FALSE(platform_->window().fullScreen());
  platform_->clock().waitMessage(platform_->clock().ticks() + 100);
  std::string out;
  ASSERT_EQ(runProgram({"xdotool", "getwindowgeometry", id}, &out), 0);
  EXPECT_THAT(out, ::testing::HasSubstr("Position: 20,50"));
  EXPECT_THAT(out, ::testing::HasSubstr("Geometry: 640x480"));
}

TEST_F(SdlWindowTest, MessageBoxesAnswerWithTheirKeysAndHoldOffInput) {
  // SDL draws its boxes with X core fonts (xfonts-base): the patterns of UTF-8 and other locales.
  std::string fonts, latin1;
  runProgram({"xlsfonts", "-fn", "-*-*-medium-r-normal--*-120-*-*-*-*-*-*"}, &fonts);
  runProgram({"xlsfonts", "-fn", "-*-*-medium-r-normal--0-120-*-*-p-0-iso8859-1"}, &latin1);
  if (fonts.empty() && latin1.empty()) GTEST_SKIP() << "no X core fonts for SDL's message boxes";
  const std::string id = showWindow(640, 480);
  ASSERT_NE(id, "");
  struct Case {
    MessageBoxKind kind;
    const char* key;
    Answer answer;
  };
  const Case cases[] = {
      {MessageBoxKind::YesNo, "Return", Answer::Yes},
      {MessageBoxKind::OkCancel, "Escape", Answer::Cancel},
      {MessageBoxKind::OkCancel, "Return", Answer::Ok},
      {MessageBoxKind::Ok, "Escape", Answer::Ok},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const std::string title = "tesmark-box-" + std::to_string(getpid());
    // Waits for the box (xdotool cannot search the box's UTF-8 name), clicks the game window
    // while the box is up, then answers the box.
    const std::string script = "until box=$(xwininfo -root -tree | grep '\"" + title +
                               "\"' | awk '{print $1}'); "
                               "[ -n \"$box\" ]; do sleep 0.05; done; "
                               "xdotool mousemove --window " +
                               id +
                               " 30 30 click 1 && "
                               "xdotool windowfocus --sync $box key " +
                               c.key;
    const pid_t driver = startProgram({"timeout", "20", "sh", "-c", script});
    ASSERT_GT(driver, 0);
    EXPECT_EQ(platform_->dialogs().messageBox(title, "終了しますか？", c.kind, MessageBoxIcon::Question),
              c.answer);
    EXPECT_EQ(waitProgram(driver), 0);
    platform_->clock().waitMessage(platform_->clock().ticks() + 100);
    for (Message m; platform_->input().peekMessage(m, true);) {
      EXPECT_NE(m.id, kMsgLButtonDown);
      EXPECT_NE(m.id, kMsgLButtonUp);
    }
  }
}

// A measurement, not a check: run with --gtest_also_run_disabled_tests. The window waits 10 s
// with the engine's 100 ms timer running; the figure is the processor time it took.
TEST_F(SdlWindowTest, DISABLED_IdleWaitProcessorTime) {
  ASSERT_NE(showWindow(640, 480), "");
  const Picture picture(640, 480, 3);
  platform_->window().present(picture.view(), {0, 0, 640, 480});
  drain();
  platform_->input().setTimer(1, 100);
  rusage before, after;
  getrusage(RUSAGE_SELF, &before);
  const uint32_t start = platform_->clock().ticks();
  int timers = 0;
  while (platform_->clock().ticks() - start < 10000) {
    platform_->clock().waitMessage(std::nullopt);
    for (Message m; platform_->input().peekMessage(m, true);) timers += m.id == kMsgTimer;
  }
  const uint32_t wall = platform_->clock().ticks() - start;
  getrusage(RUSAGE_SELF, &after);
  auto us = [](const timeval& t) { return t.tv_sec * 1000000.0 + t.tv_usec; };
  const double cpu =
      us(after.ru_utime) - us(before.ru_utime) + us(after.ru_stime) - us(before.ru_stime);
  std::printf(
      "idle wait: %.1f ms of processor in %u ms (%.3f%% of a core), %d timer messages, "
      "%ld voluntary context switches\n",
      cpu / 1000, wall, cpu / 10.0 / wall, timers, after.ru_nvcsw - before.ru_nvcsw);
  EXPECT_GE(timers, 90);
}

}  // namespace
}  // namespace tesmark::platform

#endif  // TESMARK_HAVE_SDL
