// The real program in a real window: tesmark under an X server of the test's own, clicked by
// xdotool. The script waits in a loop until a click trap fires and then ends.
#if TESMARK_HAVE_SDL

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include "support/script_runner.h"
#include "support/x_server.h"

namespace tesmark::testing {
namespace {

TEST(WindowSmoke, AClickReachesTheEngine) {
  auto server = XvfbServer::start();
  if (!server) GTEST_SKIP() << "no Xvfb";
  std::string unused;
  if (runProgram({"xdotool", "--version"}, &unused) != 0) GTEST_SKIP() << "no xdotool";
  ScopedEnv display("DISPLAY", server->display.c_str());
  ScopedEnv audio("SDL_AUDIODRIVER", "dummy");

  GameFolder game;
  game.write("0.txt",
             "*define\ncaption \"smoke test\"\ngame\n*start\ntrap *clicked\n*loop\nwait 100\ngoto *loop\n"
             "*clicked\nend\n");
  const pid_t engine = startProgram({std::string(TESMARK_BINARY_DIR) + "/tesmark", game.dir.string()});
  ASSERT_GT(engine, 0);

  std::string id;
  ASSERT_EQ(runProgram({"timeout", "20", "xdotool", "search", "--sync", "--onlyvisible", "--name", "smoke test"}, &id), 0)
      << "the window did not appear";
  id = id.substr(0, id.find('\n'));
  // A click before `trap` is armed is drained by it, so the test clicks until the game ends.
  bool ended = false;
  int status = -1;
  auto exited = [&] { return waitpid(engine, &status, WNOHANG) == engine; };
  for (int i = 0; i < 40 && !ended; ++i) {
    runProgram({"xdotool", "mousemove", "--window", id, "100", "100", "click", "1"});
    for (int j = 0; j < 10 && !(ended = exited()); ++j) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  if (!ended) {
    kill(engine, SIGKILL);
    waitProgram(engine);
    FAIL() << "the click did not end the game";
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace tesmark::testing

#endif
