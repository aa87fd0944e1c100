// The SDL backend in a real X window: an Xvfb server of the test's own, xdotool as the player
// and ImageMagick's import to read what the window shows.
#if TESMARK_HAVE_SDL

#include <SDL.h>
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

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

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

// Menu items for the bar tests: a command, and a popup holding `children`.
MenuItem commandItem(std::string label, int id, bool checked = false) {
  MenuItem item;
  item.labelUtf8 = std::move(label);
  item.id = id;
  item.checked = checked;
  return item;
}
MenuItem popupItem(std::string label, std::vector<MenuItem> children) {
  MenuItem item;
  item.labelUtf8 = std::move(label);
  item.children = std::move(children);
  item.popup = true;
  return item;
}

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
    if (runXdotool({"search", "--onlyvisible", "--name", caption}, &out) != 0) return {};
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

  // Pumps events until `done` holds, at most `ms`, leaving the messages queued; false when it
  // never did.
  bool pumpUntil(const std::function<bool()>& done, uint32_t ms = 10000) {
    const uint32_t end = platform_->clock().ticks() + ms;
    while (!done()) {
      if (static_cast<int32_t>(end - platform_->clock().ticks()) <= 0) return false;
      SDL_Delay(20);
      Message m;
      platform_->input().peekMessage(m, false);  // the window and its bar take in events
    }
    return true;
  }

  // Gives the window the keyboard focus and waits until SDL has taken it: SDL takes a focus
  // change a moment after the X server makes it, and matches the keys held against the
  // keyboard then, so keys sent in between come out doubled or dropped.
  bool focus(const std::string& id) {
    if (runXdotool({"windowfocus", "--sync", id}) != 0) return false;
    return pumpUntil([] { return SDL_GetKeyboardFocus() != nullptr; });
  }

  // Runs xdotool with `args` while pumping messages; returns those whose id is in `ids`,
  // waiting for at most `count` of them (or 15 s: xdotool starts slowly on a loaded machine).
  std::vector<Message> drive(const std::vector<std::string>& args,
                             std::initializer_list<uint32_t> ids, size_t count) {
    std::vector<std::string> command{"timeout", "10", "xdotool"};
    command.insert(command.end(), args.begin(), args.end());
    const pid_t pid = startProgram(command);
    EXPECT_GT(pid, 0) << "xdotool did not start";
    std::vector<Message> got;
    bool exited = pid <= 0;
    const uint32_t end = platform_->clock().ticks() + 15000;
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
    if (runProgram({"timeout", "20", "import", "-silent", "-window", id, "-depth", "8", "rgb:" + path}) != 0) {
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
  std::string id;
  ASSERT_TRUE(pumpUntil([&] { return !(id = findWindow(tag)).empty(); })) << "the window did not show";
  std::string out;
  ASSERT_EQ(runXdotool({"getwindowgeometry", id}, &out), 0);
  EXPECT_THAT(out, ::testing::HasSubstr("Geometry: 800x600"));
  ASSERT_EQ(runProgram({"timeout", "10", "xprop", "-id", id, "_NET_WM_NAME"}, &out), 0);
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
  ASSERT_TRUE(focus(id)) << "SDL did not take the focus";
  const std::vector<Message> got =
      drive({"key", "Return", "Escape", "space", "type", "nN"},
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
  ASSERT_TRUE(focus(id)) << "SDL did not take the focus";
  drive({"keydown", "ctrl"}, {kMsgKeyDown}, 1);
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
  runXdotool({"windowfocus", "--sync", root.substr(0, root.find('\n'))});
  EXPECT_TRUE(pumpUntil([] { return SDL_GetKeyboardFocus() == nullptr; })) << "SDL kept the focus";
  EXPECT_FALSE(platform_->input().keyHeld(Key::Ctrl));
  runXdotool({"keyup", "ctrl"});
}

TEST_F(SdlWindowTest, AltEnterGivesKeyMessagesButNoCharacter) {
  const std::string id = showWindow(640, 480);
  ASSERT_NE(id, "");
  ASSERT_TRUE(focus(id)) << "SDL did not take the focus";
  const std::vector<Message> got =
      drive({"key", "alt+Return", "Return"},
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
  runXdotool({"windowmove", "--sync", id, "0", "0", "windowsize", "--sync", id, "1280",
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
  ASSERT_EQ(runXdotool({"getmouselocation"}, &where), 0);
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
  std::string out;
  pumpUntil([&] {
    return runXdotool({"getwindowgeometry", id}, &out) == 0 && out.find("Geometry: 640x480") != out.npos;
  });
  EXPECT_THAT(out, ::testing::HasSubstr("Position: 20,50"));
  EXPECT_THAT(out, ::testing::HasSubstr("Geometry: 640x480"));
}

// What a dialog's driver throws from the modal loop when the dialog stays open too long: the
// loop closes the dialog on the way out, so a lost key fails the test instead of hanging it.
struct DialogStuck {};

// Plays xdotool `steps` into the dialog that `open` shows, from inside its modal loop. The 50 ms
// timer 1 wakes the loop; the first step runs on its second tick, once the dialog has drawn,
// and each later one two ticks after the one before. xdotool runs to its end there, so what
// it sent is queued before the loop reads events again: a step never lands before the dialog
// or the state it talks to, and none is lost or sent twice (a press the dialog ignores fails
// the test instead of being retried away). `onModal` sees every message the window procedure
// gets meanwhile. A dialog still open 20 s on fails the test instead of hanging it; should no
// timer tick reach the loop at all, a watchdog presses Escape into `window` from 25 s on.
// Returns whether the dialog closed by the steps.
class DialogDriver {
 public:
  using Steps = std::vector<std::vector<std::string>>;
  DialogDriver(Platform& platform, std::string window, Steps steps,
               std::function<void(const Message&)> onModal = {})
      : platform_(platform),
        window_(std::move(window)),
        steps_(std::move(steps)),
        onModal_(std::move(onModal)) {}

  bool run(const std::function<void()>& open) {
    platform_.input().setTimer(1, 50);
    deadline_ = platform_.clock().ticks() + 20000;
    platform_.dialogs().setModalHandler([this](const Message& m) { onMessage(m); });
    bool closed = true, rescued = false;
    std::mutex mutex;
    std::condition_variable wake;
    bool done = false;
    std::thread watchdog([&] {
      std::unique_lock lock(mutex);
      if (wake.wait_for(lock, std::chrono::seconds(25), [&] { return done; })) return;
      for (int i = 0; i < 20 && !done; ++i) {
        rescued = true;
        lock.unlock();
        runXdotool({"windowfocus", "--sync", window_, "key", "Escape"});
        lock.lock();
        wake.wait_for(lock, std::chrono::seconds(1), [&] { return done; });
      }
    });
    try {
      open();
    } catch (const DialogStuck&) {
      closed = false;
    }
    {
      std::lock_guard lock(mutex);
      done = true;
    }
    wake.notify_all();
    watchdog.join();
    EXPECT_FALSE(rescued) << "no timer tick reached the modal loop; the watchdog's Escape closed the dialog";
    platform_.dialogs().setModalHandler({});
    platform_.input().setTimer(1, 0);
    platform_.input().discardMessages({kMsgTimer});
    EXPECT_TRUE(closed) << "the dialog was still open 20 s on, after " << next_ << " of " << steps_.size()
                        << " steps";
    EXPECT_EQ(failed_, 0) << "xdotool failed";
    return closed;
  }

 private:
  void onMessage(const Message& m) {
    if (onModal_) onModal_(m);
    // One timer gives at most one tick per pass of the loop, so the ticks count its passes.
    if (m.id != kMsgTimer || m.wParam != 1) return;
    ++ticksSinceStep_;
    const uint32_t now = platform_.clock().ticks();
    if (static_cast<int32_t>(now - deadline_) >= 0) throw DialogStuck{};
    if (next_ < steps_.size() && ticksSinceStep_ >= 2) play(steps_[next_++]);
  }
  void play(const std::vector<std::string>& args) {
    failed_ += runXdotool(args) != 0;
    ticksSinceStep_ = 0;
  }

  Platform& platform_;
  std::string window_;
  Steps steps_;
  std::function<void(const Message&)> onModal_;
  size_t next_ = 0;
  int ticksSinceStep_ = 0, failed_ = 0;
  uint32_t deadline_ = 0;
};

TEST_F(SdlWindowTest, MessageBoxesAnswerWithTheirKeysAndHoldOffInputWhileTimersGoOn) {
  const std::string id = showWindow(640, 480);
  ASSERT_NE(id, "");
  ASSERT_TRUE(focus(id)) << "SDL did not take the focus";
  struct Case {
    MessageBoxKind kind;
    const char* key;
    Answer answer;
  };
  const Case cases[] = {
      {MessageBoxKind::YesNo, "Return", Answer::Yes},
      {MessageBoxKind::YesNo, "Escape", Answer::No},
      {MessageBoxKind::OkCancel, "Escape", Answer::Cancel},
      {MessageBoxKind::OkCancel, "Return", Answer::Ok},
      {MessageBoxKind::Ok, "Escape", Answer::Ok},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    int ticks = 0;
    // The box is drawn in the game window: a click meant for the game, then the answer.
    DialogDriver driver(*platform_, id,
                        {{"mousemove", "--window", id, "30", "300", "click", "1"},
                         {"key", c.key}},
                        [&](const Message& m) { ticks += m.id == kMsgTimer; });
    Answer answer{};
    ASSERT_TRUE(driver.run([&] {
      answer = platform_->dialogs().messageBox("終了確認", "終了しますか？", c.kind, MessageBoxIcon::Question);
    }));
    EXPECT_EQ(answer, c.answer);
    EXPECT_GE(ticks, 3) << "the 50 ms timer reached the window procedure while the box was open";
    platform_->clock().waitMessage(platform_->clock().ticks() + 100);
    for (Message m; platform_->input().peekMessage(m, true);) {
      EXPECT_NE(m.id, kMsgLButtonDown);
      EXPECT_NE(m.id, kMsgLButtonUp);
      EXPECT_NE(m.id, kMsgChar);
    }
  }
}

// The menu font holds what the bar and the dialogs show: a box's characters come into it when
// the box opens, the rest of the Japanese ranges stay out, and its atlas stays small.
TEST_F(SdlWindowTest, MenuFontHoldsTheGlyphsOfWhatItShows) {
  const std::string id = showWindow(640, 480);
  ASSERT_NE(id, "");
  ASSERT_TRUE(focus(id)) << "SDL did not take the focus";
  auto holds = [](const char* utf8) {
    const ImFont* font = ImGui::GetIO().Fonts->Fonts[0];
    for (const char* at = utf8; *at;) {
      unsigned c = 0;
      at += ImTextCharFromUtf8(&c, at, nullptr);
      if (!font->FindGlyphNoFallback(static_cast<ImWchar>(c))) return false;
    }
    return true;
  };
  int ticks = 0;
  DialogDriver driver(*platform_, id, {{"key", "Return"}}, [&](const Message& m) {
    if (m.id != kMsgTimer || ++ticks != 2) return;  // the box has drawn by the second tick
    EXPECT_TRUE(holds("星空の試験です。OK"));
    EXPECT_FALSE(holds("海"));
    EXPECT_LE(ImGui::GetIO().Fonts->TexWidth * ImGui::GetIO().Fonts->TexHeight, 512 * 128);
  });
  ASSERT_TRUE(driver.run([&] {
    platform_->dialogs().messageBox("星空", "試験です。", MessageBoxKind::Ok, MessageBoxIcon::Information);
  }));
  EXPECT_GE(ticks, 2);
}

TEST_F(SdlWindowTest, InputDialogRefusesThenTakesTheTypedAnswer) {
  const std::string id = showWindow(640, 480);
  ASSERT_NE(id, "");
  ASSERT_TRUE(focus(id)) << "SDL did not take the focus";
  InputDialog d;
  d.captionUtf8 = "文字列入力";
  d.promptUtf8 = "名前は？";
  d.refusal = [](const std::string& text) { return text.size() < 3 ? std::string("文字列が短すぎます。") : std::string(); };
  // "ab" and Enter is refused; Enter closes the refusal box; "c" and Enter passes. Typing is
  // never repeated: a lost key shows as a wrong answer or a dialog left open.
  DialogDriver driver(*platform_, id,
                      {{"type", "--delay", "60", "ab"},
                       {"key", "Return"},
                       {"key", "Return"},
                       {"type", "--delay", "60", "c"},
                       {"key", "Return"}});
  std::optional<std::string> answer;
  ASSERT_TRUE(driver.run([&] { answer = platform_->dialogs().inputText(d); }));
  EXPECT_EQ(answer, "abc");
}

TEST_F(SdlWindowTest, ListAndVolumeDialogsCloseWithTheirKeys) {
  const std::string id = showWindow(640, 480);
  ASSERT_NE(id, "");
  ASSERT_TRUE(focus(id)) << "SDL did not take the focus";
  auto press = [&](const char* key) {
    return DialogDriver(*platform_, id, {{"key", key}});
  };
  ListDialog list{"ＣＤドライブ選択", "OK", {"デフォルト", "盤1", "盤2"}, 2};
  std::optional<int> chosen;
  EXPECT_TRUE(press("Return").run([&] { chosen = platform_->dialogs().chooseFromList(list); }));
  EXPECT_EQ(chosen, 2);
  chosen = 0;
  EXPECT_TRUE(press("Escape").run([&] { chosen = platform_->dialogs().chooseFromList(list); }));
  EXPECT_EQ(chosen, std::nullopt);

  std::vector<VolumeLevels> seen;
  EXPECT_TRUE(press("Escape").run([&] {
    platform_->dialogs().volumeDialog({10, 20, 30}, [&](const VolumeLevels& v) { seen.push_back(v); });
  }));
  EXPECT_EQ(seen, (std::vector<VolumeLevels>{{10, 20, 30}})) << "closing applies the levels once more";
}

// A picture of one colour (blue, green, red) as a list item's picture.
ItemPicture solidPicture(int width, int height, std::array<uint8_t, 3> bgr) {
  ItemPicture p{width, height, (width * 3 + 3) & ~3, {}};
  p.bits.assign(static_cast<size_t>(p.stride) * height, 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) std::memcpy(&p.bits[static_cast<size_t>(y) * p.stride + x * 3], bgr.data(), 3);
  }
  return p;
}

// Where a top-down RGB grab has exactly `rgb`: the bounding box and the number of pixels.
struct Found {
  int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1, count = 0;
};
Found findColour(const std::vector<uint8_t>& grab, int width, std::array<uint8_t, 3> rgb) {
  Found f;
  for (size_t i = 0; i + 2 < grab.size(); i += 3) {
    if (grab[i] != rgb[0] || grab[i + 1] != rgb[1] || grab[i + 2] != rgb[2]) continue;
    const int x = static_cast<int>(i / 3 % width), y = static_cast<int>(i / 3 / width);
    f.left = std::min(f.left, x);
    f.top = std::min(f.top, y);
    f.right = std::max(f.right, x + 1);
    f.bottom = std::max(f.bottom, y + 1);
    ++f.count;
  }
  return f;
}

// The save/load dialog's list: each slot's picture drawn beside its label, scaled to the row
// (80 x 60 for a 160 x 120 picture), one row under the other; a slot without one shows none.
TEST_F(SdlWindowTest, TheSlotListShowsEachSlotsPictureBesideItsLabel) {
  const std::string id = showWindow(640, 480);
  ASSERT_NE(id, "");
  ASSERT_TRUE(focus(id)) << "SDL did not take the focus";
  ListDialog list{"ロードメニュー", "ロード", {"しおり１", "しおり２－－－", "しおり３"}, 0, false};
  list.pictures.push_back(solidPicture(160, 120, {0, 0, 255}));
  list.pictures.emplace_back();
  list.pictures.push_back(solidPicture(160, 120, {255, 0, 0}));
  std::vector<uint8_t> shown;
  int ticks = 0;
  DialogDriver driver(*platform_, id, {{"sleep", "0.1"}, {"key", "Escape"}}, [&](const Message& m) {
    if (m.id == kMsgTimer && m.wParam == 1 && ++ticks == 3) shown = grabWindow(id);
  });
  std::optional<int> chosen = 0;
  ASSERT_TRUE(driver.run([&] { chosen = platform_->dialogs().chooseFromList(list); }));
  EXPECT_EQ(chosen, std::nullopt);
  ASSERT_EQ(shown.size(), 640u * 480 * 3);
  const Found red = findColour(shown, 640, {255, 0, 0}), blue = findColour(shown, 640, {0, 0, 255});
  for (const Found* f : {&red, &blue}) {
    EXPECT_NEAR(f->right - f->left, 80, 1);
    EXPECT_NEAR(f->bottom - f->top, 60, 1);
    EXPECT_GE(f->count, 78 * 58) << "the picture is whole, not covered";
  }
  EXPECT_EQ(red.left, blue.left);
  EXPECT_GT(blue.top, red.bottom + 60) << "slot 3's row comes two rows below slot 1's";
}

// A virtual game controller of SDL's own, plugged in for the test.
class VirtualPad {
 public:
  VirtualPad() {
    index_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                       SDL_CONTROLLER_BUTTON_MAX, 0);
    if (index_ >= 0) joystick_ = SDL_JoystickOpen(index_);
  }
  ~VirtualPad() {
    if (joystick_) SDL_JoystickClose(joystick_);
    if (index_ >= 0) SDL_JoystickDetachVirtual(index_);
  }
  VirtualPad(const VirtualPad&) = delete;
  VirtualPad& operator=(const VirtualPad&) = delete;
  bool ready() const { return joystick_ != nullptr; }
  void set(SDL_GameControllerButton button, bool down) { SDL_JoystickSetVirtualButton(joystick_, button, down); }

 private:
  int index_ = -1;
  SDL_Joystick* joystick_ = nullptr;
};

// The controller answers the dialogs: the d-pad moves the focus, A presses the button (or the
// list row) in focus, B cancels. In the game the same A is Enter.
TEST_F(SdlWindowTest, AGameControllerAnswersTheDialogs) {
  const std::string id = showWindow(640, 480);
  ASSERT_NE(id, "");
  ASSERT_TRUE(focus(id)) << "SDL did not take the focus";
  // Should the X server move the focus meanwhile, SDL would hold the controller's events back.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  VirtualPad pad;
  if (!pad.ready()) GTEST_SKIP() << "SDL has no virtual controllers: " << SDL_GetError();
  // Once the platform has opened the controller (its arrival is an event too), A reaches the
  // game as Enter.
  bool enter = false;
  int tries = 0;
  pumpUntil([&] {
    pad.set(SDL_CONTROLLER_BUTTON_A, tries++ % 2 == 0);
    for (Message m; platform_->input().peekMessage(m, true);) enter = enter || (m.id == kMsgKeyDown && m.wParam == 0x0D);
    return enter;
  });
  ASSERT_TRUE(enter) << "A did not reach the game as Enter";
  pad.set(SDL_CONTROLLER_BUTTON_A, false);
  platform_->clock().waitMessage(platform_->clock().ticks() + 100);
  drain();

  using Press = SDL_GameControllerButton;
  constexpr Press A = SDL_CONTROLLER_BUTTON_A, B = SDL_CONTROLLER_BUTTON_B, kRight = SDL_CONTROLLER_BUTTON_DPAD_RIGHT,
                  kDown = SDL_CONTROLLER_BUTTON_DPAD_DOWN;
  auto box = [&](MessageBoxKind kind) {
    return [&, kind] { return static_cast<int>(platform_->dialogs().messageBox("確認", "よろしいですか？", kind, MessageBoxIcon::Question)); };
  };
  auto slots = [&] {
    ListDialog list{"ロードメニュー", "ロード", {"しおり１", "しおり２", "しおり３", "しおり４", "しおり５", "しおり６", "しおり７"}, 1, false};
    list.pictures.resize(7);
    list.pictures[1] = solidPicture(160, 120, {0, 200, 0});
    const std::optional<int> chosen = platform_->dialogs().chooseFromList(list);
    return chosen ? *chosen : -1;
  };
  struct Case {
    const char* what;
    std::function<int()> open;
    std::vector<Press> presses;
    int answer;
  };
  const Case cases[] = {
      {"A on the box's first button", box(MessageBoxKind::YesNo), {A}, static_cast<int>(Answer::Yes)},
      {"the d-pad to いいえ, then A", box(MessageBoxKind::YesNo), {kRight, A}, static_cast<int>(Answer::No)},
      {"B cancels a box", box(MessageBoxKind::OkCancel), {B}, static_cast<int>(Answer::Cancel)},
      {"from the row chosen two rows down, then A", slots, {kDown, kDown, A}, 3},
      {"down past the rows in view, then A", slots, {kDown, kDown, kDown, kDown, kDown, A}, 6},
      {"up, then A", slots, {SDL_CONTROLLER_BUTTON_DPAD_UP, A}, 0},
      {"B cancels the list", slots, {kDown, B}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each press is a press and a release, a step of the modal loop's ticks apart.
    std::vector<std::pair<Press, bool>> steps;
    for (Press p : c.presses) {
      steps.push_back({p, true});
      steps.push_back({p, false});
    }
    size_t next = 0;
    int ticks = 0;
    DialogDriver driver(*platform_, id, {}, [&](const Message& m) {
      if (m.id != kMsgTimer || m.wParam != 1 || ++ticks < 3 || ticks % 2 != 0 || next >= steps.size()) return;
      pad.set(steps[next].first, steps[next].second);
      ++next;
    });
    int answer = -100;
    ASSERT_TRUE(driver.run([&] { answer = c.open(); }));
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(next, steps.size() - 1) << "the dialog closed at the last press, not before";
    for (; next < steps.size(); ++next) pad.set(steps[next].first, false);
    platform_->clock().waitMessage(platform_->clock().ticks() + 100);
    drain();
  }
}

// The rows of a top-down RGB grab that are not all one colour.
bool hasInk(const std::vector<uint8_t>& rgb, int width, int top, int bottom) {
  for (int y = top; y < bottom; ++y) {
    const uint8_t* row = &rgb[static_cast<size_t>(y) * width * 3];
    for (int x = 1; x < width; ++x) {
      if (std::memcmp(row, row + x * 3, 3) != 0) return true;
    }
  }
  return false;
}

TEST_F(SdlWindowTest, MenuBarSitsAboveThePictureAndPostsItsCommands) {
  const std::string id = showWindow(640, 480);
  ASSERT_NE(id, "");
  platform_->dialogs().setMenuBar({popupItem("画面", {commandItem("フルスクリーン", 40002), commandItem("ウィンドウ", 40003, true)}),
                                   commandItem("終了", 40001)});
  const Picture picture(640, 480, 3);
  platform_->window().present(picture.view(), {0, 0, 640, 480});
  platform_->clock().waitMessage(platform_->clock().ticks() + 200);
  drain();

  const std::vector<uint8_t> shown = grabWindow(id);
  ASSERT_EQ(shown.size(), 640u * 500 * 3) << "the window grew by the bar's 20 pixels";
  EXPECT_TRUE(hasInk(shown, 640, 0, 20)) << "the menu bar's Japanese items are drawn";
  const uint8_t* want = picture.pixel(100, 60);
  const uint8_t* got = &shown[(80u * 640 + 100) * 3];
  EXPECT_EQ(got[0], want[2]);
  EXPECT_EQ(got[1], want[1]);
  EXPECT_EQ(got[2], want[0]);

  // A click below the bar reaches the game in picture coordinates; the bar's popup posts the
  // command of its item.
  const std::vector<Message> clicks = drive({"mousemove", "--window", id, "100", "70", "click", "1"}, {kMsgLButtonDown}, 1);
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0].x, 100);
  EXPECT_EQ(clicks[0].y, 50);
  platform_->clock().waitMessage(platform_->clock().ticks() + 100);
  drain();
  // The pointer warp goes below the bar too: the window's client area starts at (20, 50).
  platform_->input().warpPointer(100, 50);
  std::string where;
  ASSERT_EQ(runXdotool({"getmouselocation"}, &where), 0);
  EXPECT_THAT(where, ::testing::HasSubstr("x:120 y:120"));
  drain();
  // The item is clicked once its popup shows under the bar; a click that leaked to the game
  // meanwhile stays queued for the check below.
  auto underTheBar = [&] {
    const std::vector<uint8_t> rgb = grabWindow(id);
    return rgb.size() < 640u * 40 * 3 ? std::vector<uint8_t>{}
                                      : std::vector<uint8_t>(rgb.begin() + 640 * 22 * 3, rgb.begin() + 640 * 40 * 3);
  };
  const std::vector<uint8_t> closedBar = underTheBar();
  ASSERT_EQ(runXdotool({"mousemove", "--window", id, "20", "10", "click", "1"}), 0);
  ASSERT_TRUE(pumpUntil([&] { return underTheBar() != closedBar; })) << "the popup did not open";
  const std::vector<Message> chosen =
      drive({"mousemove", "--window", id, "40", "27", "sleep", "0.3", "click", "1"},
            {kMsgCommand, kMsgLButtonDown, kMsgLButtonUp}, 1);
  ASSERT_EQ(chosen.size(), 1u);
  EXPECT_EQ(chosen[0].id, kMsgCommand);
  EXPECT_EQ(chosen[0].wParam, 40002);
}

TEST_F(SdlWindowTest, AResizedWindowScalesThePictureAndMapsClicks) {
  const std::string id = showWindow(640, 480);
  ASSERT_NE(id, "");
  struct Case {
    int width, height, clickX, clickY, x, y;
  } cases[] = {
      {1280, 960, 640, 480, 320, 240},  // twice the size
      {1280, 480, 420, 50, 100, 50},    // the same height: bars left and right of 320 pixels
      {320, 480, 50, 170, 100, 100},    // half the width: bars above and below of 120 pixels
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    runXdotool({"windowsize", "--sync", id, std::to_string(c.width), std::to_string(c.height)});
    platform_->clock().waitMessage(platform_->clock().ticks() + 200);
    drain();
    const std::vector<Message> got = drive({"mousemove", "--window", id, std::to_string(c.clickX),
                                            std::to_string(c.clickY), "click", "1"},
                                           {kMsgLButtonDown}, 1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].x, c.x);
    EXPECT_EQ(got[0].y, c.y);
  }
}

// A measurement, not a check: run with --gtest_also_run_disabled_tests. What the menu bar adds
// to presenting whole frames (an effect's frame), in processor time per frame.
TEST_F(SdlWindowTest, DISABLED_PresentCostWithTheMenuBar) {
  ASSERT_NE(showWindow(640, 480), "");
  const Picture a(640, 480, 1), b(640, 480, 2);
  auto perFrame = [&] {
    constexpr int kFrames = 300;
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    for (int i = 0; i < kFrames; ++i) platform_->window().present((i & 1 ? a : b).view(), {0, 0, 640, 480});
    getrusage(RUSAGE_SELF, &after);
    auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    return (ms(after.ru_utime) + ms(after.ru_stime) - ms(before.ru_utime) - ms(before.ru_stime)) / kFrames;
  };
  const double without = perFrame();
  platform_->dialogs().setMenuBar({popupItem("画面", {commandItem("フルスクリーン", 40002)}),
                                   commandItem("選択肢まで進む", 40006), commandItem("バージョン情報", 40005),
                                   commandItem("終了", 40001)});
  const double with = perFrame();
  std::printf("present 640x480: %.3f ms of processor a frame without the bar, %.3f ms with it\n", without, with);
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
