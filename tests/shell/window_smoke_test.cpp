// The real program in a real window: tesmark under an X server of the test's own, driven by
// xdotool.
#if TESMARK_HAVE_SDL

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <thread>
#include <vector>

#include "graphics/picture_helpers.h"
#include "support/script_runner.h"
#include "support/x_server.h"

namespace tesmark::testing {
namespace {

// Each test has an X server of its own.
class WindowSmoke : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = XvfbServer::start();
    if (!server_) GTEST_SKIP() << "no Xvfb";
    std::string out;
    if (runProgram({"xdotool", "--version"}, &out) != 0) GTEST_SKIP() << "no xdotool";
    display_.emplace("DISPLAY", server_->display.c_str());
    audio_.emplace("SDL_AUDIODRIVER", "dummy");
  }

  void TearDown() override {
    if (engine_ > 0) {
      kill(engine_, SIGKILL);
      waitProgram(engine_);
    }
  }

  // Starts tesmark on `game` and waits for its window titled `caption`; the window's X id,
  // empty when it did not appear.
  std::string start(const GameFolder& game, const std::string& caption) {
    engine_ = startProgram({std::string(TESMARK_BINARY_DIR) + "/tesmark", game.dir.string()});
    std::string id;
    if (engine_ <= 0 ||
        runProgram({"timeout", "20", "xdotool", "search", "--sync", "--onlyvisible", "--name", caption}, &id) != 0) {
      return {};
    }
    return id.substr(0, id.find('\n'));
  }

  // Plays the xdotool `step` until the program ends, `tries` times at most; its wait status,
  // or nullopt when it did not end (the test's end kills it).
  std::optional<int> statusAfter(int tries, const std::vector<std::string>& step) {
    int status = -1;
    for (int i = 0; i < tries; ++i) {
      runXdotool(step);
      for (int j = 0; j < 10; ++j) {
        if (waitpid(engine_, &status, WNOHANG) == engine_) {
          engine_ = -1;
          return status;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    }
    return std::nullopt;
  }

  std::unique_ptr<XvfbServer> server_;
  std::optional<ScopedEnv> display_, audio_;
  pid_t engine_ = -1;
};

TEST_F(WindowSmoke, AClickReachesTheEngine) {
  GameFolder game;
  game.write("0.txt",
             "*define\ncaption \"smoke test\"\ngame\n*start\ntrap *clicked\n*loop\nwait 100\ngoto *loop\n"
             "*clicked\nend\n");
  const std::string id = start(game, "smoke test");
  ASSERT_NE(id, "") << "the window did not appear";
  // A click before `trap` is armed is drained by it, so the test clicks until the game ends.
  const std::optional<int> status = statusAfter(40, {"mousemove", "--window", id, "100", "100", "click", "1"});
  ASSERT_TRUE(status) << "the click did not end the game";
  ASSERT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 0);
}

// The game's own menu bar in the window: 全画面 switches to full screen, 終了 asks for the
// confirmation drawn in the window, and Enter answers it.
TEST_F(WindowSmoke, MenuBarCommandsReachTheEngine) {
  GameFolder game;
  game.write("0.txt",
             "*define\ncaption \"menu test\"\nresetmenu\ninsertmenu \"終了\",end\ninsertmenu \"全画面\",full\n"
             "game\n*start\n*loop\nwait 100\ngoto *loop\n");
  const std::string id = start(game, "menu test");
  ASSERT_NE(id, "") << "the window did not appear";
  // Without a window manager the window keeps its place and size; full screen shows in the
  // bar, which hides once the pointer leaves the top 20 pixels.
  auto fullScreen = [&] {
    runXdotool({"mousemove", "--window", id, "300", "300", "sleep", "0.2"});
    const std::string path = (game.dir / "grab.gray").string();
    if (runProgram({"timeout", "20", "import", "-silent", "-window", id, "-depth", "8", "gray:" + path}) != 0) return false;
    std::ifstream in(path, std::ios::binary);
    std::string top(640 * 20, '\0');
    in.read(top.data(), static_cast<std::streamsize>(top.size()));
    return in && top.find_first_not_of('\0') == std::string::npos;
  };
  std::this_thread::sleep_for(std::chrono::milliseconds(700));  // the first cycle's 500 ms
  // 全画面 is the bar's first item, 終了 the second.
  bool full = false;
  for (int i = 0; i < 20 && !(full = fullScreen()); ++i) {
    runXdotool({"mousemove", "--window", id, "20", "10", "click", "1"});
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  EXPECT_TRUE(full) << "the click on 全画面 reached the engine";
  const std::optional<int> status = statusAfter(
      20, {"mousemove", "--window", id, "75", "8", "sleep", "0.2", "click", "1", "sleep", "0.3", "key", "--window", id, "Return"});
  ASSERT_TRUE(status) << "終了 and the confirmation did not end the game";
  ASSERT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 0);
}

// A game saved and then asking for the load dialog: the dialog shows the slot's picture of
// the saved screen (the scene's pure colour, undimmed by the dialog's backdrop, in a block the
// size of a row's picture), and Esc closes it.
TEST_F(WindowSmoke, TheLoadDialogShowsTheSavedScreensPicture) {
  GameFolder game;
  writePicture(game, "scene.bmp", 640, 480, [](int, int) { return Bgr{255, 0, 255}; });
  game.write("0.txt", "*define\ncaption \"slot picture test\"\ngame\n*start\nbg \"scene.bmp\",1\nsavegame 1\n"
                      "systemcall loaddlg\nend\n");
  const std::string id = start(game, "slot picture test");
  ASSERT_NE(id, "") << "the window did not appear";
  // The pure colour's bounding box in a grab of the window, and how many pixels have it.
  auto pictureShown = [&](int& width, int& height, int& count) {
    const std::string path = (game.dir / "grab.rgb").string();
    std::string geometry;
    if (runXdotool({"getwindowgeometry", id}, &geometry) != 0) return false;
    const size_t at = geometry.find("Geometry: ");
    if (at == std::string::npos) return false;
    const int windowWidth = std::stoi(geometry.substr(at + 10));
    if (runProgram({"timeout", "20", "import", "-silent", "-window", id, "-depth", "8", "rgb:" + path}) != 0) return false;
    const std::string rgb = fileBytes(path);
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
    count = 0;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
      if (rgb[i] != '\xff' || rgb[i + 1] != 0 || rgb[i + 2] != '\xff') continue;
      const int x = static_cast<int>(i / 3 % windowWidth), y = static_cast<int>(i / 3 / windowWidth);
      left = std::min(left, x);
      right = std::max(right, x + 1);
      top = std::min(top, y);
      bottom = std::max(bottom, y + 1);
      ++count;
    }
    width = right - left;
    height = bottom - top;
    return count > 0 && width < 200;
  };
  int width = 0, height = 0, count = 0;
  bool shown = false;
  for (int i = 0; i < 40 && !(shown = pictureShown(width, height, count)); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  EXPECT_TRUE(shown) << "the dialog with the slot's picture did not show";
  EXPECT_NEAR(width, 80, 1);
  EXPECT_NEAR(height, 60, 1);
  EXPECT_GE(count, 78 * 58);
  const std::optional<int> status = statusAfter(20, {"windowfocus", "--sync", id, "key", "Escape"});
  ASSERT_TRUE(status) << "Esc did not close the dialog";
  ASSERT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 0);
  EXPECT_TRUE(std::filesystem::exists(game.dir / "save1_thumb.bmp"));
}

}  // namespace
}  // namespace tesmark::testing

#endif
